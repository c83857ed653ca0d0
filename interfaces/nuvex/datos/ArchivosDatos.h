#pragma once

class QFile;
class QSaveFile;

namespace nuvex {

// Opening and committing the files the delta tools read and write, each
// failure raised as an Error (ErroresDatos::Archivo) naming the file.
class ArchivosDatos
{
public:
    static void AbrirLectura(QFile &f);
    static void AbrirEscritura(QSaveFile &f);
    static void Confirmar(QSaveFile &f);
};

} // namespace nuvex

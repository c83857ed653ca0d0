#pragma once

#include "nuvex/base/Error.h"
#include "nuvex/catalogo/DefinicionCatalogo.h"

#include <QString>

#include <optional>

namespace nuvex {

// A catalogue's file, "<catalogue folder>/<name>.bqc": where the folder is,
// which names may become such a file, and the strict reading of one
// (FormatoCatalogo holds its text form). CatalogoCopia is its public face.
class CatalogoEnDisco
{
public:
    // The installation's catalogue folder for a program folder (key
    // RutaCatalogos of section GUI of the common master.ini that slave.ini
    // beside the programs names); "" when no master.ini names one.
    static QString CarpetaInstalacion(const QString &carpetaProgramas);
    // A name a catalogue may take: not empty, not "." nor "..", no blank at
    // either end, nothing that the strict name check refuses, and short
    // enough for "<name>.bqc" to be a file name.
    static bool EsNombreValido(const QString &nombre);
    // The file of catalogue `nombre` in `carpeta`; "" without a folder.
    static QString Archivo(const QString &carpeta, const QString &nombre);
    // Reads and checks the definition in file `ruta`; the error (Lectura or
    // Formato of ErroresCatalogo) when it cannot be read or is damaged,
    // `definicion` then left as it was.
    static std::optional<Error> Leer(const QString &ruta, DefinicionCatalogo *definicion);
};

} // namespace nuvex

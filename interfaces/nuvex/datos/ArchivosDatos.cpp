/*
 * Turns the false results of Qt's open and commit into exceptions carrying Qt's own error text. A
 * QSaveFile collects its bytes apart from the target, so a caller that leaves before Confirmar
 * discards them and the old file stays.
 */
#include "nuvex/datos/ArchivosDatos.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

#include <QFile>
#include <QSaveFile>

namespace nuvex {

void ArchivosDatos::AbrirLectura(QFile &f)
{
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly))
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(f.fileName(), f.errorString()));
}

void ArchivosDatos::AbrirEscritura(QSaveFile &f)
{
    if (f.fileName().isEmpty() || !f.open(QIODevice::WriteOnly))
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede crear el archivo \"%1\": %2").arg(f.fileName(), f.errorString()));
}

void ArchivosDatos::Confirmar(QSaveFile &f)
{
    if (!f.commit())
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(f.fileName(), f.errorString()));
}

} // namespace nuvex

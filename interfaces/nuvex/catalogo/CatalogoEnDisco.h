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
    // enough (EsLongitudValida).
    static bool EsNombreValido(const QString &nombre);
    // The length rule the service applies as well: at most 200 characters,
    // and "<name>.bqc" at most the 255 bytes of a file name (200 characters
    // of two bytes each are too many). TextoLongitud is what a save or the
    // service says of a name past it.
    static constexpr int kMaximoCaracteres = 200;
    static bool EsLongitudValida(const QString &nombre);
    static QString TextoLongitud();
    // The file of catalogue `nombre` in `carpeta`; "" without a folder.
    static QString Archivo(const QString &carpeta, const QString &nombre);
    // Reads and checks the definition in file `ruta`; the error (Lectura or
    // Formato of ErroresCatalogo) when it cannot be read or is damaged,
    // `definicion` then left as it was.
    static std::optional<Error> Leer(const QString &ruta, DefinicionCatalogo *definicion);
};

} // namespace nuvex

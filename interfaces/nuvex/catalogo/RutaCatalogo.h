#pragma once

#include <QString>

namespace nuvex {

// The path rules of catalogue entries. A catalogue path is a native path with
// "/" between components, or "ED://" followed by one (the data folders of the
// integrated applications: "ED://" + "/srv/app/datos" is "ED:///srv/app/datos").
// The two kinds never nest inside each other: an "ED://" path lies below
// another "ED://" path only.
//
// Look-ups ignore one trailing "/", but a root keeps its separator ("/" stays
// "/", "ED:///" stays "ED:///"). Comparison is exact, or, where the caller
// asks for it, without regard to letter case.
class RutaCatalogo
{
public:
    static inline const QString PrefijoED = QStringLiteral("ED://");

    // Trailing "/" removed, unless that would empty the path or strip a
    // root; normalising a normalised path changes nothing.
    static QString Normalizar(const QString &ruta);
    static bool EsED(const QString &ruta);
    // The path without its "ED://" prefix, as the file system knows it.
    static QString RutaDisco(const QString &ruta);
    // The folder that holds `ruta`; "" for a root, for a relative name
    // without "/" and for the top of a "//server" path.
    static QString Padre(const QString &ruta);
    // True when `hijo` lies strictly below `padre` (both normalised). The
    // empty `padre` holds every non-empty path (the root of a stored copy).
    static bool EstaDebajo(const QString &hijo, const QString &padre, bool sinMayusculas = false);
    // Components of `hijo` below `padre` (1 for a direct sub-folder); 0 when
    // it does not lie below.
    static int Niveles(const QString &hijo, const QString &padre, bool sinMayusculas = false);
    // "carpeta/nombre" for a folder and a name; a root gets no second "/".
    static QString Unir(const QString &carpeta, const QString &nombre);
    // Splits a file path into its folder and its name at the last "/". A name
    // that holds a database marker may itself hold "/": the split is then
    // made before the marker. A file right below a root keeps the root as its
    // folder ("/a" gives "/" and "a").
    static void Separar(const QString &rutaArchivo, QString *carpeta, QString *nombre);
    // True when the name holds "[:.ACCESS.:]" or "[:.SQLServer.:]".
    static bool TieneMarcaBaseDatos(const QString &nombre);
    // True when the two paths are the same key (after normalising).
    static bool Iguales(const QString &a, const QString &b, bool sinMayusculas = false);
};

} // namespace nuvex

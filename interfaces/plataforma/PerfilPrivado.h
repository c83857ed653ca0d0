#pragma once

#include <QString>
#include <QStringList>

namespace plataforma {

// Private-profile INI files with the semantics the programs rely on: a read
// answers at most `maximo` characters, trimmed, and "" for a missing file,
// section or key; a write touches one key and keeps every other line
// (comments and order included). Every write holds an exclusive lock on
// "<file>.lock" and replaces the file atomically, so writers in several
// processes never lose each other's keys. Sections and keys compare without
// regard to letter case; the first of duplicate keys wins.
class PerfilPrivado
{
public:
    static constexpr int LongitudLectura = 254;

    static QString Leer(const QString &archivo, const QString &seccion, const QString &clave,
        const QString &porDefecto = QString(), int maximo = LongitudLectura);
    // Writes `valor` under `clave`; creates the file and the section when missing.
    [[nodiscard]] static bool Escribir(
        const QString &archivo, const QString &seccion, const QString &clave, const QString &valor);
    [[nodiscard]] static bool BorrarClave(const QString &archivo, const QString &seccion, const QString &clave);
    [[nodiscard]] static bool BorrarSeccion(const QString &archivo, const QString &seccion);
    // Key names of a section in file order ("" entries and comments left out).
    static QStringList Claves(const QString &archivo, const QString &seccion);
    static QStringList Secciones(const QString &archivo);
    // True when the file exists and can be opened for reading.
    static bool Accesible(const QString &archivo);
};

} // namespace plataforma

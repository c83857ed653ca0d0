#pragma once

#include <QString>

namespace dao {

// Table and field names that reach SQL text. Only plain identifiers (a letter
// or "_", then letters, digits and "_") are accepted, so a name can never
// carry quotes, separators or a second statement into the text it is put in.
class IdentificadorSql
{
public:
    static bool EsValido(const QString &nombre);
    // The name between double quotes, for a name EsValido accepted.
    static QString Citado(const QString &nombre);
    // Raises ErrorDao (NombreNoValido) unless EsValido.
    static void Comprobar(const QString &nombre);
};

} // namespace dao

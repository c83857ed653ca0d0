#pragma once

#include <QString>

namespace dao {

class Database;

// The tables of bqz.mdb, as the template holds them (empty).
class EsquemaBqz
{
public:
    // The SQL text that creates every table and index of the template.
    static QString Sql();
    // Brings a file made by an earlier template to the current tables,
    // keeping every row; a current file is left untouched. Raises ErrorDao.
    static void Actualizar(Database &bd);
};

} // namespace dao

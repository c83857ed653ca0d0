#pragma once

#include "dao/ErrorDao.h"

#include <QString>

struct sqlite3;

namespace dao {

// Turns a failing SQLite result into the ErrorDao the callers expect: the
// DAO number of that failure and a description that names the database file.
class ErroresSqlite
{
public:
    // `db` may be null (the open itself failed); `rc` is the result code.
    static ErrorDao Traducir(sqlite3 *db, int rc, const QString &ruta);
    // The description of a damaged file, also used before SQLite is reached.
    static ErrorDao Danada(const QString &ruta, const QString &detalle);
};

} // namespace dao

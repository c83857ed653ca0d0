#include "dao/CacheSentencias.h"

#include <sqlite3.h>

namespace dao {

CacheSentencias::CacheSentencias(qsizetype maximo)
    : m_maximo(maximo)
{
}

CacheSentencias::~CacheSentencias()
{
    for (sqlite3_stmt *sentencia : std::as_const(m_libres))
        sqlite3_finalize(sentencia);
}

sqlite3_stmt *CacheSentencias::Tomar(const QString &sql)
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    const auto it = m_libres.find(sql);
    if (it == m_libres.end())
        return nullptr;
    sqlite3_stmt *sentencia = it.value();
    m_libres.erase(it);
    return sentencia;
}

void CacheSentencias::Devolver(const QString &sql, sqlite3_stmt *sentencia)
{
    if (!sentencia)
        return;
    // A reset ends the statement's read of the database, so a kept one never
    // holds a transaction open; its answer is the last step's, already told.
    sqlite3_reset(sentencia);
    sqlite3_clear_bindings(sentencia);
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    if (m_libres.size() >= m_maximo) {
        sqlite3_finalize(sentencia);
        return;
    }
    m_libres.insert(sql, sentencia);
}

} // namespace dao

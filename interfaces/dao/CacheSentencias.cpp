#include "dao/CacheSentencias.h"

#include <sqlite3.h>

namespace dao {

CacheSentencias::CacheSentencias(qsizetype maximo)
    : m_maximo(maximo)
{
}

CacheSentencias::~CacheSentencias()
{
    for (const auto &[sql, sentencia] : std::as_const(m_libres))
        sqlite3_finalize(sentencia);
}

sqlite3_stmt *CacheSentencias::Tomar(const QString &sql)
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    for (qsizetype i = m_libres.size() - 1; i >= 0; --i) {
        if (m_libres[i].first == sql) {
            sqlite3_stmt *sentencia = m_libres[i].second;
            m_libres.removeAt(i);
            return sentencia;
        }
    }
    return nullptr;
}

void CacheSentencias::Devolver(const QString &sql, sqlite3_stmt *sentencia)
{
    if (!sentencia)
        return;
    // A reset ends the statement's read of the database, so a kept one never
    // holds a transaction open; its answer is the last step's, already told.
    sqlite3_reset(sentencia);
    sqlite3_clear_bindings(sentencia);
    sqlite3_stmt *sobra = nullptr;
    {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        if (m_maximo <= 0) {
            sobra = sentencia;
        } else {
            if (m_libres.size() >= m_maximo)
                sobra = m_libres.takeFirst().second;
            m_libres.append({sql, sentencia});
        }
    }
    sqlite3_finalize(sobra);
}

} // namespace dao

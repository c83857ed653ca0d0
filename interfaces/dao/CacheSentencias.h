#pragma once

#include <QMultiHash>
#include <QString>

#include <mutex>

struct sqlite3_stmt;

namespace dao {

// Prepared statements of one connection kept for their next use, by their
// text. A service runs the same few statements for every request it
// answers, and preparing one costs more than running it. A statement comes
// back reset and with its values cleared; one with the same text still in
// use is prepared again beside it.
class CacheSentencias
{
public:
    explicit CacheSentencias(qsizetype maximo = 64);
    ~CacheSentencias();
    CacheSentencias(const CacheSentencias &) = delete;
    CacheSentencias &operator=(const CacheSentencias &) = delete;

    // A kept statement of that text, now the caller's, or nullptr.
    sqlite3_stmt *Tomar(const QString &sql);
    // Takes the statement back: kept while there is room, finalized otherwise.
    void Devolver(const QString &sql, sqlite3_stmt *sentencia);

private:
    const qsizetype m_maximo;
    std::mutex m_cerrojo;
    QMultiHash<QString, sqlite3_stmt *> m_libres;
};

} // namespace dao

#pragma once

#include <QList>
#include <QString>

#include <mutex>
#include <utility>

struct sqlite3_stmt;

namespace dao {

// Prepared statements of one connection kept for their next use, by their
// text. A service runs the same few statements for every request it
// answers, and preparing one costs more than running it. A statement comes
// back reset and with its values cleared; one with the same text still in
// use is prepared again beside it. When the cache is full the statement
// used longest ago goes, so texts made once (a list of values written out)
// never keep the common ones out.
class CacheSentencias
{
public:
    explicit CacheSentencias(qsizetype maximo = 64);
    ~CacheSentencias();
    CacheSentencias(const CacheSentencias &) = delete;
    CacheSentencias &operator=(const CacheSentencias &) = delete;

    // A kept statement of that text, now the caller's, or nullptr.
    sqlite3_stmt *Tomar(const QString &sql);
    // Takes the statement back as the one used last.
    void Devolver(const QString &sql, sqlite3_stmt *sentencia);

private:
    const qsizetype m_maximo;
    std::mutex m_cerrojo;
    QList<std::pair<QString, sqlite3_stmt *>> m_libres; // the one used last at the end
};

} // namespace dao

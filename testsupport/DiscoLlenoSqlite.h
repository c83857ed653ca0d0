#pragma once

#include <atomic>
#include <memory>
#include <string>

namespace salvix::test {

// SQLite's own disk-full, on demand: while an object lives, the databases
// the process opens go through a file layer of SQLite's that passes
// everything to the usual one, except that every write answers SQLITE_FULL
// while Llenar(true) holds, to the files below `carpeta` (any file when it is
// empty). Only databases opened after the object was made see it, and they
// must be closed before it goes; one object at a time.
class DiscoLlenoSqlite
{
public:
    explicit DiscoLlenoSqlite(std::string carpeta = {});
    ~DiscoLlenoSqlite();
    DiscoLlenoSqlite(const DiscoLlenoSqlite &) = delete;
    DiscoLlenoSqlite &operator=(const DiscoLlenoSqlite &) = delete;

    void Llenar(bool lleno) { m_lleno = lleno; }
    bool Lleno() const { return m_lleno; }
    // Writes refused since the object was made.
    int Rechazadas() const { return m_rechazadas; }

    struct Capa;

private:
    std::atomic<bool> m_lleno {false};
    std::atomic<int> m_rechazadas {0};
    std::unique_ptr<Capa> m_capa;
};

} // namespace salvix::test

#pragma once

#include <functional>
#include <vector>

namespace dao {
class Database;
}

namespace servicio {

// One SQLite transaction of the metadata database. Writers take the write
// lock at the start (BEGIN IMMEDIATE), so two processes serving the same
// repository never interleave a check and the write that depends on it.
// Files written during the transaction are removed by the actions registered
// with AlDeshacer when it does not commit (before the rollback releases the
// lock); AlConfirmar actions run after the commit (removing files that the
// committed rows no longer name). Neither kind of action may throw.
class Transaccion
{
public:
    enum class Modo { Lectura, Escritura };

    Transaccion(dao::Database &bd, Modo modo);
    // A part of the open transaction `entera` (a savepoint): committed, its
    // rows and its actions go with `entera`; not committed, its rows go back
    // to where it began and its AlDeshacer actions run at once, while
    // `entera` goes on.
    explicit Transaccion(Transaccion &entera);
    ~Transaccion();
    Transaccion(const Transaccion &) = delete;
    Transaccion &operator=(const Transaccion &) = delete;

    // Commits (a part: releases its savepoint); raises dao::ErrorDao when the
    // commit fails (the transaction is then rolled back by the destructor).
    void Confirmar();
    // Commits the whole as Confirmar does, but hands its AlConfirmar actions
    // back for the caller to run (once the commit is on the disk).
    std::vector<std::function<void()>> ConfirmarSinAcciones();
    void AlDeshacer(std::function<void()> accion);
    void AlConfirmar(std::function<void()> accion);

private:
    dao::Database &m_bd;
    Transaccion *m_entera = nullptr;
    bool m_confirmada = false;
    std::vector<std::function<void()>> m_deshacer;
    std::vector<std::function<void()>> m_confirmar;
};

} // namespace servicio

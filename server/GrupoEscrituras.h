#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include <QString>
#include <QtGlobal>

namespace dao {
class Database;
}

namespace servicio {

class Transaccion;

// Write requests that meet at the service's lock share one transaction. Each
// runs in a part of its own (a savepoint) and the whole commits once, so a
// burst of small writes (the lotes and version lists of a backup of many
// small files) reaches the disk in one commit instead of one each, and a
// page that several of them change is written once. A request returns only
// once the transaction that holds its rows has committed. A part that fails
// goes back alone and the others commit; when the transaction itself is lost
// (a failed commit, or SQLite ending it after a full disk), every request of
// the group fails. Where the database keeps its log apart (WAL), the commit
// leaves the log's flush to the disk until the connection's lock is let go:
// the next group's statements run while this one's commit reaches the disk,
// and its requests still return only once it is there.
class GrupoEscrituras
{
public:
    using Trabajo = std::function<void(Transaccion &parte)>;

    // `cerrojo` guards the connection that `bd` gives.
    GrupoEscrituras(std::mutex &cerrojo, std::function<dao::Database &()> bd);
    GrupoEscrituras(const GrupoEscrituras &) = delete;
    GrupoEscrituras &operator=(const GrupoEscrituras &) = delete;

    // Runs `trabajo` in a write transaction, on this thread or on the thread
    // of a request that meets it at the lock; raises here what it raised or
    // what kept its transaction from committing.
    void Ejecutar(const Trabajo &trabajo);
    // How many requests wait for a transaction now.
    std::size_t EnEspera() const;

private:
    struct Pendiente
    {
        const Trabajo *trabajo = nullptr;
        std::exception_ptr fallo;
        bool tomado = false; // in a group, waiting for its end
        bool hecho = false;
    };
    // Under the connection's lock; raises nothing (each request gets its
    // failure). Answers whether the group's commit is in the log but not on
    // the disk yet: `diario` then names the log's file to flush.
    bool Agrupar(const std::vector<Pendiente *> &grupo, QString *diario);
    // Flushes the log's file; the group's requests fail when it cannot.
    static void Sincronizar(const QString &diario, const std::vector<Pendiente *> &grupo);

    // A bound on what one commit waits for.
    static constexpr std::size_t kMaximoGrupo = 16;
    // SQLite's `synchronous` level at which each commit waits for the disk.
    static constexpr qint64 kFull = 2;

    std::mutex &m_cerrojo;
    std::function<dao::Database &()> m_bd;
    mutable std::mutex m_mutex;
    std::condition_variable m_aviso;
    std::deque<Pendiente *> m_cola;
    bool m_enCurso = false; // a request is running a group
};

} // namespace servicio

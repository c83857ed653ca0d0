#include "server/GrupoEscrituras.h"

#include "dao/Database.h"
#include "dao/ErrorDao.h"
#include "dao/Recordset.h"
#include "server/Transaccion.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace servicio {

GrupoEscrituras::GrupoEscrituras(std::mutex &cerrojo, std::function<dao::Database &()> bd)
    : m_cerrojo(cerrojo)
    , m_bd(std::move(bd))
{
}

void GrupoEscrituras::Ejecutar(const Trabajo &trabajo)
{
    Pendiente propio;
    propio.trabajo = &trabajo;
    // Made before this request is queued: once it leads a group, nothing
    // that could throw stands between taking the group and answering it.
    std::vector<Pendiente *> grupo;
    grupo.reserve(kMaximoGrupo);
    QString diario;
    diario.reserve(256);
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_cola.push_back(&propio);
    while (!propio.hecho) {
        if (m_enCurso || propio.tomado) {
            m_aviso.wait(bloqueo);
            continue;
        }
        m_enCurso = true;
        bloqueo.unlock();
        grupo.clear();
        bool enDisco = true;
        {
            // The group is taken once the lock is held: what came while this
            // request waited for it goes in the same commit.
            std::lock_guard<std::mutex> conexion(m_cerrojo);
            {
                std::lock_guard<std::mutex> cola(m_mutex);
                while (!m_cola.empty() && grupo.size() < kMaximoGrupo) {
                    m_cola.front()->tomado = true;
                    grupo.push_back(m_cola.front());
                    m_cola.pop_front();
                }
            }
            enDisco = !Agrupar(grupo, &diario);
        }
        if (!enDisco) {
            // The next group may begin while this one's commit reaches the
            // disk; this one's requests wait for it.
            bloqueo.lock();
            m_enCurso = false;
            bloqueo.unlock();
            m_aviso.notify_all();
            Sincronizar(diario, grupo);
            bloqueo.lock();
        } else {
            bloqueo.lock();
            m_enCurso = false;
        }
        for (Pendiente *pendiente : grupo)
            pendiente->hecho = true;
        m_aviso.notify_all();
    }
    bloqueo.unlock();
    if (propio.fallo)
        std::rethrow_exception(propio.fallo);
}

std::size_t GrupoEscrituras::EnEspera() const
{
    std::lock_guard<std::mutex> bloqueo(m_mutex);
    return m_cola.size();
}

bool GrupoEscrituras::Agrupar(const std::vector<Pendiente *> &grupo, QString *diario)
{
    std::vector<Pendiente *> hechos; // done in the open transaction
    dao::Database *abierta = nullptr;
    // The connection's own level, when each of its commits waits for the
    // disk: this group's commit leaves that to Sincronizar, and the level is
    // put back for every other commit.
    qint64 nivel = -1;
    bool porLlevar = false; // committed, not flushed yet
    try {
        dao::Database &bd = m_bd();
        abierta = &bd;
        if (bd.DiarioAparte()) {
            auto rs = bd.AbrirRecordset(QStringLiteral("SELECT synchronous FROM pragma_synchronous"));
            const qint64 actual = rs->Fin() ? 0 : rs->Campo(rs->Campos().first()).toLongLong();
            rs.reset();
            if (actual >= kFull) {
                bd.Ejecutar(QStringLiteral("PRAGMA synchronous = NORMAL"));
                nivel = actual;
                *diario = bd.RutaDiario();
            }
        }
        std::optional<Transaccion> entera;
        std::exception_ptr perdida;
        for (Pendiente *pendiente : grupo) {
            if (perdida) {
                pendiente->fallo = perdida;
                continue;
            }
            // The first request of a transaction needs no savepoint, whose
            // journal copies every page it changes: when it fails, the
            // transaction goes back whole and the next request opens another.
            const bool primera = !entera;
            if (primera)
                entera.emplace(bd, Transaccion::Modo::Escritura);
            try {
                if (primera) {
                    (*pendiente->trabajo)(*entera);
                } else {
                    Transaccion parte(*entera);
                    (*pendiente->trabajo)(parte);
                    parte.Confirmar();
                }
                hechos.push_back(pendiente);
            } catch (...) {
                pendiente->fallo = std::current_exception();
                if (primera) {
                    entera.reset();
                    continue;
                }
            }
            if (!bd.EnTransaccion()) {
                // SQLite ended the transaction by itself: the requests before
                // went with it.
                perdida = pendiente->fallo ? pendiente->fallo
                                           : std::make_exception_ptr(dao::ErrorDao(dao::ErrorDao::ErrorGeneral,
                                               QStringLiteral("La transacción terminó antes de confirmarse")));
                for (Pendiente *hecho : hechos)
                    hecho->fallo = perdida;
                hechos.clear();
            }
        }
        if (!hechos.empty()) {
            const std::vector<std::function<void()>> acciones = entera->ConfirmarSinAcciones();
            porLlevar = nivel >= 0;
            bool enDisco = true;
            if (porLlevar && !acciones.empty()) {
                // The files those actions remove go only once the rows that
                // no longer name them are on the disk.
                Sincronizar(*diario, hechos);
                porLlevar = false;
                enDisco = !hechos.front()->fallo;
            }
            if (enDisco) {
                for (const auto &accion : acciones)
                    accion();
            }
        }
    } catch (...) {
        porLlevar = false;
        for (Pendiente *p : grupo) {
            if (!p->fallo)
                p->fallo = std::current_exception();
        }
    }
    if (nivel >= 0) {
        try {
            abierta->Ejecutar(QStringLiteral("PRAGMA synchronous = %1").arg(nivel));
        } catch (...) {
            // Not answered as done: the connection no longer waits for the
            // disk as its owner set it to.
            porLlevar = false;
            for (Pendiente *p : grupo) {
                if (!p->fallo)
                    p->fallo = std::current_exception();
            }
        }
    }
    return porLlevar;
}

void GrupoEscrituras::Sincronizar(const QString &diario, const std::vector<Pendiente *> &grupo)
{
    // Any descriptor of the file flushes what was written to it; SQLite
    // keeps the log while the connection is open.
    const int fd = ::open(QFile::encodeName(diario).constData(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fdatasync(fd) != 0)
            error = errno;
        ::close(fd);
    }
    if (error == 0)
        return;
    const auto fallo = std::make_exception_ptr(dao::ErrorDao(dao::ErrorDao::ErrorGeneral,
        QStringLiteral("No se pudo llevar al disco el registro de la base de datos: %1").arg(qt_error_string(error))));
    for (Pendiente *p : grupo) {
        if (!p->fallo)
            p->fallo = fallo;
    }
}

} // namespace servicio

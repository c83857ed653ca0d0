#include "server/GrupoEscrituras.h"

#include "dao/Database.h"
#include "dao/ErrorDao.h"
#include "server/Transaccion.h"

#include <QString>

#include <optional>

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
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_cola.push_back(&propio);
    while (!propio.hecho) {
        if (m_enCurso) {
            m_aviso.wait(bloqueo);
            continue;
        }
        m_enCurso = true;
        bloqueo.unlock();
        grupo.clear();
        {
            // The group is taken once the lock is held: what came while this
            // request waited for it goes in the same commit.
            std::lock_guard<std::mutex> conexion(m_cerrojo);
            {
                std::lock_guard<std::mutex> cola(m_mutex);
                while (!m_cola.empty() && grupo.size() < kMaximoGrupo) {
                    grupo.push_back(m_cola.front());
                    m_cola.pop_front();
                }
            }
            Agrupar(grupo);
        }
        bloqueo.lock();
        for (Pendiente *pendiente : grupo)
            pendiente->hecho = true;
        m_enCurso = false;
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

void GrupoEscrituras::Agrupar(const std::vector<Pendiente *> &grupo)
{
    std::vector<Pendiente *> hechos; // done in the open transaction
    try {
        dao::Database &bd = m_bd();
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
        if (!hechos.empty())
            entera->Confirmar();
    } catch (...) {
        for (Pendiente *pendiente : grupo) {
            if (!pendiente->fallo)
                pendiente->fallo = std::current_exception();
        }
    }
}

} // namespace servicio

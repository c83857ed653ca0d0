#pragma once

#include "nuvex/base/Error.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/EjecutorTareas.h"
#include "nuvex/motor/EnvioPorPartes.h"
#include "nuvex/motor/PeticionesMotor.h"

#include <QList>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <utility>
#include <vector>

namespace nuvex {

// The new versions of a backup run recorded in the stored copy in batches:
// of many files, or of much data, so that large files do not wait for others
// to be reported. A batch goes while the copy carries on, from threads of its
// own (two, so that the service reads one batch's list while it writes the
// rows of another); the answers are taken in the order the batches went,
// each file with what it came with
// (`Dueno`, the job's own account of the file). A batch refused is sent
// again in parts (EnvioPorPartes), so that only the files refused fail; a
// lost service is a fatal stop of the run (ComunTrabajos::FalloFatal) once
// every file not recorded is told.
template <typename Dueno> class RegistroLotes
{
public:
    using Registro = PeticionesMotor::ArchivoCopia;
    // A file recorded, with its version's id.
    using AlRegistrar = std::function<void(const Registro &, std::unique_ptr<Dueno>, qint64)>;
    // A file not recorded, with the reason.
    using AlRechazar = std::function<void(std::unique_ptr<Dueno>, const QString &)>;

    RegistroLotes(PeticionesMotor &peticiones, qint64 idBackup, AlRegistrar alRegistrar, AlRechazar alRechazar)
        : m_peticiones(peticiones)
        , m_idBackup(idBackup)
        , m_alRegistrar(std::move(alRegistrar))
        , m_alRechazar(std::move(alRechazar))
    {
    }

    void Anadir(Registro registro, std::unique_ptr<Dueno> dueno)
    {
        qint64 coste = PeticionesMotor::Coste(registro.ruta) + kCosteRegistro + registro.extendidos.size();
        for (const QString &pieza : std::as_const(registro.piezas))
            coste += pieza.size() + 4;
        if (!m_lote.empty() && m_coste + coste > PeticionesMotor::kPresupuesto)
            Vaciar();
        m_bytes += registro.tamanoReal;
        m_coste += coste;
        m_lote.emplace_back(std::move(registro), std::move(dueno));
        if (m_lote.size() >= kArchivos || m_bytes >= kBytes)
            Vaciar();
    }

    // Sends the batch being filled, after taking the answers already in.
    void Vaciar()
    {
        Completar(false);
        m_bytes = 0;
        m_coste = 0;
        if (m_lote.empty())
            return;
        auto enviado = std::make_unique<Enviado>();
        enviado->lote = std::move(m_lote);
        m_lote.clear();
        QList<Registro> registros;
        for (const auto &[registro, dueno] : std::as_const(enviado->lote))
            registros << registro;
        Enviado *destino = enviado.get();
        // The request's text is made by the thread that sends it, so a batch
        // waiting its turn holds only its records.
        enviado->hecho = m_ejecutor.Encargar([this, destino, registros = std::move(registros)] {
            destino->versiones
                = m_peticiones.Registrar(m_idBackup, PeticionesMotor::ListaArchivos(registros), registros.size());
        });
        m_enCamino.push_back(std::move(enviado));
        // When the service records more slowly than the copy reads, the copy
        // waits for it rather than piling batches up in memory.
        while (m_enCamino.size() > kMaximoEnCamino) {
            std::unique_ptr<Enviado> primero = std::move(m_enCamino.front());
            m_enCamino.pop_front();
            Tomar(*primero);
        }
    }

    // Takes the answers of the batches sent: those in already, or (`todos`)
    // every one, waiting for them.
    void Completar(bool todos = true)
    {
        while (!m_enCamino.empty()
            && (todos || m_enCamino.front()->hecho.wait_for(std::chrono::seconds(0)) == std::future_status::ready)) {
            std::unique_ptr<Enviado> enviado = std::move(m_enCamino.front());
            m_enCamino.pop_front();
            Tomar(*enviado);
        }
    }

private:
    static constexpr std::size_t kArchivos = 500;
    static constexpr qint64 kBytes = qint64(32) * 1024 * 1024;
    // What a file's fields other than its path and pieces take in the request.
    static constexpr qint64 kCosteRegistro = 640;
    static constexpr int kEnParalelo = 2;
    static constexpr std::size_t kMaximoEnCamino = 4;

    using Lote = std::vector<std::pair<Registro, std::unique_ptr<Dueno>>>;
    struct Enviado
    {
        Lote lote;
        QList<qint64> versiones;
        std::future<void> hecho;
    };

    static QString Rechazo(const Error &e)
    {
        return QStringLiteral("no se pudo registrar en la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion());
    }

    void Tomar(Enviado &enviado)
    {
        Lote &lote = enviado.lote;
        try {
            enviado.hecho.get();
        } catch (const Error &e) {
            // Refused for what one of its files holds: it goes again in
            // parts, so that only that file fails.
            std::vector<bool> contado(lote.size(), false);
            try {
                if (ComunTrabajos::FatalEnCopia(e.Numero()))
                    throw;
                EnvioPorPartes::TrasRechazo(
                    qsizetype(lote.size()), e,
                    [&](qsizetype desde, qsizetype hasta) {
                        QList<Registro> registros;
                        for (qsizetype i = desde; i < hasta; ++i)
                            registros << lote[std::size_t(i)].first;
                        const QList<qint64> versiones = m_peticiones.Registrar(
                            m_idBackup, PeticionesMotor::ListaArchivos(registros), registros.size());
                        for (qsizetype i = desde; i < hasta; ++i) {
                            auto &[registro, dueno] = lote[std::size_t(i)];
                            contado[std::size_t(i)] = true;
                            m_alRegistrar(registro, std::move(dueno), versiones[i - desde]);
                        }
                    },
                    [&](qsizetype i, const Error &rechazo) {
                        contado[std::size_t(i)] = true;
                        m_alRechazar(std::move(lote[std::size_t(i)].second), Rechazo(rechazo));
                    });
            } catch (const Error &fatal) {
                for (std::size_t i = 0; i < lote.size(); ++i) {
                    if (!contado[i])
                        m_alRechazar(std::move(lote[i].second), Rechazo(fatal));
                }
                lote.clear();
                // Nothing of the run may reach the service after the copy
                // is closed: the batches still on their way end first.
                for (const std::unique_ptr<Enviado> &otro : m_enCamino)
                    otro->hecho.wait();
                throw ComunTrabajos::FalloFatal {QStringLiteral("Se perdió la comunicación con el servicio [%1]: %2")
                                                     .arg(fatal.Numero())
                                                     .arg(fatal.Descripcion())};
            }
            lote.clear();
            return;
        }
        for (std::size_t i = 0; i < lote.size(); ++i) {
            auto &[registro, dueno] = lote[i];
            m_alRegistrar(registro, std::move(dueno), enviado.versiones[qsizetype(i)]);
        }
        lote.clear();
    }

    PeticionesMotor &m_peticiones;
    qint64 m_idBackup;
    AlRegistrar m_alRegistrar;
    AlRechazar m_alRechazar;
    Lote m_lote;
    qint64 m_bytes = 0;
    qint64 m_coste = 0; // what the batch takes in its request
    std::deque<std::unique_ptr<Enviado>> m_enCamino;
    // Last, so that it is the first to go: its threads end the batches still
    // on their way before the batches themselves are destroyed.
    EjecutorTareas m_ejecutor {kEnParalelo};
};

} // namespace nuvex

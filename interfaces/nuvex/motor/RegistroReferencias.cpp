/*
 * Gathers references to versions already in the stored copy and sends them in batches limited by
 * number and by estimated request size. Two lists, matched by index, hold what the service needs
 * and what the caller is told. A full batch goes out while files are being added, but the last
 * partial one leaves only through a final call to `Vaciar`, since destruction sends nothing.
 */
#include "nuvex/motor/RegistroReferencias.h"

#include "nuvex/base/Error.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/EnvioPorPartes.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PeticionesMotor.h"

namespace nuvex {

namespace {
// Files recorded per request, at most: as many as the unchanged ones compared
// at once, fewer when their paths are long.
constexpr qsizetype kReferencias = 20000;
// What a reference's fields other than its path take in the request.
constexpr qint64 kCosteReferencia = 48;
} // namespace

RegistroReferencias::RegistroReferencias(PeticionesMotor &peticiones, InformeMotor &informe, qint64 idBackup,
    std::function<void(const QString &, const QString &, bool)> alRegistrar)
    : m_peticiones(peticiones)
    , m_informe(informe)
    , m_idBackup(idBackup)
    , m_alRegistrar(std::move(alRegistrar))
{
}

void RegistroReferencias::Anadir(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido)
{
    const qint64 coste = PeticionesMotor::Coste(almacenada) + kCosteReferencia;
    // Checked before adding, so a batch passes the budget only when a single reference exceeds it
    // alone.
    if (!m_referencias.isEmpty() && m_coste + coste > PeticionesMotor::kPresupuesto)
        Vaciar();
    m_referencias.append({almacenada, idVersion});
    m_rutas.append({ruta, fallido});
    m_coste += coste;
    if (m_referencias.size() >= kReferencias)
        Vaciar();
}

void RegistroReferencias::Vaciar()
{
    m_coste = 0;
    if (m_referencias.isEmpty())
        return;
    const auto rechazo = [this](qsizetype i, const Error &e) {
        const auto &[ruta, fallido] = m_rutas[i];
        if (!fallido)
            m_informe.Error(QStringLiteral("Error en %1: no se pudo registrar en la copia [%2]: %3")
                                .arg(ruta)
                                .arg(e.Numero())
                                .arg(e.Descripcion()));
    };
    // A list refused for one of its files goes again in parts (EnvioPorPartes).
    qsizetype contados = 0;
    try {
        EnvioPorPartes::Todo(
            m_referencias.size(),
            [this, &contados](qsizetype desde, qsizetype hasta) {
                m_peticiones.Referenciar(m_idBackup, m_referencias.mid(desde, hasta - desde));
                for (qsizetype i = desde; i < hasta; ++i)
                    m_alRegistrar(m_referencias[i].first, m_rutas[i].first, m_rutas[i].second);
                contados = hasta;
            },
            [&](qsizetype i, const Error &e) {
                rechazo(i, e);
                contados = i + 1;
            });
    } catch (const Error &e) {
        for (qsizetype i = contados; i < m_referencias.size(); ++i)
            rechazo(i, e);
        // Emptied before throwing, so a later `Vaciar` neither resends these files nor reports
        // them twice.
        m_referencias.clear();
        m_rutas.clear();
        throw ComunTrabajos::FalloFatal {
            QStringLiteral("Se perdió la comunicación con el servicio [%1]: %2").arg(e.Numero()).arg(e.Descripcion())};
    }
    m_referencias.clear();
    m_rutas.clear();
}

} // namespace nuvex

#pragma once

#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/OpcionesRestauracion.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/PlanArchivo.h"
#include "nuvex/motor/PuenteLlamante.h"
#include "nuvex/motor/TurnoPiezas.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace nuvex {

class CuentaRestauracion;
class LecturaPiezas;

// The planning of a restore: the marked files' versions asked for in
// batches (the next one while the current one is restored), each file's
// plan (where it goes, whether it may replace what is there, the writes of
// its pieces in order), and the folder the files go to, opened once while
// files share it. It owns the plans until their files are done. On the
// restore's own thread.
class PlanificadorRestauracion
{
public:
    struct Parametros
    {
        qint64 idBackup = 0;
        OpcionesRestauracionPtr opciones;
        QString rutaTmp;
        // Asked on the calling thread; none: existing files are kept.
        std::function<bool(const QString &)> pregunta;
    };

    PlanificadorRestauracion(Parametros parametros, PeticionesMotor &peticiones, PuenteLlamante &puente,
        CuentaRestauracion &cuenta, QStringList rutas, QList<qint64> tamanos);
    PlanificadorRestauracion(const PlanificadorRestauracion &) = delete;
    PlanificadorRestauracion &operator=(const PlanificadorRestauracion &) = delete;

    // Set as they come to be, before the first plan.
    void setDestino(const DestinoRestauracion *destino) { m_destino = destino; }
    void setLectura(LecturaPiezas *lectura) { m_lectura = lectura; }
    void setIdClave(const QString &idClave) { m_idClave = idClave; }
    // Called before this thread waits for a batch.
    void setAntesDeEsperar(std::function<void()> antes) { m_antesDeEsperar = std::move(antes); }
    // The extended attributes of piece `id`, or none with the reason.
    using Extendidos
        = std::function<std::shared_ptr<const AtributosExtendidos::Lista>(const QString &id, QString *motivo)>;
    void setExtendidos(Extendidos extendidos) { m_extendidos = std::move(extendidos); }

    // Asks for the next batch of versions (nothing when none is left).
    void PedirLote();
    // Takes the next batch, waiting for it or only when it is back already;
    // false when there is none to take (yet). Its small pieces are announced
    // to the read-ahead at once.
    bool RecibirLote(bool esperar);
    // The next file's versions; false at the end.
    bool SiguienteCadena(PeticionesMotor::Cadena *cadena);
    // The plan of a file, its writes queued (TomarPorPedir); none when the
    // file was told already (failed or kept). A plan returned `cerrado` has
    // nothing to fetch: it is ready to be finished.
    PlanArchivo *Planificar(const PeticionesMotor::Cadena &cadena);

    bool HayPorPedir() const { return !m_porPedir.empty(); }
    TurnoPiezas::Escritura TomarPorPedir();

    // The folder `carpetas` below the root, through the one kept open;
    // `salida`, when given, gets a handle of its own. The first time this run
    // opens an existing folder, what an earlier killed run left there goes.
    bool AbrirCarpeta(const QStringList &carpetas, DestinoRestauracion::Carpeta *salida, QString *motivo);
    // Lets the folder kept open go (its mode may change then).
    void SoltarCarpeta();

    PlanArchivo *Buscar(const void *dueno) const;
    void Quitar(PlanArchivo *plan);
    // Every plan left, its temporary file removed.
    void DescartarTodos();
    qint64 BytesPlanes() const { return m_bytesPlanes; }
    const QStringList &Rutas() const { return m_rutas; }

private:
    Parametros p;
    PeticionesMotor &m_peticiones;
    PuenteLlamante &m_puente;
    CuentaRestauracion &m_cuenta;
    const DestinoRestauracion *m_destino = nullptr;
    LecturaPiezas *m_lectura = nullptr;
    QString m_idClave;
    std::function<void()> m_antesDeEsperar;
    Extendidos m_extendidos;

    QStringList m_rutas; // recorded paths of the marked files
    QList<qint64> m_tamanos; // and their sizes
    qsizetype m_siguienteRuta = 0;
    // The current batch.
    QList<PeticionesMotor::Cadena> m_cadenas;
    qsizetype m_siguienteCadena = 0;
    // The next batch, asked for while the current one is restored.
    std::shared_ptr<PuenteLlamante::Encargo> m_encargo;
    QStringList m_loteSiguiente;
    QList<PeticionesMotor::Cadena> m_cadenasSiguientes;
    // The next batch once it came back, taken as soon as it did: its small
    // pieces are read ahead while the files of the current batch are still
    // written, instead of after them.
    std::optional<QList<PeticionesMotor::Cadena>> m_loteRecibido;

    // The writes of the current plan still to hand out, with their pieces.
    std::deque<TurnoPiezas::Escritura> m_porPedir;
    std::unordered_map<const void *, std::unique_ptr<PlanArchivo>> m_planes;
    qint64 m_bytesPlanes = 0;

    // The folder opened last, reused while files share it.
    QStringList m_carpetaAbierta;
    DestinoRestauracion::Carpeta m_carpetaActual;
    // The folders rid of an earlier run's temporary files (device, inode).
    std::set<std::pair<quint64, quint64>> m_limpias;
};

} // namespace nuvex

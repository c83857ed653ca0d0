#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/motor/OpcionesRestauracion.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace nuvex {

// The operation engine: a backup of a catalogue, a restore of marked files of
// a stored copy, the deletion of marked files from every stored copy of a
// catalogue.
//
// Each run is one synchronous call (ProcesarCopia, ProcesarRestauracion,
// ProcesarEliminacion) that answers True when it ended without errors. The
// work runs on worker threads; the calling thread waits inside the call,
// keeping its own events moving, and raises ProcesoCopia on itself for every
// log entry and percentage the run reports, between files and between
// pieces. A handler that keeps the event (a Pause) holds the run there until
// it returns; CancelarProceso, from a handler or anywhere else, stops a
// backup or a restore at the next file or piece, CallBackCancelado is raised
// once the stop is done (no ProcesoCopia follows it), and the run then
// answers with Cancelado True.
//
// Inputs: Configuracion always (the cipher key, folders, endpoints); the
// catalogue to back up (Catalogo, or a catalogue file in RutaCatalogo), or
// the stored copy's contents with their marks for a restore (plus IdBackup
// and OpcionesRestauracion) or a deletion; BD for the cache of differential
// copies and the task's last run (without one every copy is full); Cliente,
// or the engine's own client, made from the settings the first time it is
// read. The catalogue and the client are used by the run while it lasts:
// the caller leaves them alone until the call returns.
class Controlador : public QObject
{
    Q_OBJECT
public:
    // Asked on the calling thread before an existing file is replaced, when
    // the restore options ask for it: True overwrites.
    using PreguntaSobrescribir = std::function<bool(const QString &ruta)>;

    explicit Controlador(QObject *parent = nullptr);
    ~Controlador() override;

    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }
    CatalogoCopiaPtr Catalogo() const { return m_catalogo; }
    void setCatalogo(const CatalogoCopiaPtr &catalogo);
    // The catalogue the scheduled copy loads: kept as given; it gets the
    // settings' catalogue and template folders when it has none.
    CatalogoCopiaPtr CatalogoProceso() const { return m_catalogoProceso; }
    void setCatalogoProceso(const CatalogoCopiaPtr &catalogo);
    ConfiguracionPtr Configuracion() const { return m_configuracion; }
    void setConfiguracion(const ConfiguracionPtr &configuracion);
    // The request client given, or (none given) the engine's own, made from
    // Configuracion at the first read and kept: endpoints, account, known
    // hosts, repository of the embedded service. Null without settings.
    ClientePeticionesPtr Cliente();
    void setCliente(const ClientePeticionesPtr &cliente) { m_cliente = cliente; }
    OpcionesRestauracionPtr OpcionesRestauracion() const { return m_opciones; }
    void setOpcionesRestauracion(const OpcionesRestauracionPtr &opciones) { m_opciones = opciones; }
    qint32 IdBackup() const { return m_idBackup; }
    void setIdBackup(qint32 id) { m_idBackup = id; }
    // The scheduled copy: nothing may wait for a person.
    bool ModoServicio() const { return m_modoServicio; }
    void setModoServicio(bool valor) { m_modoServicio = valor; }
    // A catalogue file to back up when no catalogue object is given.
    QString RutaCatalogo() const { return m_rutaCatalogo; }
    void setRutaCatalogo(const QString &ruta) { m_rutaCatalogo = ruta; }
    void setPreguntaSobrescribir(PreguntaSobrescribir pregunta) { m_pregunta = std::move(pregunta); }
    // Worker threads of the compress-and-encipher stage; 0: one per processor.
    int Hilos() const { return m_hilos; }
    void setHilos(int hilos) { m_hilos = hilos; }

    bool ProcesarCopia();
    bool ProcesarRestauracion();
    bool ProcesarEliminacion();
    void CancelarProceso();

    // After a run: whether it was cancelled.
    bool Cancelado() const { return m_cancelado; }
    // The account's quota and used space in bytes, as the service gave them
    // in the last run. When the run got none (the service was not reached),
    // the figures last stored in the settings, read back from their text,
    // or 0 when they cannot be read; CuotaConocida tells which.
    double CuotaTotal() const;
    double CuotaUsada() const;
    bool CuotaConocida() const { return m_cuotaConocida; }
    // Bytes of enciphered pieces the last backup uploaded.
    qint64 BytesEnviados() const { return m_bytesEnviados; }

    // A size text of the settings ("10GB", "1,54KB", "999bytes", decimal
    // units) as bytes; -1 when it is not one.
    static double BytesDeTexto(const QString &texto);

signals:
    // eLog: the entry; Porcen: the percentage of an entry with flag 2
    // (current operation) or 4 (total). A handler may change Porcen; the
    // engine does not read it back.
    void ProcesoCopia(nuvex::EntradaRegistroPtr eLog, double &Porcen);
    void CallBackCancelado();

private:
    enum class Operacion { Copia, Restauracion, Eliminacion };
    bool Procesar(Operacion operacion);
    void Emitir(const EntradaRegistroPtr &entrada, double porcen);
    void CompletarCatalogo(const CatalogoCopiaPtr &catalogo) const;

    std::shared_ptr<dao::Database> m_bd;
    CatalogoCopiaPtr m_catalogo;
    CatalogoCopiaPtr m_catalogoProceso;
    ConfiguracionPtr m_configuracion;
    ClientePeticionesPtr m_cliente;
    OpcionesRestauracionPtr m_opciones;
    qint32 m_idBackup = 0;
    bool m_modoServicio = false;
    QString m_rutaCatalogo;
    PreguntaSobrescribir m_pregunta;
    int m_hilos = 0;

    bool m_enMarcha = false;
    std::atomic<bool> m_cancelar {false};
    bool m_cancelado = false;
    bool m_avisoCancelacion = false;
    bool m_cuotaConocida = false;
    double m_cuotaTotal = 0;
    double m_cuotaUsada = 0;
    qint64 m_bytesEnviados = 0;
};

using ControladorPtr = std::shared_ptr<Controlador>;

} // namespace nuvex

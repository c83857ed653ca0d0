#pragma once

#include "scheduler/ArgumentosProgramador.h"
#include "scheduler/ColaTareas.h"
#include "scheduler/ContextoProgramador.h"
#include "scheduler/EjecucionCopia.h"
#include "scheduler/EntornoProgramador.h"
#include "scheduler/Mantenimiento.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

// The scheduler program in each of its roles. As the service it waits for
// its start, then records client updates, detects a fresh boot (and compacts
// the database after one), starts the housekeeping instance and, every
// interval, collects the due tasks of table `tareas` and starts a hidden copy
// instance for each; at its stop it runs the shut-down tasks itself and ends.
// As the copy or housekeeping instance it runs its one job and ends.
//
// The service's events (start, pause, continue, control code, stop) are
// methods, called by the program's signal host or by a test.
class Programador : public QObject
{
    Q_OBJECT
public:
    // Iniciar's answer for a service that runs on until its stop.
    static constexpr int SigueEnEjecucion = -1;

    explicit Programador(EntornoProgramador entorno, QObject *parent = nullptr);
    ~Programador() override;

    // Chooses the role from the arguments (without the program's name) and
    // runs it. The instances, "/i" and "/u" answer their exit code; the
    // service answers SigueEnEjecucion and waits for EventoInicio.
    int Iniciar(const QStringList &argumentos);

    // Service events.
    void EventoInicio();
    void EventoPausa();
    void EventoContinuar();
    void EventoControl(int codigo);
    void EventoDetener();
    // The copy instance's stop (SIGTERM, SIGINT): its run is cancelled.
    void CancelarCopia();

    // One tick of the collection timer: housekeeping when due, collection,
    // dispatch.
    void Tick();
    void RecolectarTareas(bool pasoInicial = false);
    void Despachar();
    void DetectarArranque();
    // False, with the file and the reason in the service log, when the
    // settings did not load.
    bool CargarConfiguracion();

    // State, for the host and for tests.
    const ArgumentosProgramador &Argumentos() const { return m_argumentos; }
    bool EnServicio() const { return m_enServicio; }
    bool Iniciado() const { return m_iniciado; }
    bool Pausado() const { return m_pausado; }
    bool ArranqueReciente() const { return m_arranqueReciente; }
    QDateTime InicioVentana() const { return m_ventana; }
    const ColaTareas &Cola() const { return m_cola; }
    bool TemporizadorActivo() const { return m_temporizador.isActive(); }
    ContextoProgramador &Contexto() { return m_ctx; }
    Mantenimiento &Trabajos() { return m_mantenimiento; }
    static QString DisplayName() { return QStringLiteral("Programador de Salvix"); }
    static QString NombreServicio() { return QStringLiteral("ProgramadorSALVIX"); }
    // What the service says on its standard output as it starts, for a
    // person who started it by hand: where its log goes and how it ends.
    QString LineaEnMarcha() const;

signals:
    // The process should end with this code (the service after its stop, or
    // after a start it could not complete).
    void Terminado(int codigo);

private:
    void Log(const QString &mensaje) { m_ctx.Log(mensaje); }
    void ArrancarServicio();
    bool AbrirBD();
    int Instalar();
    int Desinstalar();
    void Esperar(int milisegundos) const;
    void LogErrorOperacion(const QString &operacion, int numero, const QString &descripcion);
    void ErrorEvento(int numero, const QString &descripcion);
    bool EjecutarCopia(const QString &tarea);
    // True once a stop arrived, delivered or not: nothing new may start.
    bool DetencionLlegada() const;

    EntornoProgramador m_entorno;
    ContextoProgramador m_ctx;
    Mantenimiento m_mantenimiento;
    ArgumentosProgramador m_argumentos;
    ColaTareas m_cola;
    QTimer m_temporizador;
    QDateTime m_ventana;
    bool m_enServicio = false;
    bool m_iniciado = false;
    bool m_pausado = false;
    bool m_arranqueReciente = false;
    bool m_deteniendo = false;
    EjecucionCopia *m_copiaEnCurso = nullptr;
};

#pragma once

#include "client/core/SesionBqz.h"
#include "client/workspace/MotorOperacion.h"
#include "client/workspace/MuestraProgreso.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class QPushButton;
class QTimer;
class QWidget;

namespace archpick {
class ctlLog;
}

// The common part of the three operation monitors: a modal window whose run
// starts at its first show, a progress log fed by the engine's events, the
// buttons of the panel, the pause that holds the engine inside its event and
// the close refused while the run goes on.
//
// The run call stays on the stack while the engine's events, the clicks and
// a confirmed cancel are handled nested inside it, so the window only hides
// itself: its owner deletes it after exec() returned.
//
// The engine's events are shown in batches (MuestraProgreso), and the event
// loop is turned at each batch: a run of many small files reports far more
// often than a screen can follow.
class MonitorOperacion : public QDialog
{
    Q_OBJECT
public:
    using FabricaMotor = std::function<std::unique_ptr<MotorOperacion>()>;
    // Milliseconds of a steady clock.
    using Reloj = std::function<qint64()>;

    ~MonitorOperacion() override;

    // Tests hand in a scripted run; without one the real engine is made.
    void setFabricaMotor(FabricaMotor fabrica) { m_fabrica = std::move(fabrica); }
    // Refreshes the main window's quota panel after the figures were saved.
    void setMostrarCuota(std::function<void()> mostrar) { m_mostrarCuota = std::move(mostrar); }
    // Tests hand in a clock that moves with their script.
    void setReloj(Reloj reloj) { m_reloj = std::move(reloj); }

    bool EnMarcha() const { return m_enMarcha; }
    bool EnPausa() const { return m_pausa; }
    archpick::ctlLog *Log() const { return ctlLog1; }

protected:
    struct Diseno
    {
        QString titulo;
        int anchoTwips = 0;
        int altoTwips = 0;
        int altoPanelTwips = 0;
        // Left of "Cancelar", "Pausar" and "Cerrar"; without cancel only
        // "Cerrar" stands, at the left.
        bool conCancelar = true;
        int izquierdaPausar = 0;
    };

    MonitorOperacion(const Diseno &diseno, SesionBqz &sesion, QWidget *parent);

    // The real engine with its inputs.
    virtual std::unique_ptr<MotorOperacion> CrearMotor() = 0;
    virtual QString Descripcion() const = 0;
    // The outcome of a run that returned: bars, quota, messages.
    virtual void Concluir(bool resultado, MotorOperacion &motor) = 0;
    // The question of a close asked during the run; empty refuses silently.
    virtual QString PreguntaCierre() const = 0;
    virtual int Bombeos() const { return 1; }
    // Called at every close request.
    virtual void AlPedirCierre() { }

    QWidget *Panel() const { return pictBotones; }
    void Mensaje(const QString &texto, quint32 indicadores);
    void BarrasAlMaximo();
    // Quota figures into the settings, saved and shown.
    void GuardarCuota(MotorOperacion &motor);
    void Apagar();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // The settings and the client the engine is handed, read at its start.
    SesionBqz &m_sesion;

public slots:
    void reject() override;

private:
    void Iniciar();
    void Progreso(const nuvex::EntradaRegistroPtr &eLog, double porcen);
    // Shows what is pending in the log and its labels.
    void Mostrar();
    qint64 Ahora() const;
    void Pausar();
    void CancelConfirmado();
    // True when the window may close now.
    bool PedirCierre();
    void Finalizar();

    archpick::ctlLog *ctlLog1 = nullptr;
    QWidget *pictBotones = nullptr;
    QPushButton *m_cancelar = nullptr;
    QPushButton *m_pausar = nullptr;
    QPushButton *m_cerrar = nullptr;
    FabricaMotor m_fabrica;
    std::function<void()> m_mostrarCuota;
    Reloj m_reloj;
    QElapsedTimer m_cronometro;
    MuestraProgreso m_muestra;
    // Shows what is left pending when the engine goes quiet.
    QTimer *m_temporizador = nullptr;
    MotorOperacion *m_motor = nullptr;
    int m_altoPanel = 0;
    bool m_iniciado = false;
    bool m_enMarcha = false;
    bool m_pausa = false;
};

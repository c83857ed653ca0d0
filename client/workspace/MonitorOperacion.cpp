/*
 * Shows a long operation's progress in a dialog and lets the user pause, cancel or close it. The
 * first showing queues Iniciar, which creates the engine and calls its Procesar; that call stays
 * on the stack for the whole run. The engine's events enter through Progreso, are gathered in
 * m_muestra and reach the log control in batches through Mostrar. The buttons work because events
 * are processed during the run, and they steer it through m_enMarcha, m_pausa and m_motor.
 * Subclasses or a factory supply the engine.
 */
#include "client/workspace/MonitorOperacion.h"

#include "client/core/MainMod.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "nuvex/base/Error.h"
#include "selector/ctlLog.h"

#include <algorithm>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QThread>
#include <QTimer>

MonitorOperacion::MonitorOperacion(const Diseno &diseno, SesionBqz &sesion, QWidget *parent)
    : QDialog(parent)
    , m_sesion(sesion)
{
    setWindowTitle(diseno.titulo);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(Twips::APixelesX(diseno.anchoTwips), Twips::APixelesY(diseno.altoTwips));
    m_altoPanel = Twips::APixelesY(diseno.altoPanelTwips);

    ctlLog1 = new archpick::ctlLog(this);
    ctlLog1->setObjectName(QStringLiteral("ctlLog1"));
    pictBotones = new QWidget(this);
    pictBotones->setObjectName(QStringLiteral("pictBotones"));

    auto boton = [this](const QString &texto, const QString &nombre, int izquierdaTwips) {
        auto *b = new QPushButton(texto, pictBotones);
        b->setObjectName(nombre);
        // Otherwise Enter in the dialog could press one of these buttons during a run.
        b->setAutoDefault(false);
        b->setGeometry(Twips::APixeles(izquierdaTwips, 60, 1725, 375));
        return b;
    };
    // Without conCancelar only the close button is made, so the rest of the class tests m_cancelar
    // and m_pausar before using them.
    if (diseno.conCancelar) {
        m_cancelar = boton(QStringLiteral("Cancelar"), QStringLiteral("cmdCancelar"), 0);
        m_pausar = boton(QStringLiteral("Pausar"), QStringLiteral("cmdPausar"), diseno.izquierdaPausar);
        m_cerrar = boton(QStringLiteral("Cerrar"), QStringLiteral("cmdCerrar"), 3600);
        // Cancels nothing by itself: close() leads to PedirCierre, so this button asks the same
        // question as the close box.
        connect(m_cancelar, &QPushButton::clicked, this, [this] { close(); });
        connect(m_pausar, &QPushButton::clicked, this, &MonitorOperacion::Pausar);
    } else {
        m_cerrar = boton(QStringLiteral("Cerrar"), QStringLiteral("cmdCerrar"), 0);
    }
    connect(m_cerrar, &QPushButton::clicked, this, [this] { close(); });

    m_cronometro.start();
    m_temporizador = new QTimer(this);
    m_temporizador->setSingleShot(true);
    m_temporizador->setInterval(int(MuestraProgreso::Intervalo));
    connect(m_temporizador, &QTimer::timeout, this, &MonitorOperacion::Mostrar);
}

MonitorOperacion::~MonitorOperacion() = default;

void MonitorOperacion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog hidden and shown again gets another show event; the operation must run only once.
    if (m_iniciado)
        return;
    m_iniciado = true;
    // Queued, so the run executes inside the dialog's own event loop.
    QTimer::singleShot(0, this, &MonitorOperacion::Iniciar);
}

void MonitorOperacion::Iniciar()
{
    if (m_cancelar)
        m_cancelar->setEnabled(true);
    if (m_pausar)
        m_pausar->setEnabled(true);
    m_cerrar->setEnabled(false);
    m_enMarcha = true;

    try {
        // A factory, when set, takes the place of the subclass's CrearMotor.
        std::unique_ptr<MotorOperacion> motor = m_fabrica ? m_fabrica() : CrearMotor();
        if (!motor)
            throw nuvex::Error(0, QStringLiteral("No se pudo crear el motor de operaciones."));
        connect(motor.get(), &MotorOperacion::ProcesoCopia, this, &MonitorOperacion::Progreso);
        connect(motor.get(), &MotorOperacion::CallBackCancelado, this, &MonitorOperacion::CancelConfirmado);
        ctlLog1->SetDescripcion(Descripcion());
        // A borrowed pointer, valid only while Procesar runs. It is cleared on every way out so
        // that PedirCierre cannot call an engine that has finished or been destroyed.
        m_motor = motor.get();
        const bool resultado = motor->Procesar();
        m_motor = nullptr;
        Mostrar();
        // The engine is still alive here for its results to be read, and an error raised while
        // concluding is reported by the handlers below.
        Concluir(resultado, *motor);
    } catch (const nuvex::Error &error) {
        m_motor = nullptr;
        Mostrar();
        Mensaje(QStringLiteral("Ocurrió el siguiente error %1: %2").arg(error.Numero()).arg(error.Descripcion()),
            Utilidades::Indicadores::IconoError);
    } catch (const std::exception &error) {
        m_motor = nullptr;
        Mostrar();
        Mensaje(QStringLiteral("Ocurrió el siguiente error ") + QString::fromLocal8Bit(error.what()),
            Utilidades::Indicadores::IconoError);
    }
    Finalizar();
}

// Returns the buttons to rest after a success or a reported error; from here PedirCierre lets the
// window close without a question.
void MonitorOperacion::Finalizar()
{
    m_enMarcha = false;
    m_pausa = false;
    if (m_cancelar)
        m_cancelar->setEnabled(false);
    if (m_pausar) {
        m_pausar->setEnabled(false);
        m_pausar->setText(QStringLiteral("Pausar"));
    }
    m_cerrar->setEnabled(true);
}

qint64 MonitorOperacion::Ahora() const
{
    return m_reloj ? m_reloj() : m_cronometro.elapsed();
}

void MonitorOperacion::Progreso(const nuvex::EntradaRegistroPtr &eLog, double porcen)
{
    m_muestra.Anotar(eLog, porcen);
    if (m_muestra.Vencida(Ahora()) || m_pausa) {
        Mostrar();
        // An engine that does not turn the loop itself still answers the
        // buttons and the close box between its batches.
        for (int i = 0; i < Bombeos(); ++i)
            QCoreApplication::processEvents();
    } else if (!m_temporizador->isActive()) {
        // Started only when idle, so a steady stream of events cannot keep pushing it back; it
        // shows the last entries when no further event arrives.
        m_temporizador->start();
    }
    // A pause clicked between two events takes hold here, inside the
    // engine's event, which holds the engine.
    while (m_pausa) {
        QThread::msleep(10);
        QCoreApplication::processEvents();
    }
}

void MonitorOperacion::Mostrar()
{
    m_temporizador->stop();
    if (!m_muestra.Pendiente())
        return;
    const MuestraProgreso::Lote lote = m_muestra.Tomar(Ahora());
    // A failure of the control must not stop the engine's event.
    try {
        if (lote.porcenActual)
            ctlLog1->SetPorcenActual(*lote.porcenActual);
        if (lote.porcenTotal)
            ctlLog1->SetPorcenTotal(*lote.porcenTotal);
        ctlLog1->SetEntradasLog(lote.entradas);
    } catch (...) {
    }
}

// The button's own text decides which way the click goes, so the text and m_pausa must change
// together wherever either is reset. Pending entries are shown first, so the log is up to date
// while the run is held.
void MonitorOperacion::Pausar()
{
    if (m_pausar->text().toLower() == QStringLiteral("pausar")) {
        Mostrar();
        m_pausa = true;
        m_pausar->setText(QStringLiteral("Reanudar"));
    } else if (m_pausar->text().toLower() == QStringLiteral("reanudar")) {
        m_pausar->setText(QStringLiteral("Pausar"));
        m_pausa = false;
    }
}

void MonitorOperacion::CancelConfirmado()
{
    Mostrar();
    // Cleared before the dialog is dismissed, so that a close request arriving now is not met with
    // the question again.
    m_enMarcha = false;
    m_pausa = false;
    if (m_pausar)
        m_pausar->setText(QStringLiteral("Pausar"));
    // Only hidden: the run call is still on the stack.
    QDialog::done(QDialog::Rejected);
}

// True only when no run is under way. During a run even "Yes" returns false: it asks the engine to
// cancel, and the window goes when CancelConfirmado arrives. An empty question refuses the close
// without a message.
bool MonitorOperacion::PedirCierre()
{
    AlPedirCierre();
    if (!m_enMarcha)
        return true;
    const QString pregunta = PreguntaCierre();
    if (pregunta.isEmpty())
        return false;
    const int r = Utilidades::MostrarMensaje(
        pregunta, Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoAviso, QString());
    // m_enMarcha is tested again because it may have changed while the question was open.
    if (r == Utilidades::Respuestas::Si && m_enMarcha) {
        if (m_motor)
            m_motor->CancelarProceso();
        // Releases the loop in Progreso; a paused engine would otherwise stay held there and never
        // act on the cancellation.
        m_pausa = false;
        // A run that is being cancelled is not paused again.
        if (m_pausar) {
            m_pausar->setText(QStringLiteral("Pausar"));
            m_pausar->setEnabled(false);
        }
    }
    return false;
}

void MonitorOperacion::closeEvent(QCloseEvent *event)
{
    if (PedirCierre())
        event->accept();
    else
        event->ignore();
}

void MonitorOperacion::reject()
{
    // Esc comes here directly; it must follow the close box.
    if (PedirCierre())
        QDialog::reject();
}

void MonitorOperacion::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    const int margen = Twips::APixelesX(100);
    // With a height of 400, a panel of 40 and a margin of 7 the log gets 353, and the buttons
    // start at 360 and end at the lower edge. The limit of 0 keeps a very small window from giving
    // negative sizes.
    const int alto = std::max(0, height() - m_altoPanel - margen);
    ctlLog1->setGeometry(margen, margen, std::max(0, width() - 2 * margen), alto);
    pictBotones->setGeometry(margen, margen + alto, std::max(0, width() - 2 * margen), m_altoPanel);
}

void MonitorOperacion::Mensaje(const QString &texto, quint32 indicadores)
{
    Utilidades::MostrarMensaje(texto, indicadores, QString());
}

// Only the display is at stake, so a failure of the control is dropped and does not turn a
// finished run into an error.
void MonitorOperacion::BarrasAlMaximo()
{
    try {
        ctlLog1->SetPorcenActual(100);
        ctlLog1->SetPorcenTotal(100);
    } catch (...) {
    }
}

// Stores the engine's quota figures in the session's configuration as formatted text, then has the
// caller's display refreshed. With no configuration neither happens, and an error while saving
// skips the refresh.
void MonitorOperacion::GuardarCuota(MotorOperacion &motor)
{
    const nuvex::ConfiguracionPtr &config = m_sesion.objConfig;
    if (!config)
        return;
    config->setCuotaTotal(Utilidades::FormatearTamano(motor.CuotaTotal(), 2, 2, true));
    config->setCuotaUsada(Utilidades::FormatearTamano(motor.CuotaUsada(), 2, 2, true));
    // Its answer is not read; a raised error reaches the run's own handler.
    (void)config->GuardarCuota();
    if (m_mostrarCuota)
        m_mostrarCuota();
}

void MonitorOperacion::Apagar()
{
    Utilidades::ApagarSistema();
}

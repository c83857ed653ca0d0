#pragma once

#include "tray/IntervaloRefresco.h"
#include "tray/MonitorTareas.h"
#include "tray/PuertoBandeja.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class frmErrorDiscreto;

// The tray monitor's window: the active scheduled tasks with their state,
// last copy and next copy, refreshed while the window is the active one.
// It lives in the tray: the left button on the icon opens it, the right one
// pops the menu up; "Cerrar" and minimising send it back to the tray, the
// menu's "Cerrar" and the close box end the program (Terminado). Without a
// tray host it stays an ordinary window, minimised where it would hide.
class frmMonitor : public QWidget
{
    Q_OBJECT
public:
    frmMonitor(std::unique_ptr<PuertoBandeja> bandeja, const QString &carpetaPrograma,
        std::shared_ptr<plataforma::Reloj> reloj = nullptr, QWidget *parent = nullptr);
    ~frmMonitor() override;

    // How long the error window stays before the program ends.
    void setEsperaError(int milisegundos) { m_esperaError = milisegundos; }

    // The load: settings, database, icon, to the tray, first refresh. False
    // once a failure was shown in the error window: the program then ends.
    bool Cargar();

    std::shared_ptr<dao::Database> BD() const { return m_monitor.BD(); }
    nuvex::ConfiguracionPtr Configuracion() const { return m_monitor.Configuracion(); }
    bool EnBandeja() const { return m_enBandeja; }
    bool EstaEnEjecucion(const QString &nombre) const { return m_monitor.EstaEnEjecucion(nombre); }
    QString LeerPorcentaje() const { return m_monitor.LeerPorcentaje(); }
    QMenu *MenuBandeja() const { return m_menu; }

public slots:
    // A refresh that fails is skipped and logged; the list stays as it was.
    void Refrescar();
    void OcultarEnBandeja();
    // "Abrir el monitor de tareas" and the left button on the icon.
    void AbrirVentana();
    void AplicarIntervalo();
    // "Abrir el interfaz de usuario": bqz of the program folder.
    void AbrirInterfaz();
    // The menu's "Cerrar" and the close box: the icon goes, the program ends.
    void Descargar();
    void MostrarErrorDiscreto(const QString &texto);

signals:
    void Terminado();

protected:
    void changeEvent(QEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CrearColumnas();
    void Rellenar(const QList<MonitorTareas::Fila> &filas);
    // activar: brought to the front with the keyboard focus (the user asked for it); else shown beside the
    // window the user works in.
    void MostrarVentana(bool activar = true);
    void ActivarTemporizador();
    void Pulsado(PuertoBandeja::Boton boton);

    std::unique_ptr<PuertoBandeja> m_bandeja;
    QString m_carpetaPrograma;
    MonitorTareas m_monitor;
    IntervaloRefresco m_intervalo;
    bool m_enBandeja = false;
    bool m_descargado = false;
    int m_esperaError = 5000;

    QTreeWidget *m_lista = nullptr;
    QLineEdit *m_segundos = nullptr;
    QPushButton *m_refrescar = nullptr;
    QPushButton *m_cerrar = nullptr;
    QTimer *m_temporizador = nullptr;
    QMenu *m_menu = nullptr;
    frmErrorDiscreto *m_error = nullptr;
};

#pragma once

#include "client/controls/IEventosScrollBars.h"
#include "client/core/SesionBqz.h"
#include "client/workspace/IEditorCatalogo.h"
#include "client/workspace/IVentanasPreparacion.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QIcon>
#include <QMainWindow>
#include <QMap>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAbstractScrollArea;
class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TiraPestanas;
namespace archpick {
class SelectorArchivos;
}
namespace controles {
class cScrollBars;
}

// bqz's one workspace window, after the log-on: the shell of the three
// tabs (Copiar, Restaurar, Registros), the toolbar, the menus, the layout,
// the scrolling of the copy settings panel and the exit. The list helpers
// (UtilsGUIListas) are handed the controls and data they touch.
//
// Every control carries its design name as objectName; members of a control
// array are named with their index, "sscommand1(2)", "Line1(0)",
// "Label1(0)". Controls without a design name are named after the panel's
// order ("Command1" "Consultar Copias", "Check3/4/5" the level boxes).
//
// The panels' handlers attach from outside:
// - the copy tab's catalogue editor implements IEditorCatalogo and is
//   handed to EstablecerEditor before Form_Load; it wires Combo1, Text1,
//   TabStrip2, SelectorArchivos1, ListView3 and the frames it puts
//   into PictScrClient (among them "Label9", which the load fills) itself;
// - "Copiar ahora" (Command4), the stored-copy and the event-log handlers
//   (ManejadorCopiarAhora, ManejadorCopiasGuardadas, ManejadorRegistros,
//   made with the window) connect to the controls of Picture2, Picture5 and
//   Picture6 and the popup mnu_lista_backup, write VistaRestaurar and
//   TextoEstadoRestaurar, and call Form_Resize after they loaded a stored
//   copy.
class frm_Principal : public QMainWindow, private controles::IEventosScrollBars
{
    Q_OBJECT
public:
    // `sesion`, the process's settings and client, outlives the window.
    explicit frm_Principal(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frm_Principal() override;

    // Makes the window with its copy tab's editor (PestanaCopia) and the
    // setup room's windows, loads it and shows it; nullptr when the load
    // ended the process.
    static std::unique_ptr<frm_Principal> Abrir(SesionBqz &sesion, std::unique_ptr<IVentanasPreparacion> ventanas);

    // The load sequence. False when bqz.mdb did not open: the message naming
    // it was shown and the process ended.
    bool Form_Load();
    // The first-activation work; every call after the first does nothing.
    // The first showing runs it from the event loop.
    void Form_Activate();
    // The layout of every control for the window's size (window Resize).
    void Form_Resize();
    // The exit routine: true when the program ended, false when the window
    // stays open (the user cancelled, or the save after "Yes" did not save).
    bool CerrarAplicacion();

    void GuardarEstadoBotones(int pestana);
    void AplicarEstadoBotones(int pestana);
    void AjustarLineasBarra();
    // The Enabled state of a toolbar button, as last written (whatever the
    // window's own state while a command runs).
    bool BotonHabilitado(int indice) const;
    void HabilitarBoton(int indice, bool habilitado);
    // The unsaved-changes mark: the editor's flag, on every tab (the save
    // button enabled while no editor is attached).
    bool HayCambiosSinGuardar() const;
    // True for a text that reads as a date: "yyyy-MM-dd HH:mm:ss" (as
    // FHEjecutado is written), other ISO forms, or a day-first date with or
    // without its time.
    static bool EsFecha(const QString &texto);

    // The copy tab's editor (nullptr until one is attached).
    void EstablecerEditor(std::unique_ptr<IEditorCatalogo> editor);
    IEditorCatalogo *Editor() const { return m_editor.get(); }
    // The setup room's windows the menus open (nullptr: none).
    void EstablecerVentanas(std::unique_ptr<IVentanasPreparacion> ventanas);

    // Runs a command, logging what it raises: the window goes on after a
    // failed command, as after one that ended.
    void Ejecutar(const char *nombre, const std::function<void()> &orden);

    // --- Members shared with the other windows and the helpers -----------
    std::shared_ptr<dao::Database> BD;
    nuvex::CatalogoCopiaPtr Catalogo;
    nuvex::CatalogoCopiaPtr CatalogoRestore;
    nuvex::CatalogoCopiaPtr CatalogoDelete;
    qint32 IdBackup = 0;
    nuvex::AplicacionesIntegradasPtr AplicasInt;
    nuvex::TareaProgramadaPtr Programacion;
    // The settings viewport's scroll bars, whose Scroll and Change the window handles.
    std::unique_ptr<controles::cScrollBars> m_cScroll;

    // --- The window's state, shared with the panels' handlers --------------
    bool PrimeraActivacion = false;
    // RutaCatalogos with one trailing "/" (set at the first activation).
    QString CarpetaCatalogos;
    QString TextoEstadoCopia;
    QString TextoEstadoRestaurar;
    QString TextoEstadoRegistros;
    // 1 the list of stored copies, 2 one stored copy's contents.
    quint8 VistaRestaurar = 1;
    // 1 Copiar, 2 Restaurar, 3 Registros.
    quint8 PestanaActual = 1;
    std::array<QString, 3> EstadoBotones;

    // --- Controls ----------------------------------------------------------
    QWidget *Picture1 = nullptr;
    std::array<QWidget *, 7> sscommand1 {};
    std::array<QFrame *, 4> Line1 {};
    TiraPestanas *TabStrip1 = nullptr;

    QWidget *Picture3 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *Combo1 = nullptr;
    QLabel *Label1_0 = nullptr;
    QPlainTextEdit *Text1 = nullptr;
    QPushButton *Command4 = nullptr;
    TiraPestanas *TabStrip2 = nullptr;
    archpick::SelectorArchivos *SelectorArchivos1 = nullptr;
    QTreeWidget *ListView3 = nullptr;
    QWidget *Picture7 = nullptr;
    QAbstractScrollArea *PictScr = nullptr;
    QWidget *PictScrClient = nullptr;

    QWidget *Picture2 = nullptr;
    QWidget *Picture4 = nullptr;
    QDateEdit *DTPicker1 = nullptr;
    QDateEdit *DTPicker2 = nullptr;
    QPushButton *Command1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label6 = nullptr;

    QWidget *Picture5 = nullptr;
    TiraPestanas *TabStrip = nullptr;
    archpick::SelectorArchivos *SelectorArchivos2 = nullptr;
    QTreeWidget *ListView2 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command8 = nullptr;

    QWidget *Picture6 = nullptr;
    QComboBox *Combo2 = nullptr;
    QWidget *Picture8 = nullptr;
    QDateEdit *DTPicker3 = nullptr;
    QDateEdit *DTPicker4 = nullptr;
    QWidget *Picture9 = nullptr;
    std::array<QCheckBox *, 3> NivelesRegistro {}; // Check3 "Información", Check4 "Avisos", Check5 "Errores"
    QPushButton *Command7 = nullptr;
    QTreeWidget *ListView4 = nullptr;

    QLabel *StatusBar1Panel1 = nullptr;
    QLabel *StatusBar1Panel2 = nullptr;
    QMap<QString, QIcon> ImageList1;

    QAction *mnu_nuevo = nullptr;
    QAction *mnu_guardar = nullptr;
    QAction *mnu_eliminar = nullptr;
    QAction *salir = nullptr;
    QAction *mnu_programacion = nullptr;
    QAction *asistente_aplica = nullptr;
    QAction *opciones = nullptr;
    QAction *abrir_ayuda = nullptr;
    QAction *ayuda_online = nullptr;
    QAction *soporte_tecnico = nullptr;
    QAction *acercade = nullptr;
    QMenu *mnu_lista_backup = nullptr;

public slots:
    // TabStrip1 Click.
    void TabStrip1_Click();
    // A toolbar button's Click: the window disabled while the command runs.
    void sscommand1_Click(int indice);

protected:
    void showEvent(QShowEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void CrearControles();
    void CrearBarra();
    void CrearBotonesBarra();
    void CrearPanelCopia();
    void CrearPanelCopias();
    void CrearPanelContenido();
    void CrearPanelRegistros();
    void CrearMenus();

    void EjecutarBoton(int indice);
    void MenuRastrearAplicaciones();
    void MenuOpciones();
    void MenuAyudaOnline();
    IVentanasPreparacion::Datos DatosVentanas() const;

    void SelectorArchivos1_Resize(int anchoArbol, int anchoLista);
    void AcotarDescripcion();
    void PictScr_Resize();
    // m_cScroll's Scroll and Change: the content follows the bar.
    void Scroll(int32_t &eBar) override;
    void Change(int32_t &eBar) override;
    void m_cScroll_Cambio(int barra);

    std::unique_ptr<IEditorCatalogo> m_editor;
    std::unique_ptr<IVentanasPreparacion> m_ventanas;
    SesionBqz &m_sesion;
    // The description box's width in twips as the selector's layout wants it.
    double m_anchoDescripcion = 5000;
    QActionGroup *m_acciones = nullptr;
    bool m_terminado = false;
    bool m_activacionPendiente = false;
};

/*
 * Runs the copy tab of the main window: it builds the settings frames, carries values between
 * their controls and the catalogue editor, and keeps the unsaved mark and the save button in step.
 * Opening or creating a catalogue goes through m_editor, then MostrarCatalogo fills the controls
 * and ReflejarEstado hands the editor's catalogue and schedule back to the window. Saving goes the
 * other way: the selector's catalogue and the controls are read first, then the editor is given
 * the order. The controls' change signals set the mark whoever changed them, so code that fills
 * controls has to clear it afterwards.
 */
#include "client/workspace/PestanaCopia.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/GruposAjustesCopia.h"
#include "client/core/MainMod.h"
#include "client/core/PunteroOcupado.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/workspace/UtilsGUIListas.h"
#include "client/workspace/frmNuevoCatalogo.h"
#include "client/workspace/frmProgramacionTareas.h"
#include "client/workspace/frm_Principal.h"
#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesAplicaciones.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/ColeccionAplicaciones.h"
#include "selector/SelectorArchivos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

namespace {

using Ajustes = EditorCatalogo::Ajustes;
using namespace Utilidades::Indicadores;

// Counted in QChar units, as QString::size() does; Text1_Change cuts whatever goes past it.
constexpr int kMaxDescripcion = 1000;
// Button numbers double as zero-based positions in the window's button mask, so 2 is the third
// character of the string.
constexpr int kBotonGuardar = 2;
constexpr int kBotonEliminar = 6;

// Design sizes, twips.
constexpr double kAltoDescripcion = 315;
// Height of the description box while it has the focus; eventFilter switches between this and
// kAltoDescripcion.
constexpr double kAltoDescripcionAbierta = 2000;
constexpr double kIzquierdaMarco = 150;
constexpr double kAnchoMarco = 11400;
constexpr double kIzquierdaTexto = 240;
constexpr double kAnchoTextoMarco = 10900;
constexpr double kAltoCaja = 315;
constexpr double kEntreMarcos = 90;
constexpr double kEntreFilas = 60;
constexpr double kSeparacion = 60;

// Position and height are left at 0 here: a frame only gets its real top and height from the Pila
// that stacks its rows.
QGroupBox *Marco(QWidget *padre, const QString &nombre, const QString &titulo)
{
    auto *marco = new QGroupBox(titulo, padre);
    marco->setObjectName(nombre);
    marco->setGeometry(Twips::APixeles(kIzquierdaMarco, 0, kAnchoMarco, 0));
    return marco;
}

// A label of the design: plain text, its own size, `izquierda` twips in.
QLabel *Colocada(QLabel *etiqueta, double izquierda)
{
    etiqueta->setTextFormat(Qt::PlainText);
    etiqueta->adjustSize();
    etiqueta->move(Twips::APixelesX(izquierda), 0);
    return etiqueta;
}

// Only x is given; the y of 0 is replaced when the label goes into a Pila row.
QLabel *Etiqueta(QWidget *padre, const QString &nombre, const QString &texto, double izquierda)
{
    ControlesBasicos::FormaEtiqueta forma;
    forma.ajustarTamano = true;
    forma.posicionTwips = QPointF(izquierda, 0);
    return ControlesBasicos::Etiqueta(padre, nombre, texto, forma);
}

// A label that wraps within the frame's text width.
QLabel *Nota(QWidget *padre, const QString &nombre, const QString &texto)
{
    QLabel *nota = Etiqueta(padre, nombre, texto, kIzquierdaTexto);
    nota->setWordWrap(true);
    nota->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height is asked for after word wrap is on and for the very width being set, otherwise a
    // text of several lines would get the wrong height.
    nota->resize(Twips::APixelesX(kAnchoTextoMarco), nota->heightForWidth(Twips::APixelesX(kAnchoTextoMarco)));
    return nota;
}

// Sizes a button to its text and puts it at the common left edge. It takes buttons made elsewhere,
// while Eleccion makes its own and ends here.
template <class Boton> Boton *Elegida(Boton *boton)
{
    boton->adjustSize();
    boton->move(Twips::APixelesX(kIzquierdaTexto), 0);
    return boton;
}

template <class Boton> Boton *Eleccion(QWidget *padre, const QString &nombre, const QString &texto)
{
    auto *boton = new Boton(texto, padre);
    boton->setObjectName(nombre);
    return Elegida(boton);
}

// A control placed right after `antes`, on its line.
template <class Control> Control *Tras(Control *control, const QWidget *antes)
{
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: a control at x 100 and
    // 50 wide has right() 149, so the gap starts at 150. `antes` must already have its final x and
    // width.
    control->move(antes->geometry().right() + 1 + Twips::APixelesX(kSeparacion), 0);
    return control;
}

// `largo` limits the characters and `ancho` is in twips. The height is the larger of the design
// size and the size hint, so a bigger font is not cut.
QLineEdit *Dimensionada(QLineEdit *caja, int largo, double ancho, const QWidget *antes)
{
    caja->setMaxLength(largo);
    caja->setAlignment(Qt::AlignRight);
    caja->resize(Twips::APixelesX(ancho), std::max(Twips::APixelesY(kAltoCaja), caja->sizeHint().height()));
    return Tras(caja, antes);
}

// Stacks a frame's rows from its title down, each row as high as its
// tallest control and each control centred on it, and gives the frame the
// height its rows take. The design sizes in twips were drawn for a smaller
// font: the heights follow the font the controls really use.
class Pila
{
public:
    // Rows start below the title: one line of the frame's font plus two gaps. The frame's x and
    // width stay as Marco set them.
    Pila(QGroupBox *marco, int arriba)
        : m_marco(marco)
        , m_y(marco->fontMetrics().height() + 2 * Twips::APixelesY(kEntreFilas))
    {
        m_marco->move(m_marco->x(), arriba);
    }
    // Controls must come with their final size and x, as only y is changed here. With m_y at 30, a
    // gap of 4 and heights 20 and 14, the row is 20 high, the smaller control lands at 33 and the
    // next row starts at 54.
    Pila &Fila(std::initializer_list<QWidget *> controles)
    {
        int alto = 0;
        for (const QWidget *c : controles)
            alto = std::max(alto, c->height());
        for (QWidget *c : controles)
            c->move(c->x(), m_y + (alto - c->height()) / 2);
        m_y += alto + Twips::APixelesY(kEntreFilas);
        return *this;
    }
    // The frame closed; where the next one begins.
    int Fin()
    {
        // m_y already holds the gap after the last row, so the frame ends two gaps below it.
        m_marco->resize(m_marco->width(), m_y + Twips::APixelesY(kEntreFilas));
        // bottom() is the last pixel inside the frame, hence the + 1. The result is the `arriba`
        // of the next Pila.
        return m_marco->geometry().bottom() + 1 + Twips::APixelesY(kEntreMarcos);
    }

private:
    QGroupBox *m_marco;
    int m_y;
};

// False does nothing, rather than unchecking: the exclusive group clears the old button when
// another one is checked, so a run of these calls acts only through the chosen one.
void Marcar(QRadioButton *boton, bool marcado)
{
    if (marcado)
        boton->setChecked(true);
}

} // namespace

// The order matters: Conectar uses the controls that CrearMarcos makes. The editor starts with an
// empty environment, which ActualizarEntorno fills before the orders that open, save, create or
// delete.
PestanaCopia::PestanaCopia(frm_Principal &ventana, SesionBqz &sesion)
    : m_ventana(ventana)
    , m_sesion(sesion)
    , m_editor(sesion, EditorCatalogo::Entorno {})
{
    CrearMarcos(ventana.PictScrClient);
    Conectar();
    // The handlers that switch these fields were connected after the frames were built, so their
    // starting state is set by hand.
    HabilitarDiferencial(false);
    MostrarResumenProgramacion();
}

// The list matches the five controls on which Conectar installs the filter; one added there
// belongs here too.
PestanaCopia::~PestanaCopia()
{
    // The window's controls outlive this object by a moment: nothing they
    // raise meanwhile reaches it.
    for (QObject *control : std::initializer_list<QObject *> {m_ventana.Text1, Text13, Text14, Text19, Text20})
        control->removeEventFilter(this);
}

// --- The settings frames -------------------------------------------------------

void PestanaCopia::CrearMarcos(QWidget *cliente)
{
    // Frames are built from top to bottom: the controls are sized and placed across, then a Pila
    // stacks them and its Fin() gives the y at which the next frame starts.
    FrameProgramacion = Marco(cliente, QStringLiteral("Frame1"), QStringLiteral("Programación de la copia"));
    // As high as the longest summary.
    nuvex::TareaProgramada inactiva;
    // This local task serves only to obtain the text that sizes Label10.
    // MostrarResumenProgramacion later changes text and colour but not the size, so the room has
    // to be reserved now.
    inactiva.setActiva(false);
    Label10 = Nota(FrameProgramacion, QStringLiteral("Label10"), EditorCatalogo::ResumenProgramacion(&inactiva));
    Command5 = new QPushButton(QStringLiteral("Programar Copia"), FrameProgramacion);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setGeometry(Twips::APixeles(kIzquierdaTexto, 0, 1800, 375));
    Command6 = new QPushButton(QStringLiteral("Borrar tarea"), FrameProgramacion);
    Command6->setObjectName(QStringLiteral("Command6"));
    Command6->setGeometry(Twips::APixeles(0, 0, 1800, 375));
    // Replaces the x of 0 given above, putting the button beside Command5.
    Tras(Command6, Command5);
    int y = Pila(FrameProgramacion, Twips::APixelesY(kEntreMarcos)).Fila({Label10}).Fila({Command5, Command6}).Fin();

    QGroupBox *metodo = Marco(cliente, QStringLiteral("Frame2"), QStringLiteral("Método de Copia"));
    // The group helper supplies the controls; here they are only sized, placed and kept in the
    // members that the rest of the class reads.
    const GruposAjustesCopia::Metodo grupoMetodo = GruposAjustesCopia::CrearMetodo(metodo);
    Option1 = Elegida(grupoMetodo.completo);
    Option2 = Elegida(grupoMetodo.diferencial);
    Label26 = Colocada(grupoMetodo.cuando, 600);
    Label1_1 = Colocada(grupoMetodo.tamano, 840);
    // The line is built from left to right, since Tras reads the geometry of its neighbour:
    // Label1_1 is placed before Text13, and Text13 before Label1_2.
    Text13 = Dimensionada(grupoMetodo.porcentaje, 3, 500, Label1_1);
    Label1_2 = Tras(Colocada(grupoMetodo.delCompleto, 0), Text13);
    Label1_3 = Colocada(grupoMetodo.trasCopias, 840);
    Text20 = Dimensionada(grupoMetodo.copias, 3, 500, Label1_3);
    y = Pila(metodo, y)
            .Fila({Option1})
            .Fila({Option2})
            .Fila({Label26})
            .Fila({Label1_1, Text13, Label1_2})
            .Fila({Label1_3, Text20})
            .Fin();

    QGroupBox *cifrado = Marco(cliente, QStringLiteral("Frame3"), QStringLiteral("Algoritmo criptográfico"));
    const GruposAjustesCopia::Cifrado grupoCifrado = GruposAjustesCopia::CrearCifrado(
        cifrado, QStringLiteral(" AES de 256 bits"), QStringLiteral(" AES de 128 bits"));
    Option4 = Elegida(grupoCifrado.aes256);
    Option3 = Elegida(grupoCifrado.aes128);
    Option5 = Elegida(grupoCifrado.tripleDes);
    QLabel *clave = Nota(cifrado, QStringLiteral("Label11"),
        QStringLiteral("* La clave criptográfica es única para todos los grupos de copia y se configura en las "
                       "opciones generales"));
    y = Pila(cifrado, y).Fila({Option4}).Fila({Option3}).Fila({Option5}).Fila({clave}).Fin();

    QGroupBox *mantenimiento = Marco(cliente, QStringLiteral("Frame4"), QStringLiteral("Mantenimiento de archivos"));
    const GruposAjustesCopia::Mantenimiento grupoMantenimiento = GruposAjustesCopia::CrearMantenimiento(
        mantenimiento, {"Label12", "Label13", "Label14"}, QStringLiteral("copias para este catálogo"));
    QLabel *numero = Colocada(grupoMantenimiento.titulo, 240);
    QLabel *maximo = Colocada(grupoMantenimiento.maximo, 240);
    Text19 = Dimensionada(grupoMantenimiento.copias, 3, 500, maximo);
    // The 0 is a passing value: Colocada sizes the label and Tras then gives it its real x.
    QLabel *copias = Tras(Colocada(grupoMantenimiento.tras, 0), Text19);
    // The window writes the same text at its load; the frame is made for it.
    Label9 = Nota(mantenimiento, QStringLiteral("Label9"), Utilidades::TextoPoliticaRetencion());
    y = Pila(mantenimiento, y).Fila({numero}).Fila({maximo, Text19, copias}).Fila({Label9}).Fin();

    QGroupBox *integracion = Marco(cliente, QStringLiteral("Frame5"), QStringLiteral("Integración con aplicaciones"));
    Check6 = Eleccion<QCheckBox>(integracion, QStringLiteral("Check6"),
        QStringLiteral("Notificar copias de este catálogo a las aplicaciones integradas de Dalmoria"));
    QLabel *azul = Nota(integracion, QStringLiteral("Label15"),
        QStringLiteral("Cuando esta opción esta activada, Salvix notifica a las aplicaciones de gestión acerca del "
                       "estado en las copias de seguridad de las sociedades. El usuario obtiene así información en "
                       "la interfaz gráfica de la aplicación de gestión sin necesidad de acceder a Salvix."));
    azul->setStyleSheet(QStringLiteral("color: blue;"));
    // The end of the last visible frame is the height the whole settings area needs;
    // PestanaInterna enlarges the client area to it.
    m_altoMarcos = Pila(integracion, y).Fila({Check6}).Fila({azul}).Fin();

    // The retention settings pass through every save unseen.
    Picture10 = Marco(cliente, QStringLiteral("Picture10"), QStringLiteral("Política de retención (desactivado)"));
    Picture10->hide();
    const GruposAjustesCopia::Retencion retencion
        = GruposAjustesCopia::CrearRetencion(Picture10, QStringLiteral("Check1"), QStringLiteral("Check2"));
    // Though the frame is hidden, these controls hold live values: MostrarAjustes writes them and
    // LeerAjustes reads them back, which is how the settings survive a save.
    Option11 = Elegida(retencion.desactivar);
    Option10 = Elegida(retencion.inmediato);
    Option12 = Elegida(retencion.trasCopias);
    Text14 = Dimensionada(retencion.copias, 4, 600, Option12);
    Check1 = Elegida(retencion.borrados);
    Check2 = Elegida(retencion.quitados);
    // The result of Fin() is dropped, so the hidden frame adds nothing to m_altoMarcos.
    Pila(Picture10, 0).Fila({Option11}).Fila({Option10}).Fila({Option12, Text14}).Fila({Check1}).Fila({Check2}).Fin();
}

void PestanaCopia::Conectar()
{
    frm_Principal &v = m_ventana;
    // This signal also comes when code changes the index. ReponerCombo blocks it and NuevoCatalogo
    // raises m_creandoCatalogo for that reason, while EliminarCatalogo relies on it to open the
    // next catalogue.
    connect(v.Combo1, &QComboBox::currentIndexChanged, this, &PestanaCopia::Combo1_Click);
    connect(v.Text1, &QPlainTextEdit::textChanged, this, &PestanaCopia::Text1_Change);
    connect(v.TabStrip2, &TiraPestanas::Click, this, &PestanaCopia::TabStrip2_Click);
    connect(v.SelectorArchivos1, &archpick::SelectorArchivos::HayCambios, this,
        &PestanaCopia::SelectorArchivos1_HayCambios);
    connect(Command5, &QPushButton::clicked, this, &PestanaCopia::ProgramarCopia);
    connect(Command6, &QPushButton::clicked, this, &PestanaCopia::BorrarTarea);
    for (QLineEdit *caja : {Text13, Text14, Text19, Text20}) {
        // textChanged, unlike textEdited, is raised by setText too, so filling the boxes from a
        // catalogue also sets the mark.
        connect(caja, &QLineEdit::textChanged, this, &PestanaCopia::MarcarCambio);
        // The filter sees the box lose the focus, which is when its value is checked.
        caja->installEventFilter(this);
    }
    // Option1 and Option2 are left out because their own handlers below set the mark as well.
    for (QAbstractButton *boton : std::initializer_list<QAbstractButton *> {
             Check1, Check2, Check6, Option3, Option4, Option5, Option10, Option11, Option12})
        connect(boton, &QAbstractButton::toggled, this, &PestanaCopia::MarcarCambio);
    // Selected by the user or by code, the method buttons set the mark and
    // the differential fields.
    connect(Option1, &QRadioButton::toggled, this, [this](bool marcado) {
        // Changing the method raises toggled on both buttons, the one released and the one chosen.
        // Only the checked one touches the differential fields, so the order of the two signals
        // makes no difference.
        MarcarCambio();
        if (marcado)
            HabilitarDiferencial(false);
    });
    connect(Option2, &QRadioButton::toggled, this, [this](bool marcado) {
        MarcarCambio();
        if (marcado)
            HabilitarDiferencial(true);
    });
    v.Text1->installEventFilter(this);
}

// --- Controls and values --------------------------------------------------------

Ajustes PestanaCopia::LeerAjustes() const
{
    // Figures are taken as the text typed, without conversion; Guardar passes the result to the
    // editor, whose checks work on that text.
    Ajustes a;
    a.descripcion = m_ventana.Text1->toPlainText();
    a.metodo = Option1->isChecked() ? Ajustes::Completo
        : Option2->isChecked()      ? Ajustes::Diferencial
                                    : Ajustes::SinMetodo;
    a.porcentajeDiferencial = Text13->text();
    a.copiasDiferenciales = Text20->text();
    // With none of the three checked, the default of Ajustes stands; the policy below works the
    // same way.
    if (Option4->isChecked())
        a.cifrado = Ajustes::AES256;
    else if (Option3->isChecked())
        a.cifrado = Ajustes::AES128;
    else if (Option5->isChecked())
        a.cifrado = Ajustes::TripleDES;
    a.maximoCopias = Text19->text();
    a.notificar = Check6->isChecked();
    if (Option11->isChecked())
        a.politica = Ajustes::Desactivada;
    else if (Option12->isChecked())
        a.politica = Ajustes::BorrarTras;
    else if (Option10->isChecked())
        a.politica = Ajustes::BorrarInmediato;
    a.copiasRetencion = Text14->text();
    a.retencionBorrados = Check1->isChecked();
    a.retencionQuitados = Check2->isChecked();
    return a;
}

// Everything but the description, which MostrarCatalogo writes itself. A
// choice of none leaves its buttons as they are.
void PestanaCopia::MostrarAjustes(const Ajustes &a)
{
    // When the method changes, this runs the toggled handlers of Conectar, so the differential
    // fields are enabled or disabled on the way. The mark gets set as well, and the caller has to
    // clear it.
    Marcar(Option1, a.metodo == Ajustes::Completo);
    Marcar(Option2, a.metodo == Ajustes::Diferencial);
    Text13->setText(a.porcentajeDiferencial);
    Marcar(Option4, a.cifrado == Ajustes::AES256);
    Marcar(Option3, a.cifrado == Ajustes::AES128);
    Marcar(Option5, a.cifrado == Ajustes::TripleDES);
    Text20->setText(a.copiasDiferenciales);
    Text19->setText(a.maximoCopias);
    Marcar(Option11, a.politica == Ajustes::Desactivada);
    Marcar(Option10, a.politica == Ajustes::BorrarInmediato);
    Marcar(Option12, a.politica == Ajustes::BorrarTras);
    Text14->setText(a.copiasRetencion);
    Check1->setChecked(a.retencionBorrados);
    Check2->setChecked(a.retencionQuitados);
    Check6->setChecked(a.notificar);
}

// Disabling also takes Text13 and Text20 out of the check on leaving a box, since eventFilter
// skips disabled ones.
void PestanaCopia::HabilitarDiferencial(bool habilitar)
{
    for (QWidget *w : std::initializer_list<QWidget *> {Label26, Label1_1, Label1_2, Label1_3, Text13, Text20})
        w->setEnabled(habilitar);
}

void PestanaCopia::MostrarResumenProgramacion()
{
    // A null task means that nothing is scheduled: the first button then offers to create one and
    // the delete button is hidden.
    const nuvex::TareaProgramada *tarea = m_editor.Programacion().get();
    // Starts as true, so the summary is red unless ResumenProgramacion says otherwise.
    bool rojo = true;
    Label10->setText(EditorCatalogo::ResumenProgramacion(tarea, &rojo));
    Label10->setStyleSheet(rojo ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    Command5->setText(tarea ? QStringLiteral("Propiedades") : QStringLiteral("Programar Copia"));
    Command6->setVisible(tarea != nullptr);
}

// --- The mark -----------------------------------------------------------------------

void PestanaCopia::EstablecerMarca(bool sinGuardar)
{
    // The editor owns the mark and the save button mirrors it. Changing both in one place keeps
    // the button from contradicting SinGuardar().
    if (sinGuardar)
        m_editor.MarcarCambio();
    else
        m_editor.LimpiarCambios();
    HabilitarBotonCopia(kBotonGuardar, m_ventana.mnu_guardar, sinGuardar);
}

void PestanaCopia::HabilitarBotonCopia(int indice, QAction *menu, bool habilitado)
{
    // Another tab shows its own buttons: the copy tab's mask keeps the state
    // until the tab comes back.
    if (m_ventana.PestanaActual == 1) {
        // Tab 1 is the copy tab, and its stored mask is element 0 of EstadoBotones.
        m_ventana.HabilitarBoton(indice, habilitado);
        menu->setEnabled(habilitado);
    } else if (m_ventana.EstadoBotones[0].size() > indice) {
        // Enabling button 2 turns a mask of "110000" into "111000". The size test keeps the index
        // inside a mask that is still empty or short, and the menu entry, shared with the tab on
        // screen, is left alone.
        m_ventana.EstadoBotones[0][indice] = habilitado ? QLatin1Char('1') : QLatin1Char('0');
    }
}

void PestanaCopia::MarcarCambio()
{
    EstablecerMarca(true);
}

bool PestanaCopia::SinGuardar() const
{
    return m_editor.SinGuardar();
}

void PestanaCopia::ReflejarEstado()
{
    // The mark keeps its value; the call is made to bring the save button into line with it.
    EstablecerMarca(m_editor.SinGuardar());
    // A catalogue without a name leaves the delete button as it was. The editor must hold a
    // catalogue here, as the pointer is used without a test.
    if (!m_editor.Catalogo()->Nombre().isEmpty())
        HabilitarBotonCopia(kBotonEliminar, m_ventana.mnu_eliminar, true);
    m_ventana.Catalogo = m_editor.Catalogo();
    m_ventana.Programacion = m_editor.Programacion();
    // The window's own applications take precedence; the editor's are adopted only while the
    // window has none.
    if (!m_ventana.AplicasInt)
        m_ventana.AplicasInt = m_editor.EntornoActual().aplicasInt;
}

void PestanaCopia::ActualizarEntorno()
{
    // The window's database, folder and applications can differ from those of the last call, so
    // they are handed over again before the editor opens, saves, creates or deletes.
    m_editor.EstablecerEntorno({m_ventana.BD, m_ventana.CarpetaCatalogos, m_ventana.AplicasInt});
}

void PestanaCopia::TomarDelSelector()
{
    // The selector edits the catalogue in place; an object of another name
    // is what it kept from a load it refused.
    const nuvex::CatalogoCopiaPtr catalogo = m_ventana.SelectorArchivos1->ObtenerCatalogo();
    // If the selector returns nothing, the editor keeps the catalogue it has.
    if (catalogo && catalogo->Nombre() == m_editor.Catalogo()->Nombre())
        m_editor.setCatalogo(catalogo);
}

// --- Opening and showing ---------------------------------------------------------

void PestanaCopia::Combo1_Click(int indice)
{
    QComboBox *combo = m_ventana.Combo1;
    // QComboBox reports -1 when it is left without a selection, for example on being emptied;
    // there is no catalogue to open then.
    if (indice < 0)
        return;
    // Held off until the end, so that no second choice can be made while a question or message of
    // this one is on screen.
    combo->setEnabled(false);
    m_ventana.SelectorArchivos1->setFocus();
    // While NuevoCatalogo adds its entry the catalogue is already in the editor, so it must be
    // neither saved nor opened again.
    if (!m_creandoCatalogo) {
        // A save that did not happen keeps the edits on screen.
        if (PreguntarGuardar())
            AbrirCatalogo(combo->itemText(indice));
        else
            ReponerCombo();
    }
    combo->setEnabled(true);
}

void PestanaCopia::ReponerCombo()
{
    QComboBox *combo = m_ventana.Combo1;
    // Without the blocker, putting the old entry back would enter Combo1_Click again and repeat
    // the question about saving.
    const QSignalBlocker bloqueo(combo);
    // findText gives -1 for a name that is not in the list, which leaves the combo without a
    // selection.
    combo->setCurrentIndex(combo->findText(m_editor.Catalogo()->Nombre()));
}

bool PestanaCopia::AbrirCatalogo(const QString &nombre)
{
    {
        // The block ends the life of `puntero` before MostrarCatalogo, which may put up a message.
        const PunteroOcupado puntero;
        ActualizarEntorno();
        m_editor.AbrirCatalogo(nombre);
    }
    MostrarCatalogo();
    ReflejarEstado();
    return true;
}

void PestanaCopia::MostrarCatalogo()
{
    frm_Principal &v = m_ventana;
    const nuvex::CatalogoCopiaPtr catalogo = m_editor.Catalogo();
    v.Text1->setPlainText(catalogo->Descripcion());
    // The selector may return another object than the one it was given. The editor adopts it, so
    // that the files ticked later and the settings saved belong to the same catalogue.
    if (v.SelectorArchivos1->CargarCatalogo(catalogo)) {
        if (const auto devuelto = v.SelectorArchivos1->ObtenerCatalogo())
            m_editor.setCatalogo(devuelto);
    } else {
        // A failed load is reported and the rest still runs, showing the settings of the catalogue
        // the editor holds.
        Utilidades::MostrarMensaje(QStringLiteral("Error al cargar el catálogo"), IconoAviso);
    }
    v.SelectorArchivos1->SetTVProfundidadExpand(8);
    if (v.BD) {
        // The applications are read from the database at each showing and added after the
        // catalogue is loaded; with no database or no collection this step is skipped.
        if (const auto aplicas = Utilidades::ObtenerAplicasInt(*v.BD); aplicas && aplicas->Aplicaciones()) {
            for (nuvex::AplicacionIntegradaPtr aplica : aplicas->Aplicaciones()->Elementos())
                v.SelectorArchivos1->CargarAplicaInt(aplica);
        }
    }
    EstablecerMarca(false);
    // Begins with what the controls show, so a value that MostrarAjustesCopia does not fill in
    // goes back to its control unchanged.
    Ajustes a = LeerAjustes();
    EditorCatalogo::MostrarAjustesCopia(*m_editor.Catalogo(), a);
    a.notificar = m_editor.Catalogo()->NotificarAplicaciones();
    MostrarAjustes(a);
    v.TabStrip2->Seleccionar(1);
    MostrarResumenProgramacion();
    // Filling the controls set the mark through their handlers.
    EstablecerMarca(false);
}

// --- Saving ---------------------------------------------------------------------------

bool PestanaCopia::Guardar(bool (EditorCatalogo::*orden)(const Ajustes &))
{
    // The steps shared by both kinds of save; `orden` is the editor method that makes the
    // difference. The environment and the selector's catalogue have to be in the editor before the
    // order runs, since it works on them.
    ActualizarEntorno();
    TomarDelSelector();
    const Ajustes a = LeerAjustes();
    const bool guardado = (m_editor.*orden)(a);
    // The focus moves only if the edits are still pending after a false result. A refused box
    // takes precedence over an empty description. The delayed call has `foco` as its context, so
    // Qt drops it if the box is destroyed first.
    if (!guardado && m_editor.SinGuardar()) {
        // The focus goes where the save stopped: the first refused box, else
        // the empty description.
        QWidget *foco = a.descripcion.trimmed().isEmpty() ? m_ventana.Text1 : nullptr;
        if (const auto rechazo = EditorCatalogo::ComprobarAlGuardar(a))
            foco = CajaDe(rechazo->campo);
        // A save from the menu or the toolbar runs with the window held off:
        // the focus goes there once the window takes input again.
        if (foco && foco->isEnabled())
            foco->setFocus();
        else if (foco)
            QTimer::singleShot(0, foco, [foco] { foco->setFocus(); });
    }
    // Done after success and failure alike, because the editor may have changed its catalogue,
    // schedule or mark in either case.
    ReflejarEstado();
    return guardado;
}

bool PestanaCopia::GuardarCatalogo()
{
    return Guardar(&EditorCatalogo::GuardarCatalogo);
}

bool PestanaCopia::PreguntarGuardar()
{
    // False tells the callers to stay where they are: Combo1_Click puts the old name back and
    // NuevoCatalogo returns before showing its dialog.
    return Guardar(&EditorCatalogo::PreguntarGuardar);
}

// --- Creating and deleting ---------------------------------------------------------

void PestanaCopia::NuevoCatalogo(bool forzar)
{
    if (!PreguntarGuardar())
        return;
    frmNuevoCatalogo dialogo(m_sesion, &m_ventana);
    // Taken when EliminarCatalogo finds the list empty.
    if (forzar)
        dialogo.Forzar();
    Dialogos::Mostrar(dialogo);
    // Both a name and a catalogue are required; a dialog that ends without them changes nothing.
    if (dialogo.NombreCat.trimmed().isEmpty() || !dialogo.Catalogo)
        return;
    ActualizarEntorno();
    // The name enters the list only once the first save stored it.
    if (!m_editor.CrearCatalogo(dialogo.Catalogo)) {
        ReflejarEstado();
        return;
    }
    QComboBox *combo = m_ventana.Combo1;
    // Raised before addItem, not just before setCurrentIndex: adding the first entry to an empty
    // combo already selects it and raises the signal.
    m_creandoCatalogo = true;
    combo->addItem(dialogo.Catalogo->Nombre());
    combo->setCurrentIndex(combo->count() - 1);
    m_creandoCatalogo = false;
    MostrarCatalogo();
    ReflejarEstado();
}

void PestanaCopia::EliminarCatalogo()
{
    ActualizarEntorno();
    // On any other outcome the list, the controls and the mark stay untouched.
    if (m_editor.EliminarCatalogo() != EditorCatalogo::ResultadoEliminacion::Eliminada)
        return;
    // Cleared before the combo changes, because Combo1_Click first calls PreguntarGuardar and must
    // not find edits pending for the catalogue just deleted.
    EstablecerMarca(false);
    QComboBox *combo = m_ventana.Combo1;
    UtilsGUI::CargarComboCatalogos(m_sesion, combo, QString());
    // An empty list leads straight to the creation dialog. Otherwise the move to the first entry
    // opens that catalogue through Combo1_Click.
    if (combo->count() == 0)
        NuevoCatalogo(true);
    else
        combo->setCurrentIndex(0);
    ReflejarEstado();
}

// --- Schedule ---------------------------------------------------------------------------

void PestanaCopia::ProgramarCopia()
{
    // The task travels through static members of the dialog class: set before the dialog is built
    // and read after the inner block has destroyed it.
    frmProgramacionTareas::setTarea(m_editor.Programacion());
    {
        frmProgramacionTareas dialogo(m_sesion, &m_ventana);
        Dialogos::Mostrar(dialogo);
    }
    m_editor.ProgramacionEditada(frmProgramacionTareas::Tarea());
    MostrarResumenProgramacion();
    ReflejarEstado();
}

void PestanaCopia::BorrarTarea()
{
    // The button for this is visible only while the editor has a task, as
    // MostrarResumenProgramacion arranges.
    const PunteroOcupado puntero;
    ActualizarEntorno();
    m_editor.BorrarTarea();
    MostrarResumenProgramacion();
    ReflejarEstado();
}

// --- Handlers --------------------------------------------------------------------------

void PestanaCopia::Text1_Change()
{
    QPlainTextEdit *texto = m_ventana.Text1;
    const QString contenido = texto->toPlainText();
    if (contenido.size() > kMaxDescripcion) {
        // Cut back to the limit and leave the cursor at the end, where the
        // typing went on.
        const QSignalBlocker bloqueo(texto);
        // Of 1005 characters the last 5 go, even if the new ones were typed in the middle. The
        // blocker keeps setPlainText from calling this handler again; the mark is set once below.
        texto->setPlainText(contenido.left(kMaxDescripcion));
        texto->moveCursor(QTextCursor::End);
    }
    MarcarCambio();
}

void PestanaCopia::SelectorArchivos1_HayCambios(qint32 carpetas, qint32 archivos, double tamano)
{
    // The text is stored even while another tab is shown, but the status bar is written only when
    // the copy tab is current.
    m_ventana.TextoEstadoCopia = EditorCatalogo::TextoSeleccion(carpetas, archivos, tamano);
    if (m_ventana.PestanaActual == 1)
        m_ventana.StatusBar1Panel1->setText(m_ventana.TextoEstadoCopia);
    MarcarCambio();
}

void PestanaCopia::TabStrip2_Click()
{
    frm_Principal &v = m_ventana;
    // The three views take turns: each case hides the other two before raising its own, and any
    // number but 1 and 2 shows Picture7.
    switch (v.TabStrip2->Seleccionada()) {
    case 1:
        v.ListView3->hide();
        v.Picture7->hide();
        v.SelectorArchivos1->show();
        v.SelectorArchivos1->raise();
        break;
    case 2:
        v.Picture7->hide();
        v.SelectorArchivos1->hide();
        // The list is refilled on each visit from the selector's current catalogue, so it follows
        // the latest ticks.
        UtilsGUI::MostrarContenidoCatalogo(v.SelectorArchivos1->ObtenerCatalogo(), v.ListView3, 0, v.AplicasInt.get());
        v.ListView3->show();
        v.ListView3->raise();
        break;
    default:
        v.ListView3->hide();
        v.SelectorArchivos1->hide();
        v.Picture7->show();
        v.Picture7->raise();
        break;
    }
}

void PestanaCopia::PestanaInterna()
{
    // The window gave the settings area its design size at the load: it
    // grows to hold the frames as this font draws them.
    QWidget *cliente = m_ventana.PictScrClient;
    // The area only grows: with frames 900 high, a client of 700 becomes 900 and one of 1000
    // stays.
    cliente->resize(cliente->width(), std::max(cliente->height(), m_altoMarcos));
    TabStrip2_Click();
}

bool PestanaCopia::eventFilter(QObject *objeto, QEvent *evento)
{
    const QEvent::Type tipo = evento->type();
    // Other events pass straight on. The filter never swallows an event either, so the controls
    // still do their own focus handling.
    if (tipo != QEvent::FocusIn && tipo != QEvent::FocusOut)
        return QObject::eventFilter(objeto, evento);
    if (objeto == m_ventana.Text1) {
        QPlainTextEdit *texto = m_ventana.Text1;
        if (tipo == QEvent::FocusIn) {
            // Grown over the selector, so that a long description reads.
            texto->resize(texto->width(), Twips::APixelesY(kAltoDescripcionAbierta));
            texto->raise();
        } else {
            // The description reaches the catalogue whatever took the focus away. A save does not
            // depend on this, as LeerAjustes reads the box itself.
            m_editor.Catalogo()->setDescripcion(texto->toPlainText());
            texto->resize(texto->width(), Twips::APixelesY(kAltoDescripcion));
        }
        return QObject::eventFilter(objeto, evento);
    }
    // Only a move of the focus inside the window is checked: a message box
    // or a menu taking it for a while is not a move, nor the window held off
    // while a command runs (the command checks what it needs itself).
    const auto razon = static_cast<QFocusEvent *>(evento)->reason();
    // Text1 has already returned above, so what arrives here is one of the four number boxes.
    auto *caja = qobject_cast<QLineEdit *>(objeto);
    if (tipo == QEvent::FocusOut && razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason && caja
        && caja->isEnabled())
        ComprobarCampo(caja);
    return QObject::eventFilter(objeto, evento);
}

// The reverse of the mapping in ComprobarCampo; a new field has to be added to both.
QLineEdit *PestanaCopia::CajaDe(EditorCatalogo::Campo campo) const
{
    switch (campo) {
    case EditorCatalogo::Campo::Porcentaje:
        return Text13;
    case EditorCatalogo::Campo::CopiasDiferenciales:
        return Text20;
    case EditorCatalogo::Campo::CopiasRetencion:
        return Text14;
    // Leaves the switch for the final return, which also gives the compiler a value on every path.
    case EditorCatalogo::Campo::MaximoCopias:
        break;
    }
    return Text19;
}

void PestanaCopia::ComprobarCampo(QLineEdit *caja)
{
    if (!caja || m_comprobando)
        return;
    using Campo = EditorCatalogo::Campo;
    // Whatever is not one of the three boxes named counts as Text19, the maximum of copies.
    const Campo campo = caja == Text13 ? Campo::Porcentaje
        : caja == Text14               ? Campo::CopiasRetencion
        : caja == Text20               ? Campo::CopiasDiferenciales
                                       : Campo::MaximoCopias;
    const auto rechazo = EditorCatalogo::ComprobarCampo(campo, caja->text());
    if (!rechazo)
        return;
    // The box that takes the focus back must not check itself again, nor
    // the box the user went to.
    m_comprobando = true;
    // The flag is up before the message because both the message and setFocus() move the focus,
    // and the resulting FocusOut events come back here through eventFilter. Without it, a wrong
    // value in the box the user went to would raise a second message inside the first check.
    Utilidades::MostrarMensaje(rechazo->mensaje, rechazo->indicadores);
    caja->setFocus();
    m_comprobando = false;
}

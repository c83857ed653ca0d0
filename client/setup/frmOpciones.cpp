/*
 * Modal settings dialog with six tab pages, a button bar and two groups that stay hidden but still
 * carry values. The constructor builds and lays out the controls and connects change tracking. It
 * then asks the server for the settings it holds, which are written into the session's settings,
 * and only afterwards fills the boxes from those settings, so that order matters. Edits stay in
 * the controls until "Aceptar" or "Aplicar", when Entradas() gathers them into one structure and
 * AplicacionOpciones::Aplicar decides the outcome. m_estado carries what the apply needs besides
 * the boxes: the cache folder as last loaded and whether the quota excess was touched. A server
 * that does not answer leaves the dialog usable, with the notification and excess controls
 * disabled.
 */
#include "client/setup/frmOpciones.h"

#include "client/controls/TiraPestanas.h"
#include "client/core/Dialogos.h"
#include "client/core/GruposAjustesCopia.h"
#include "client/core/MainMod.h"
#include "client/core/MostrarErrorPeticion.h"
#include "client/core/PunteroOcupado.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilsGUIAplicaciones.h"
#include "client/core/UtilsGUICache.h"
#include "client/core/UtilsGUIClave.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/frmCambiarClaveServicio.h"
#include "client/setup/CasillaVariasLineas.h"
#include "client/setup/NumeroTexto.h"
#include "client/setup/RastreadorAplicaciones.h"
#include "client/setup/RespuestasCuenta.h"
#include "client/setup/frmRastrearAplicas.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/base/Error.h"
#include "plataforma/Reloj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Line break for the message boxes and the long note; two in a row leave a blank line.
const QString kCrLf = QStringLiteral("\r\n");

// Lengths in twips, 1440 to the inch: at 96 dots per inch a pixel is 15 twips, so the window is
// about 548 by 615 pixels and the 200 of margin about 13.
constexpr double kAnchoTwips = 8225;
constexpr double kAltoTwips = 9225;
constexpr double kMargenMarcosTwips = 200;
constexpr double kPuntosFuente = 8.25;
const QColor kAmarilloPalido(255, 255, 225);

// Returns the pointer with its own type, so a control can be created, named and assigned in one
// expression. The object name is what findChild and style sheet selectors look for.
template <typename T> T *Nombrado(T *control, const QString &nombre)
{
    control->setObjectName(nombre);
    return control;
}

// The three-figure boxes limit what is typed, never what is stored: a value
// of more figures is shown whole, so an untouched "Aceptar" saves it as it was.
void LlenarCifras(QLineEdit *caja, const QString &texto)
{
    // The limit goes first because setText cuts the text at maxLength. A stored "12" keeps the
    // limit at 3, while "1500" raises it to 4 and is shown whole.
    constexpr int kMaximoTresCifras = 3; // what the group's builder lets a person type
    caja->setMaxLength(std::max<int>(kMaximoTresCifras, static_cast<int>(texto.size())));
    caja->setText(texto);
}

// Read-only rather than disabled, so the text can still be selected and copied. The background
// takes the window's colour so that the box does not look editable.
QLineEdit *CajaSoloLectura(const QString &nombre)
{
    auto *caja = Nombrado(new QLineEdit, nombre);
    caja->setReadOnly(true);
    QPalette paleta = caja->palette();
    paleta.setColor(QPalette::Base, paleta.color(QPalette::Window));
    caja->setPalette(paleta);
    return caja;
}

// Multi-line read-only text. With `amarillo` it becomes a side note: pale background and a font
// one point smaller.
QPlainTextEdit *TextoNota(const QString &nombre, bool amarillo)
{
    auto *texto = Nombrado(new QPlainTextEdit, nombre);
    texto->setReadOnly(true);
    if (amarillo) {
        // The control has no parent yet, so the size comes from the application's font and not
        // from the dialog's 8.25 points. Being set explicitly, it is not replaced when the control
        // joins the dialog.
        QFont fuente = texto->font();
        fuente.setPointSizeF(fuente.pointSizeF() - 1);
        texto->setFont(fuente);
        QPalette paleta = texto->palette();
        paleta.setColor(QPalette::Base, kAmarilloPalido);
        texto->setPalette(paleta);
    }
    return texto;
}

// Fixed text of the note under the key boxes. It is built once, by the constructor, and depends on
// no setting.
QString TextoClaveCriptografica()
{
    const QStringList parrafos = {
        QStringLiteral(
            "Es importante que usted recuerde la clave criptográfica. Si es necesario, apúntela en un papel o "
            "en un medio que usted considere seguro. Si pierde esta información no podrá restaurar los "
            "archivos cifrados con ella."),
        QStringLiteral("¿Por qué es tan importante recordar la clave criptográfica?"),
        QStringLiteral("La clave o claves criptográficas se utilizan para cifrar los archivos localmente antes de ser "
                       "enviados al servidor de copias, y para descifrarlos (localmente) en procesos de restauración, "
                       "tras ser descargados. De este modo, este dato permanece siempre en las dependencias del "
                       "usuario. En procesos de restauración, Salvix consulta la clave criptográfica e intenta "
                       "descifrar los archivos mediante la misma. Cuando la clave no es correcta, Salvix solicita al "
                       "usuario la clave apropiada para continuar con el proceso de restauración. Este comportamiento "
                       "puede verse en los siguientes escenarios: "),
        QStringLiteral("1. Cuando el usuario intenta restaurar un archivo que fue respaldado antes de realizar un "
                       "cambio de clave criptográfica. En este caso, Salvix detecta que la clave actual tiene fecha "
                       "posterior a la fecha de la copia de seguridad y, por lo tanto, interroga al usuario acerca de "
                       "una información que desconoce."),
        QStringLiteral(
            "2. Cuando el usuario intenta restaurar un archivo que fue respaldo desde una red o estación de "
            "trabajo distinta a la red o estación de trabajo actual. En este caso Salvix maneja dos archivos "
            "de configuración distintos (aunque idénticos  en cuanto a la información de servicio) y por lo "
            "tanto las claves criptográficas pudieron ser configuradas de distinto modo."),
        QStringLiteral("3. Tras un desastre que implica la pérdida de los datos propios de Salvix, entre otros datos. "
                       "Este es el peor de los escenarios y se refiere a la posibilidad de que tras un desastre se "
                       "pudiera perder información de configuración de esta aplicación, además de datos que fueran "
                       "respaldados según una clave criptográfica que, tras la pérdida, ha desaparecido. En estos "
                       "casos el usuario procedería primero a reinstalar en algún equipo la aplicación de copias para "
                       "luego restaurar la información que ha sido destruida. Si el usuario no recordara la clave que "
                       "se configuró inicialmente, no habría modo de proceder con la restauración."),
        QStringLiteral("La clave criptográfica es tan importante como la importancia de los datos cifrados con ella en "
                       "sus copias de seguridad."),
    };
    return parrafos.join(kCrLf + kCrLf);
}

// True when every bit of `bit` is already set in `valor`, because the OR then changes nothing: 6 |
// 2 is 6, so the bit is there; 5 | 2 is 7, so it is not.
bool TieneBit(qint32 valor, qint32 bit)
{
    return (valor | bit) == valor;
}

// The fill only selects and ticks: what the stored flags leave out stays.
void MarcarBits(qint32 valor, QRadioButton *todo, QRadioButton *errores, QCheckBox *diaria)
{
    if (TieneBit(valor, 1))
        todo->setChecked(true);
    if (TieneBit(valor, 2))
        errores->setChecked(true);
    if (TieneBit(valor, 4))
        diaria->setChecked(true);
}

// Inverse of MarcarBits, with the same weights: errors only plus one a day gives 2 + 4 = 6, and
// nothing selected gives 0. A bit added to one of the two functions must be added to the other, or
// it is lost on the next apply.
qint32 SumaBits(const QRadioButton *todo, const QRadioButton *errores, const QCheckBox *diaria)
{
    return (todo->isChecked() ? 1 : 0) + (errores->isChecked() ? 2 : 0) + (diaria->isChecked() ? 4 : 0);
}

// Puts the controls side by side in a widget of their own, which becomes their parent. With
// `estirar` the free width goes to the end of the row and the controls stay to the left; without
// it a text box can take that width.
QWidget *Fila(std::initializer_list<QWidget *> controles, bool estirar = true)
{
    auto *fila = new QWidget;
    auto *disposicion = new QHBoxLayout(fila);
    disposicion->setContentsMargins(0, 0, 0, 0);
    for (QWidget *c : controles)
        disposicion->addWidget(c);
    if (estirar)
        disposicion->addStretch(1);
    return fila;
}

} // namespace

// `sesion` is held by reference and must outlive the dialog. `bd` may be null: the list of
// applications is then not read.
frmOpciones::frmOpciones(
    SesionBqz &sesion, std::shared_ptr<dao::Database> bd, nuvex::AplicacionesIntegradasPtr aplicasInt, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_sesion(sesion)
    , m_bd(std::move(bd))
    , m_aplicasInt(std::move(aplicasInt))
{
    setObjectName(QStringLiteral("frmOpciones"));
    setWindowTitle(QStringLiteral("Configuración"));
    setModal(true);
    // The form's own size (8.25 points), so that its six tabs fit its width.
    QFont fuente = font();
    fuente.setPointSizeF(kPuntosFuente);
    setFont(fuente);
    // The controls must exist before they can be placed or connected, and the connections are in
    // place before the fill. The fill therefore triggers some of them, and CargarOpciones undoes
    // the effect at its end.
    CrearControles();
    Disponer();
    ConectarCambios();

    Text21->setPlainText(TextoClaveCriptografica());
    Text22->setPlainText(Utilidades::TextoPoliticaRetencion());
    // Becomes true when the tracker brings a change to the list of applications; nothing here sets
    // it back afterwards.
    NuevasAplicas = false;
    // Before CargarOpciones, because the server's notification groups are written into the
    // settings, from which the boxes are then filled. In the opposite order the boxes would show
    // the previous addresses.
    CargarConfigServidor();
    CargarOpciones();
}

frmOpciones::~frmOpciones() = default;

// ---------------------------------------------------------------------------
// Controls and layout.

void frmOpciones::CrearControles()
{
    TabStrip1 = new TiraPestanas(QStringLiteral("TabStrip1"),
        {QStringLiteral("Servicio"), QStringLiteral("Opciones de copia"), QStringLiteral("Carpetas de apoyo"),
            QStringLiteral("Privacidad"), QStringLiteral("Notificaciones"), QStringLiteral("Integración Aplicaciones")},
        this);
    // Same order as the tab titles above: TabStrip1_Click shows page n - 1 for tab n. The braces
    // evaluate from left to right, so this is also the order in which the pages are created.
    m_paginas = {CrearPaginaServicio(), CrearPaginaCopia(), CrearPaginaCarpetas(), CrearPaginaPrivacidad(),
        CrearPaginaNotificaciones(), CrearPaginaAplicaciones()};
    // The pages are children of the dialog, not of the tab strip. Joining it after the strip, they
    // are stacked above it.
    for (QWidget *pagina : std::as_const(m_paginas))
        pagina->setParent(this);

    // Created after the pages have joined the dialog, which puts its buttons behind them in the
    // focus chain.
    Picture7 = Nombrado(new QWidget(this), QStringLiteral("Picture7"));
    Command2 = Nombrado(new QPushButton(QStringLiteral("Aceptar")), QStringLiteral("Command2"));
    Command1 = Nombrado(new QPushButton(QStringLiteral("Cancelar")), QStringLiteral("Command1"));
    Command6 = Nombrado(new QPushButton(QStringLiteral("Aplicar")), QStringLiteral("Command6"));
    auto *barra = new QHBoxLayout(Picture7);
    barra->setContentsMargins(0, 4, 0, 6);
    for (QPushButton *boton : {Command2, Command1, Command6}) {
        // Enter in a box applies nothing; Esc is "Cancelar" (reject).
        boton->setAutoDefault(false);
        barra->addWidget(boton);
    }
    Picture7->adjustSize();

    CrearGruposOcultos();

    connect(TabStrip1, &TiraPestanas::Click, this, &frmOpciones::TabStrip1_Click);
    // The dialog closes only when the apply returns true. Otherwise it stays open with everything
    // typed still in the boxes.
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (AplicarOpciones())
            accept();
    });
    connect(Command1, &QPushButton::clicked, this, &QDialog::reject);
    // After a successful apply the fill runs again: it empties the key boxes, takes the cache
    // folder now stored as the new reference and disables "Aplicar". The server is not asked
    // again.
    connect(Command6, &QPushButton::clicked, this, [this] {
        if (AplicarOpciones())
            CargarOpciones();
    });
    // The pages come before the buttons in the focus chain and only the page
    // in front is visible, so Tab from the last control of any page reaches
    // "Aceptar". An explicit order per page cannot express that: each call
    // would move "Aceptar" away from the page before.
}

QWidget *frmOpciones::CrearPaginaServicio()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture1"));
    auto *acceso = new QGroupBox(QStringLiteral("Acceso al servicio e información"));
    auto *rejilla = new QGridLayout(acceso);
    Text6 = CajaSoloLectura(QStringLiteral("Text6"));
    Text15 = CajaSoloLectura(QStringLiteral("Text15"));
    Text16 = CajaSoloLectura(QStringLiteral("Text16"));
    Text18 = CajaSoloLectura(QStringLiteral("Text18"));
    Label21 = Nombrado(new QLabel(QStringLiteral("--/--/-- --:--")), QStringLiteral("Label21"));
    // Keeps whatever text is shown here literal; a QLabel would otherwise try to detect rich text.
    Label21->setTextFormat(Qt::PlainText);
    Command9 = Nombrado(new QPushButton(QStringLiteral("Actualizar ahora")), QStringLiteral("Command9"));
    Command10 = Nombrado(new QPushButton(QStringLiteral("Modificar contraseña")), QStringLiteral("Command10"));
    int fila = 0;
    // Each pair is a caption and its box. The box spans columns 1 and 2, so its right edge lines
    // up with the buttons that use column 2 in the rows below.
    for (const auto &[texto, caja] :
        {std::pair {"Código de usuario:", Text6}, std::pair {"Espacio contratado:", Text15},
            std::pair {"Espacio usado:", Text16}, std::pair {"Fecha de caducidad:", Text18}}) {
        rejilla->addWidget(new QLabel(QString::fromUtf8(texto)), fila, 0);
        rejilla->addWidget(caja, fila++, 1, 1, 2);
    }
    rejilla->addWidget(new QLabel(QStringLiteral("Información actualizada a:")), fila, 0);
    rejilla->addWidget(Label21, fila, 1);
    rejilla->addWidget(Command9, fila++, 2);
    rejilla->addWidget(Command10, fila, 2);
    rejilla->setColumnStretch(1, 1);

    auto *exceso = new QGroupBox(QStringLiteral("Política de exceso de cuota"));
    auto *columna = new QVBoxLayout(exceso);
    Check6 = Nombrado(new CasillaVariasLineas(QStringLiteral(
                          "Autorizo a Salvix a exceder la cuota contratada con el tamaño máximo de exceso de cuota "
                          "siguiente, aceptando las condiciones particulares que ello implica.")),
        QStringLiteral("Check6"));
    Label42 = Nombrado(new QLabel(QStringLiteral("Exceso de cuota autorizado:")), QStringLiteral("Label42"));
    Combo1 = Nombrado(new QComboBox, QStringLiteral("Combo1"));
    Combo1->setMinimumContentsLength(8);
    Text17 = TextoNota(QStringLiteral("Text17"), false);
    Text17->setPlainText(QStringLiteral("Condiciones particulares de uso del Exceso de cuota"));
    columna->addWidget(Check6);
    columna->addWidget(Fila({Label42, Combo1}));
    columna->addWidget(Text17, 1);
    // Starting state, with the excess box unticked. Once the server answers, HabilitarGrupos and
    // HabilitarDependientesExceso decide.
    for (QWidget *w : std::initializer_list<QWidget *> {Label42, Combo1, Text17})
        w->setEnabled(false);

    auto *disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(acceso);
    disposicion->addWidget(exceso, 1);
    return pagina;
}

QWidget *frmOpciones::CrearPaginaCopia()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture3"));
    auto *metodo = new QGroupBox(QStringLiteral("Método de Copia"));
    auto *columna = new QVBoxLayout(metodo);
    // The group's builder only hands over the controls; they are placed here, and the layouts give
    // them their parent. The wanted ones are kept in members for the fill and for Entradas().
    const GruposAjustesCopia::Metodo grupo = GruposAjustesCopia::CrearMetodo(nullptr);
    Option1 = grupo.completo;
    Option2 = grupo.diferencial;
    QLabel *label26 = grupo.cuando;
    QLabel *label1 = grupo.tamano;
    QLabel *label2 = grupo.delCompleto;
    QLabel *label3 = grupo.trasCopias;
    Text13 = grupo.porcentaje;
    Text13->setMaximumWidth(50);
    Text20 = grupo.copias;
    Text20->setMaximumWidth(50);
    // What makes sense only for the differential method, labels included. HabilitarDiferencial
    // switches the whole list, so a new dependent control has to be added here.
    m_diferencial = {label26, label1, label2, label3, Text13, Text20};
    columna->addWidget(Option1);
    columna->addWidget(Option2);
    // The indent shows that these rows depend on the option above them. The two radio buttons stay
    // outside it, directly in the group box.
    auto *sangria = new QWidget;
    auto *sub = new QVBoxLayout(sangria);
    sub->setContentsMargins(20, 0, 0, 0);
    sub->addWidget(label26);
    sub->addWidget(Fila({label1, Text13, label2}));
    sub->addWidget(Fila({label3, Text20}));
    columna->addWidget(sangria);

    auto *mantenimiento = new QGroupBox(QStringLiteral("Mantenimiento de Archivos"));
    auto *columna2 = new QVBoxLayout(mantenimiento);
    const GruposAjustesCopia::Mantenimiento copias = GruposAjustesCopia::CrearMantenimiento(
        nullptr, {"Label22", nullptr, nullptr}, QStringLiteral("copias por cada catálogo de copia"));
    // Kept in a member because its value is loaded and applied; the labels around it are only
    // placed.
    Text19 = copias.copias;
    Text19->setMaximumWidth(50);
    Text22 = TextoNota(QStringLiteral("Text22"), true);
    columna2->addWidget(copias.titulo);
    columna2->addWidget(Fila({copias.maximo, Text19, copias.tras}));
    columna2->addWidget(Text22, 1);

    auto *disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(metodo);
    disposicion->addWidget(mantenimiento, 1);
    return pagina;
}

QWidget *frmOpciones::CrearPaginaCarpetas()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture8"));
    auto *carpetas = new QGroupBox(QStringLiteral("Carpetas de apoyo"));
    auto *columna = new QVBoxLayout(carpetas);
    Text10 = Nombrado(new QLineEdit, QStringLiteral("Text10"));
    Text9 = Nombrado(new QLineEdit, QStringLiteral("Text9"));
    // The numbering is crossed: Command4 browses for Text10, the temporary folder, and Command3
    // for Text9, the cache folder. The connections in ConectarCambios follow the same pairs.
    Command4 = Nombrado(new QPushButton(QStringLiteral("Examinar")), QStringLiteral("Command4"));
    Command3 = Nombrado(new QPushButton(QStringLiteral("Examinar")), QStringLiteral("Command3"));
    Command5 = Nombrado(new QPushButton(QStringLiteral("Purgar la cache de archivos")), QStringLiteral("Command5"));
    columna->addWidget(new QLabel(QStringLiteral("Carpeta para archivos temporales")));
    // No stretch at the end, so the path box takes the width the button leaves free.
    auto *fila1 = Fila({Text10, Command4}, false);
    columna->addWidget(fila1);
    columna->addWidget(new QLabel(QStringLiteral("Carpeta para la cache de archivos")));
    columna->addWidget(Fila({Text9, Command3}, false));
    columna->addSpacing(8);
    columna->addWidget(Fila({Command5}));

    auto *disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(carpetas);
    disposicion->addStretch(1);
    return pagina;
}

QWidget *frmOpciones::CrearPaginaPrivacidad()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture10"));
    auto *algoritmo = new QGroupBox(QStringLiteral("Algoritmo criptográfico"));
    auto *columna = new QVBoxLayout(algoritmo);
    const GruposAjustesCopia::Cifrado cifrado = GruposAjustesCopia::CrearCifrado(
        nullptr, QStringLiteral(" AES / Rijndael de 256 bits"), QStringLiteral(" AES / Rijndael de 128 bits"));
    // These three stand for the texts "AES256", "AES128" and "3DES" of the settings.
    // CargarOpciones and Entradas() translate in each direction and must agree.
    Option4 = cifrado.aes256;
    Option3 = cifrado.aes128;
    Option5 = cifrado.tripleDes;
    for (QRadioButton *o : {Option4, Option3, Option5})
        columna->addWidget(o);

    auto *clave = new QGroupBox(QStringLiteral("Clave criptográfica"));
    auto *rejilla = new QGridLayout(clave);
    // Text8 takes the current key, Text7 the new one and Text4 its repetition. They hold only what
    // is typed: the fill empties them and never puts the stored key there.
    Text8 = Nombrado(new TxtBoxPwd, QStringLiteral("Text8"));
    Text7 = Nombrado(new TxtBoxPwd, QStringLiteral("Text7"));
    Text4 = Nombrado(new TxtBoxPwd, QStringLiteral("Text4"));
    Command8 = Nombrado(new QPushButton(QStringLiteral("Ver clave actual")), QStringLiteral("Command8"));
    rejilla->addWidget(new QLabel(QStringLiteral("Clave actual:")), 0, 0);
    rejilla->addWidget(Text8, 0, 1);
    rejilla->addWidget(Command8, 0, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Clave nueva:")), 1, 0);
    rejilla->addWidget(Text7, 1, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Repita clave nueva:")), 2, 0);
    rejilla->addWidget(Text4, 2, 1);
    rejilla->setColumnStretch(1, 1);
    Text21 = TextoNota(QStringLiteral("Text21"), true);
    rejilla->addWidget(Text21, 3, 0, 1, 3);
    // The note's row takes the spare height, so the key boxes keep together at the top.
    rejilla->setRowStretch(3, 1);

    auto *disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(algoritmo);
    disposicion->addWidget(clave, 1);
    return pagina;
}

QWidget *frmOpciones::CrearPaginaNotificaciones()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture2"));
    auto *disposicion = new QVBoxLayout(pagina);
    // One row of the table per group. The reference fields are bound to the dialog's own pointers,
    // so an assignment through `g` in the loop sets the member itself, even though the table is
    // const.
    struct Grupo
    {
        const char *titulo;
        const char *etiqueta;
        QLabel *&label;
        const char *caja;
        QLineEdit *&text;
        const char *todo;
        QRadioButton *&optionTodo;
        const char *errores;
        QRadioButton *&optionErrores;
        const char *diaria;
        QCheckBox *&check;
    };
    const Grupo grupos[] = {
        {"Grupo de notificación A", "Label11", Label11, "Text11", Text11, "Option6", Option6, "Option7", Option7,
            "Check2", Check2},
        {"Grupo de notificación B", "Label12", Label12, "Text12", Text12, "Option8", Option8, "Option9", Option9,
            "Check3", Check3},
    };
    for (const Grupo &g : grupos) {
        // A group box for each group also separates the radio buttons: they exclude one another
        // only among those with the same parent, so group A and group B are chosen independently.
        auto *marco = new QGroupBox(QString::fromUtf8(g.titulo));
        auto *columna = new QVBoxLayout(marco);
        g.label = Nombrado(
            new QLabel(QStringLiteral("E-mails seperados mediante el carácter ;")), QString::fromLatin1(g.etiqueta));
        g.text = Nombrado(new QLineEdit, QString::fromLatin1(g.caja));
        g.optionTodo = Nombrado(new QRadioButton(QStringLiteral("Notificar todo")), QString::fromLatin1(g.todo));
        g.optionErrores
            = Nombrado(new QRadioButton(QStringLiteral("Notificar sólo errores")), QString::fromLatin1(g.errores));
        g.check = Nombrado(
            new QCheckBox(QStringLiteral("Una sola notificación informativa al día")), QString::fromLatin1(g.diaria));
        for (QWidget *w : std::initializer_list<QWidget *> {g.label, g.text, g.optionTodo, g.optionErrores, g.check})
            columna->addWidget(w);
        disposicion->addWidget(marco);
    }
    disposicion->addStretch(1);
    return pagina;
}

QWidget *frmOpciones::CrearPaginaAplicaciones()
{
    auto *pagina = Nombrado(new QWidget, QStringLiteral("Picture4"));
    auto *disposicion = new QVBoxLayout(pagina);
    disposicion->addWidget(Nombrado(
        new QLabel(QStringLiteral("Aplicaciones de Dalmoria actualmente integradas:")), QStringLiteral("Label13")));
    ListView1 = Nombrado(new QTreeWidget, QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The columns are set up once, here; the rows come later from the table of applications or
    // from the tracker.
    UtilsGUI::ColumnasAplicaciones(ListView1);
    disposicion->addWidget(ListView1, 1);
    Command7
        = Nombrado(new QPushButton(QStringLiteral("Rastrear aplicaciones en este equipo")), QStringLiteral("Command7"));
    disposicion->addWidget(Fila({Command7}));
    return pagina;
}

// The retention controls take part in the fill and in Entradas() like the visible ones, so
// removing them would change what is applied. The three key boxes of Frame1 are emptied by each
// fill and handed over as they are.
void frmOpciones::CrearGruposOcultos()
{
    // Built, never shown, out of the visible area: their values round-trip.
    Frame1 = Nombrado(
        new QGroupBox(QStringLiteral("DESACTIVADO - Clave de paso del Interfaz de Usuario (esta aplicación)"), this),
        QStringLiteral("Frame1"));
    Frame1->setStyleSheet(QStringLiteral("QGroupBox { color: red; }"));
    auto *rejilla = new QGridLayout(Frame1);
    text1 = Nombrado(new TxtBoxPwd, QStringLiteral("text1"));
    Text2 = Nombrado(new TxtBoxPwd, QStringLiteral("Text2"));
    Text3 = Nombrado(new TxtBoxPwd, QStringLiteral("Text3"));
    int fila = 0;
    for (const auto &[texto, caja] : {std::pair {"Clave actual:", text1}, std::pair {"Clave nueva:", Text2},
             std::pair {"Repita clave nueva:", Text3}}) {
        rejilla->addWidget(new QLabel(QString::fromUtf8(texto)), fila, 0);
        rejilla->addWidget(caja, fila++, 1);
    }
    rejilla->addWidget(new QLabel(QStringLiteral("Esta clave es necesaria para acceder al interfaz de usuario y para "
                                                 "continuar con algunas operaciones.")),
        fila, 0, 1, 2);
    Frame1->setGeometry(-4000, -4000, 400, 150);
    // Hidden explicitly, since a child that is not would be shown along with the dialog.
    Frame1->setVisible(false);

    PictureRetencion = Nombrado(new QWidget(this), QStringLiteral("Picture(4)"));
    auto *columna = new QVBoxLayout(PictureRetencion);
    auto *titulo = new QLabel(QStringLiteral("Política de retención (Desactivado)"));
    titulo->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    columna->addWidget(titulo);
    columna->addWidget(new QLabel(QStringLiteral(
        "La política de retención establece qué se debe hacer con los archivos que fueron copiados pero ya no existen "
        "en el sistema o en el grupo de copia")));
    const GruposAjustesCopia::Retencion retencion
        = GruposAjustesCopia::CrearRetencion(nullptr, QStringLiteral("CheckBox1"), QStringLiteral("CheckBox2"));
    // Option11 stands for policy 1, Option10 for policy 2 and Option12, with its count in Text14,
    // for the rest; the numbers of the options do not follow those of the policies.
    Option11 = retencion.desactivar;
    Option12 = retencion.trasCopias;
    Text14 = retencion.copias;
    Option10 = retencion.inmediato;
    CheckBox1 = retencion.borrados;
    CheckBox2 = retencion.quitados;
    columna->addWidget(Option11);
    columna->addWidget(Fila({Option12, Text14}));
    columna->addWidget(Option10);
    columna->addWidget(new QLabel(QStringLiteral(
        "Ámbito de aplicación: Puede ajustar si desea aplicar la política de retención a los archivos a nivel de grupo "
        "de copia, de sistema de archivos o ambos")));
    columna->addWidget(CheckBox1);
    columna->addWidget(CheckBox2);
    PictureRetencion->setGeometry(-4000, -3000, 600, 250);
    PictureRetencion->setVisible(false);
}

void frmOpciones::Disponer()
{
    // The form's width, unless this system's font needs more for the six
    // tabs: a tab strip that scrolls would hide pages from sight.
    const int anchoPestanas = TabStrip1->Barra()->sizeHint().width() + 10 + 4;
    // The fixed size comes first because everything below is measured from the resulting width and
    // height.
    setFixedSize(qMax(Twips::APixelesX(kAnchoTwips), anchoPestanas), Twips::APixelesY(kAltoTwips));
    const int ancho = width();
    const int alto = height();
    const QSize barra = Picture7->sizeHint();
    // Bottom right corner, 10 pixels from the edge. The strip starts at 4 and is 10 shorter than
    // the space above the bar, which leaves 6 pixels between the two.
    Picture7->setGeometry(ancho - 10 - barra.width(), alto - barra.height(), barra.width(), barra.height());
    TabStrip1->setGeometry(5, 4, ancho - 10, alto - barra.height() - 10);

    // Asked for after the strip has its geometry, on which the client area depends.
    const QRect cliente = TabStrip1->AreaCliente();
    const int m = Twips::APixelesX(kMargenMarcosTwips);
    for (QWidget *pagina : std::as_const(m_paginas)) {
        // Two pixels further left and two wider, so the right edge stays where it was.
        pagina->setGeometry(cliente.left() - 2, cliente.top(), cliente.width() + 2, cliente.height());
        if (QLayout *disposicion = pagina->layout())
            disposicion->setContentsMargins(m / 2, m / 2, m / 2, m / 2);
    }
    // Leaves a single page visible; until now none has been chosen.
    TabStrip1_Click();
}

// ---------------------------------------------------------------------------
// Change tracking.

void frmOpciones::ConectarCambios()
{
    // `clicked` comes only from the user, so the setChecked calls of the fill do not count as
    // changes. Check6 and Combo1 are missing from these lists because they also mark the server's
    // part.
    for (QRadioButton *o :
        {Option1, Option2, Option3, Option4, Option5, Option6, Option7, Option8, Option9, Option10, Option11, Option12})
        connect(o, &QRadioButton::clicked, this, &frmOpciones::Modificado);
    for (QCheckBox *c : {Check2, Check3, CheckBox1, CheckBox2})
        connect(c, &QCheckBox::clicked, this, &frmOpciones::Modificado);
    // `textChanged` also fires when code sets the text. That is why "Examinar" counts as a change
    // without further work, and why CargarOpciones has to disable "Aplicar" last.
    for (QLineEdit *t : {Text6, Text9, Text10, Text11, Text12, Text13, Text14, Text19, Text20})
        connect(t, &QLineEdit::textChanged, this, &frmOpciones::Modificado);
    // Typing the new key alone enables "Aplicar" too.
    for (TxtBoxPwd *p : {text1, Text2, Text3, Text4, Text7, Text8})
        connect(p, &TxtBoxPwd::Change, this, &frmOpciones::Modificado);
    connect(Text8, &TxtBoxPwd::KeyPress, this, [this](int &) { Modificado(); });

    connect(Option1, &QRadioButton::clicked, this, [this] { HabilitarDiferencial(false); });
    connect(Option2, &QRadioButton::clicked, this, [this] { HabilitarDiferencial(true); });
    // `toggled` also covers changes made by code, such as the server's answer, while `clicked`
    // marks only what the user did. A click runs both, and enabling the dependents twice gives the
    // same result.
    connect(Check6, &QCheckBox::toggled, this, &frmOpciones::HabilitarDependientesExceso);
    connect(Check6, &QCheckBox::clicked, this, &frmOpciones::Check6_Click);
    // `activated` needs a choice by the user, so filling the list does not mark the excess as
    // changed.
    connect(Combo1, &QComboBox::activated, this, [this] {
        Modificado();
        m_estado.cambiosServidor = true;
    });

    connect(Command9, &QPushButton::clicked, this, &frmOpciones::ActualizarAhora);
    connect(Command10, &QPushButton::clicked, this, &frmOpciones::ModificarContrasena);
    connect(Command8, &QPushButton::clicked, this, &frmOpciones::VerClaveActual);
    connect(Command5, &QPushButton::clicked, this, &frmOpciones::PurgarCache);
    connect(Command4, &QPushButton::clicked, this, [this] { Examinar(Text10); });
    connect(Command3, &QPushButton::clicked, this, [this] { Examinar(Text9); });
    connect(Command7, &QPushButton::clicked, this, &frmOpciones::RastrearAplicaciones);
}

// Only "Aplicar" depends on this. "Aceptar" is always enabled and applies whether or not anything
// was edited.
void frmOpciones::Modificado()
{
    Command6->setEnabled(true);
}

void frmOpciones::Check6_Click()
{
    Modificado();
    // Tells the apply that the quota excess was touched by hand. CargarConfigServidor clears it
    // after reading the server's value.
    m_estado.cambiosServidor = true;
    HabilitarDependientesExceso();
}

void frmOpciones::HabilitarDependientesExceso()
{
    const bool marcado = Check6->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *> {Label42, Combo1, Text17})
        w->setEnabled(marcado);
}

// The two flags are independent, though both depend on the server. With `exceso` true the list and
// the conditions are enabled even if Check6 is unticked, so HabilitarDependientesExceso has to run
// afterwards.
void frmOpciones::HabilitarGrupos(bool notificaciones, bool exceso)
{
    for (QWidget *w : std::initializer_list<QWidget *> {
             Label11, Label12, Text11, Text12, Option6, Option7, Option8, Option9, Check2, Check3})
        w->setEnabled(notificaciones);
    for (QWidget *w : std::initializer_list<QWidget *> {Check6, Label42, Combo1, Text17})
        w->setEnabled(exceso);
}

void frmOpciones::HabilitarDiferencial(bool habilitado)
{
    for (QWidget *w : std::as_const(m_diferencial))
        w->setEnabled(habilitado);
}

void frmOpciones::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // Only the first activation: coming back from the dialog's own windows
    // keeps pending edits marked.
    if (m_activado)
        return;
    m_activado = true;
    Command6->setEnabled(false);
    TabStrip1_Click();
}

void frmOpciones::TabStrip1_Click()
{
    // Tabs count from 1 and m_paginas from 0. A value outside 1 to 6 leaves the page in front as
    // it is.
    const int indice = TabStrip1->Seleccionada();
    if (indice < 1 || indice > m_paginas.size())
        return;
    for (int i = 0; i < m_paginas.size(); ++i)
        m_paginas[i]->setVisible(i == indice - 1);
    m_paginas[indice - 1]->raise();
    // The page is made visible before this check, so a repeated call for the same tab still puts
    // it right but does not take the focus from where the user left it.
    if (indice == m_ultimaPagina)
        return;
    m_ultimaPagina = indice;
    // The focus goes to the first control of the page shown that takes
    // input (a read-only box only shows).
    QWidget *pagina = m_paginas[indice - 1];
    // Walks the focus chain from the page itself. The page's controls follow it there, so the
    // first widget outside the page ends the search; if none accepts input, the focus does not
    // move.
    for (QWidget *w = pagina->nextInFocusChain(); w && w != pagina; w = w->nextInFocusChain()) {
        if (!pagina->isAncestorOf(w))
            break;
        const auto *caja = qobject_cast<const QLineEdit *>(w);
        // isVisibleTo asks about visibility within the page, which also works while the dialog has
        // not been shown yet.
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(pagina)
            && !(caja && caja->isReadOnly())) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// ---------------------------------------------------------------------------
// The fill.

void frmOpciones::CargarOpciones()
{
    const nuvex::ConfiguracionPtr config = m_sesion.objConfig;
    // The keys are emptied even when there are no settings, so nothing typed earlier survives a
    // fill or takes part in the next apply.
    for (TxtBoxPwd *p : {text1, Text2, Text3, Text4, Text7, Text8})
        p->setTexto(QString());
    if (!config) {
        Command6->setEnabled(false);
        return;
    }
    const nuvex::Configuracion &c = *config;

    Text15->setText(c.CuotaTotal());
    Text16->setText(c.CuotaUsada());
    // The date is kept apart from its text: Entradas() hands over the value itself and never has
    // to read back the shortened form shown.
    m_fechaCaducidad = c.FechaCaducidad();
    Text18->setText(RespuestasCuenta::TextoFechaCorta(m_fechaCaducidad));
    m_fechaInformacion = c.FechaInformacion();
    Label21->setText(RespuestasCuenta::TextoFechaCorta(m_fechaInformacion));
    HabilitarDependientesExceso();
    Text6->setText(c.Usuario());

    // Letter case does not matter, so "Incremental" counts too; any other text, an empty one
    // included, selects the full copy.
    const bool diferencial = c.MetodoCopia().toUpper() == QStringLiteral("INCREMENTAL");
    (diferencial ? Option2 : Option1)->setChecked(true);
    HabilitarDiferencial(diferencial);
    Text13->setText(QString::number(c.PorcentajeDiferencial()));
    LlenarCifras(Text20, QString::number(c.CopiasDiferenciales()));
    LlenarCifras(Text19, QString::number(c.MaximoCopias()));
    Text14->setText(QString::number(c.CopiasRetencion()));

    // Any number other than 1 and 2 selects Option12, and Entradas() hands that option over as 3.
    switch (c.PoliticaRetencion()) {
    case 1:
        Option11->setChecked(true);
        break;
    case 2:
        Option10->setChecked(true);
        break;
    default:
        Option12->setChecked(true);
        break;
    }
    if (c.RetencionBorradosSistema())
        CheckBox1->setChecked(true);
    if (c.RetencionQuitadosGrupo())
        CheckBox2->setChecked(true);

    // An unknown name falls to AES of 256 bits, the same default Entradas() uses when neither of
    // the other two is selected.
    if (c.Algoritmo() == QStringLiteral("3DES"))
        Option5->setChecked(true);
    else if (c.Algoritmo() == QStringLiteral("AES128"))
        Option3->setChecked(true);
    else
        Option4->setChecked(true);

    // Reference for the apply, which receives it together with the folder in Text9. It is renewed
    // at every fill and not while the user types.
    m_estado.rutaCacheInicial = c.RutaCache();
    Text9->setText(c.RutaCache());
    Text10->setText(c.RutaTmp());

    // The addresses come from the settings. If the server answered they are its own; if not, they
    // are the ones stored before, shown in disabled boxes.
    Text11->setText(c.EmailGrupoA());
    MarcarBits(c.PropNotiGrupoA(), Option6, Option7, Check2);
    Text12->setText(c.EmailGrupoB());
    MarcarBits(c.PropNotiGrupoB(), Option8, Option9, Check3);

    CargarAplicaciones(false);
    // Has to be last: setting the text boxes has fired textChanged, and with it Modificado.
    Command6->setEnabled(false);
}

// `vaciar` empties the list before reading, and does so even without a database. An error while
// reading is shown and goes no further, so the rest of the dialog remains usable.
void frmOpciones::CargarAplicaciones(bool vaciar)
{
    const std::shared_ptr<dao::Database> &bd = m_bd;
    if (vaciar)
        ListView1->clear();
    if (!bd)
        return;
    try {
        UtilsGUI::CargarListaAplicaciones(ListView1, *bd);
    } catch (const std::exception &error) {
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo leer la lista de aplicaciones integradas:") + kCrLf
                + kCrLf + QString::fromUtf8(error.what()),
            Utilidades::Indicadores::IconoError);
    }
}

// ---------------------------------------------------------------------------
// The server-held settings and the service data.

void frmOpciones::CargarConfigServidor()
{
    if (!m_sesion.objConfig) {
        // No settings to build a client from: nothing the server holds can be shown.
        m_servidorDisponible = false;
        HabilitarGrupos(false, false);
        return;
    }
    const PunteroOcupado ocupado;
    // A client the session already has is reused. Otherwise Config2Com must leave one in objCom,
    // because the lines below use it straight away.
    if (!m_sesion.objCom)
        MainMod::Config2Com(m_sesion);
    // The request's own client, alive until its answer is read.
    const nuvex::ClientePeticionesPtr propio = m_sesion.objCom;
    nuvex::ClientePeticiones &cliente = *propio;
    // The command is set just before each request, since the client is shared with the rest of the
    // session and may hold another one.
    cliente.setComando(QStringLiteral("OCSM"));
    if (!cliente.Ejecutar()) {
        Utilidades::MostrarMensaje(TextoErrorPeticion(cliente, UtilsGUI::TitularErrorDeComunicacion()) + kCrLf + kCrLf
                + QStringLiteral("Este error impide hacer modificaciones en algunos parámetros de configuración de "
                                 "los módulos de servidor."),
            Utilidades::Indicadores::IconoError);
        // Entradas() passes this on as notificacionesDisponibles, so the apply knows that the
        // group boxes do not hold the server's values.
        m_servidorDisponible = false;
        HabilitarGrupos(false, false);
        return;
    }
    m_servidorDisponible = true;
    // First enables everything; the call to HabilitarDependientesExceso below then narrows it down
    // to what Check6 allows.
    HabilitarGrupos(true, true);
    const RespuestasCuenta::ConfigServidor servidor = RespuestasCuenta::LeerConfigServidor(*cliente.Respuesta());
    if (m_sesion.objConfig) {
        nuvex::Configuracion &config = *m_sesion.objConfig;
        config.setEmailGrupoA(servidor.emailGrupoA);
        config.setPropNotiGrupoA(servidor.propNotiGrupoA);
        config.setEmailGrupoB(servidor.emailGrupoB);
        config.setPropNotiGrupoB(servidor.propNotiGrupoB);
    }
    Utilidades::CargarComboGB(Combo1, servidor.exceso, servidor.excesoMaximo);
    // An excess of 0 means not authorised and leaves the box unticked; any positive amount ticks
    // it. Entradas() makes the reverse translation.
    Check6->setChecked(servidor.exceso > 0);
    HabilitarDependientesExceso();
    // From here on only a click on Check6 or a choice in Combo1 sets it, so an untouched excess is
    // not taken for a change.
    m_estado.cambiosServidor = false;
    Text17->setPlainText(servidor.condiciones);
}

void frmOpciones::ActualizarAhora()
{
    if (!m_sesion.objConfig)
        return;
    // Disabled while the request lasts, so a second one cannot be started from the same button. It
    // is enabled again whatever the result.
    Command9->setEnabled(false);
    if (!m_sesion.objCom)
        MainMod::Config2Com(m_sesion);
    // The request's own client: whatever replaces the process's meanwhile,
    // this one lives until its answer is read.
    const nuvex::ClientePeticionesPtr cliente = m_sesion.objCom;
    bool correcto = false;
    {
        const PunteroOcupado ocupado;
        cliente->setComando(QStringLiteral("ODS"));
        correcto = cliente->Ejecutar();
    }
    if (correcto)
        MostrarDatosServicio(*cliente, true);
    else
        MostrarErrorPeticion(*cliente, QStringLiteral("Ha ocurrido un error tratando de conectar con el servidor"));
    Command9->setEnabled(true);
}

// Refreshes the boxes and the two dates, not the settings: those receive the values through
// Entradas() at the next apply. The total quota and the expiry date are optional in the answer,
// and when missing the previous ones stay.
void frmOpciones::MostrarDatosServicio(const nuvex::ClientePeticiones &cliente, bool completo)
{
    if (!cliente.Respuesta())
        return;
    const RespuestasCuenta::DatosServicio datos = RespuestasCuenta::LeerDatosServicio(*cliente.Respuesta(), QLocale());
    if (datos.cuotaTotal)
        Text15->setText(*datos.cuotaTotal);
    // The used space is replaced only by a complete answer; the refresh button asks for one.
    if (completo)
        Text16->setText(datos.cuotaUsada);
    if (datos.caducidad) {
        m_fechaCaducidad = *datos.caducidad;
        Text18->setText(RespuestasCuenta::TextoFechaServicio(m_fechaCaducidad));
    }
    // The moment the answer was read by this program's clock, not a date sent by the server.
    m_fechaInformacion = plataforma::Reloj::Actual()->Ahora();
    Label21->setText(RespuestasCuenta::TextoFechaServicio(m_fechaInformacion));
}

// ---------------------------------------------------------------------------
// The page actions.

void frmOpciones::VerClaveActual()
{
    const nuvex::ConfiguracionPtr config = m_sesion.objConfig;
    if (!config)
        return;
    // A key that is not set is read as empty text instead of dereferencing a null pointer.
    const auto valor = [](const nuvex::ClaveSecretaPtr &clave) { return clave ? clave->Valor() : QString(); };
    const qint16 resultado = UtilsGUI::PedirClave(m_sesion, valor(config->ClaveServicio()),
        QStringLiteral("Es necesario indicar la clave de servicio para continuar con esta operación"), 3, -1, -1,
        QStringLiteral("Salvix"));
    // Only two results lead to a message: a correct key and running out of attempts. Anything
    // else, such as giving up, ends in silence.
    if (resultado == MainMod::ClaveCorrecta) {
        // The committed values, whatever the key boxes hold now.
        Utilidades::MostrarMensaje(QStringLiteral("Clave criptográfica: ") + valor(config->ClaveCifrado()) + kCrLf
                + QStringLiteral("Fecha actualización: ") + config->FechaClave(),
            Utilidades::Indicadores::IconoInformacion);
    } else if (resultado == MainMod::ClaveIntentosAgotados) {
        Utilidades::MostrarMensaje(QStringLiteral("No se puede mostrar información acerca de la clave criptográfica "
                                                  "porque no se pudo verificar la clave de paso de la aplicación"),
            Utilidades::Indicadores::IconoAviso);
    }
}

void frmOpciones::PurgarCache()
{
    const QString pregunta
        = QStringLiteral("Vaciar la cache de archivos implica la pérdida de la información necesaria para realizar "
                         "procesos de copia diferencial. Esto significa que cada uno de los archivos de cada catálogo "
                         "de copia será enviado por completo al servidor de copias en la próxima sesión.")
        + kCrLf + kCrLf + QStringLiteral("¿Desea realizar esta acción de todos modos?");
    // Only an explicit yes goes on; any other way of closing the question leaves the cache
    // untouched.
    if (Utilidades::MostrarMensaje(pregunta, Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoAviso)
        != Utilidades::Respuestas::Si)
        return;
    // A failed purge is reported with the error's own description and the dialog stays open.
    try {
        UtilsGUI::PurgarCache(m_sesion, m_bd);
    } catch (const nuvex::Error &error) {
        Utilidades::MostrarMensaje(error.Descripcion(), Utilidades::Indicadores::IconoError);
    }
}

// An empty result means that no folder was chosen, and the box keeps its path. A new path enables
// "Aplicar" through textChanged.
void frmOpciones::Examinar(QLineEdit *caja)
{
    const QString carpeta = Utilidades::SeleccionarCarpeta(this, QStringLiteral("Selecciona un directorio"));
    if (!carpeta.isEmpty())
        caja->setText(carpeta);
}

// Opens the tracker and brings its result into the list. Both routes can apply to one visit:
// reading the table again and adding the rows the tracker returns.
void frmOpciones::RastrearAplicaciones()
{
    frmRastrearAplicas rastreador(m_sesion, nullptr, m_bd, m_aplicasInt);
    Dialogos::Mostrar(rastreador);
    // Applications the tracker removed or registered without a catalogue are
    // only seen by reading the table again.
    if (rastreador.Recargar()) {
        // Before the rows below are added, because it empties the list and would take them away.
        CargarAplicaciones(true);
        NuevasAplicas = true;
    }
    // Read while the tracker still exists as a local object. A null list means there are no rows
    // to add, and null entries within it are skipped.
    const ListaAplicacionesPtr lista = rastreador.ListaAplicas();
    if (!lista)
        return;
    for (const nuvex::AplicacionIntegradaPtr &aplicacion : std::as_const(*lista)) {
        if (aplicacion) {
            UtilsGUI::AgregarFilaAplicacion(ListView1, *aplicacion);
            NuevasAplicas = true;
        }
    }
}

// The window works on the session itself; nothing is read back here, and the pending edits of this
// dialog are left alone.
void frmOpciones::ModificarContrasena()
{
    frmCambiarClaveServicio cambio(m_sesion, this);
    Dialogos::Mostrar(cambio);
}

// ---------------------------------------------------------------------------
// The apply.

AplicacionOpciones::Entradas frmOpciones::Entradas() const
{
    AplicacionOpciones::Entradas e;
    e.cuotaTotal = Text15->text();
    e.cuotaUsada = Text16->text();
    // The dates kept by the last fill or refresh, not the text in the boxes.
    e.fechaCaducidad = m_fechaCaducidad;
    e.fechaInformacion = m_fechaInformacion;
    e.usuario = Text6->text();
    e.clavePasoActual = text1->Texto();
    e.clavePasoNueva = Text2->Texto();
    e.clavePasoRepetida = Text3->Texto();
    e.diferencial = Option2->isChecked();
    e.porcentajeDiferencial = Text13->text();
    e.copiasDiferenciales = Text20->text();
    e.maximoCopias = Text19->text();
    // Reverse of the switch in CargarOpciones: Option11 is 1, Option10 is 2 and anything else is
    // 3.
    e.politicaRetencion = Option11->isChecked() ? 1 : Option10->isChecked() ? 2 : 3;
    // A partially ticked box would count as ticked; only a clear one is false.
    e.retencionBorradosSistema = CheckBox1->checkState() != Qt::Unchecked;
    e.retencionQuitadosGrupo = CheckBox2->checkState() != Qt::Unchecked;
    e.copiasRetencion = Text14->text();
    e.algoritmo = Option3->isChecked() ? QStringLiteral("AES128")
        : Option5->isChecked()         ? QStringLiteral("3DES")
                                       : QStringLiteral("AES256");
    // As typed: all three are empty when the user did not touch the keys.
    e.claveActual = Text8->Texto();
    e.claveNueva = Text7->Texto();
    e.claveRepetida = Text4->Texto();
    e.rutaCache = Text9->text();
    e.rutaTmp = Text10->text();
    e.notificacionesDisponibles = m_servidorDisponible;
    e.emailGrupoA = Text11->text();
    e.propNotiGrupoA = SumaBits(Option6, Option7, Check2);
    e.emailGrupoB = Text12->text();
    e.propNotiGrupoB = SumaBits(Option8, Option9, Check3);
    // The tick rules: without it "0" is sent whatever amount the list shows. With it, only the
    // number read from the chosen text is sent, without the rest of that text.
    e.excesoCuota = Check6->isChecked()
        ? QString::number(NumeroTexto::EnteroInicial<qint64>(Combo1->currentText().trimmed()))
        : QStringLiteral("0");
    return e;
}

// The controls are read afresh at each attempt, so a correction after a failed apply is taken into
// account. The result decides whether "Aceptar" closes and whether "Aplicar" fills the boxes
// again.
bool frmOpciones::AplicarOpciones()
{
    return AplicacionOpciones::Aplicar(m_sesion, Entradas(), m_estado, m_bd);
}

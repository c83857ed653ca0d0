/*
 * Runs the initial configuration wizard on a stack of seven pages. The chosen role and m_paso go
 * to PasosAsistente, which decides the next page, the titles and the enabled buttons, and
 * MostrarPaso applies the outcome to the window. Validar puts the account data in a configuration
 * that Finalizar later hands to FinalizarAsistente together with the values of the controls.
 * Descargar is the common way out and records the result the caller reads. While a long operation
 * runs, m_ocupado makes the handlers ignore events that arrive in the meantime.
 */
#include "client/setup/frmMiPrimeraVez.h"

#include "client/core/InicioSesion.h"
#include "client/core/MainMod.h"
#include "client/core/Puntero.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilidadesRutaComun.h"
#include "client/core/UtilsGUIManual.h"
#include "client/core/ValidadorCentral.h"
#include "client/setup/FinalizarAsistente.h"
#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "common/Validacion.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

namespace I = Utilidades::Indicadores;

// The label is created without an object name; callers that need one wrap the result in Con.
// Wrapping is off unless asked for, so long paragraphs have to pass true.
QLabel *Etiqueta(const QString &texto, QWidget *padre, bool ajustar = false)
{
    ControlesBasicos::FormaEtiqueta forma;
    forma.ajustarLineas = ajustar;
    return ControlesBasicos::Etiqueta(padre, QString(), texto, forma);
}

QLabel *Encabezado(const QString &texto, QWidget *padre)
{
    QLabel *etiqueta = Etiqueta(texto, padre);
    QFont fuente = etiqueta->font();
    fuente.setBold(true);
    etiqueta->setFont(fuente);
    return etiqueta;
}

// Names a control and returns the same pointer with its own type, so creation, naming and
// assignment to a member fit in one expression.
template <typename T> T *Con(T *control, const char *nombre)
{
    control->setObjectName(QString::fromLatin1(nombre));
    return control;
}

// Enter belongs to the boxes; no button is pressed by it.
QPushButton *Boton(const QString &texto, const char *nombre, QWidget *padre)
{
    return ControlesBasicos::Boton(padre, QString::fromLatin1(nombre), texto);
}

QLineEdit *SoloLectura(const char *nombre, QWidget *padre)
{
    auto *caja = Con(new QLineEdit(padre), nombre);
    caja->setReadOnly(true);
    return caja;
}

void Avisar(const QString &texto)
{
    Utilidades::MostrarMensaje(texto, I::IconoAviso | I::Aceptar);
}

// "exceso_cuota" and "exceso_cuota_max": a whole number, else 0.
int Entero(const QString &texto)
{
    // The whole text must be a number: " 12 " gives 12, while "12.5", "12 GB" and an empty text
    // give 0. Validar thus treats a missing excess like an excess of zero.
    bool ok = false;
    const int valor = texto.trimmed().toInt(&ok);
    return ok ? valor : 0;
}

const QString TextoRutaComunNoValida = QStringLiteral(
    "La ruta indicada no es correcta. \r\n\r\nSi desconoce esta información, puede obtenerla desde un puesto "
    "operativo accediendo al diálogo de configuración.");

} // namespace

// Builds the whole window and shows the role page. m_contrato is constructed from
// m_carpetaProgramas, and members are initialised in the order of their declaration rather than of
// this list, so the folder must stay declared first. The pages are created before the header and
// the buttons, although their handlers use m_siguiente and m_lblApartado: no option with such a
// handler may be switched on until those exist.
frmMiPrimeraVez::frmMiPrimeraVez(SesionBqz &sesion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_sesion(sesion)
    , m_carpetaProgramas(MainMod::CarpetaProgramas())
    , m_contrato(m_carpetaProgramas)
{
    setObjectName(QStringLiteral("frmMiPrimeraVez"));
    setWindowTitle(QStringLiteral("Salvix - Asistente de configuración inicial"));
    setModal(true);
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);

    m_paginas = Con(new QStackedWidget(this), "pictApartado");
    // Indexed by page number, not by the order of the walk.
    m_paginas->addWidget(CrearPaginaRol());
    m_paginas->addWidget(CrearPaginaCuenta());
    m_paginas->addWidget(CrearPaginaCarpeta());
    m_paginas->addWidget(CrearPaginaClave());
    m_paginas->addWidget(CrearPaginaNotificaciones());
    m_paginas->addWidget(CrearPaginaFinal());
    m_paginas->addWidget(CrearPaginaContrato());
    // The position in the stack becomes part of the name, from pictApartado0 for the role page to
    // pictApartado6 for the licence. MostrarPaso passes m_paso as this same index, so the order of
    // the addWidget calls above and the PasosAsistente page constants must change together.
    for (int i = 0; i < m_paginas->count(); ++i)
        m_paginas->widget(i)->setObjectName(QStringLiteral("pictApartado%1").arg(i));

    auto *columna = new QVBoxLayout(this);
    columna->setContentsMargins(0, 0, 0, 0);
    columna->setSpacing(0);
    columna->addWidget(CrearCabecera());
    columna->addWidget(m_paginas, 1);
    columna->addWidget(CrearBotones());

    // The size is given in twips, 1440 to the inch. At 96 dots per inch a pixel is 15 twips, so
    // 10365 by 7200 comes to 691 by 480 pixels.
    setFixedSize(Twips::APixelesX(10365), Twips::APixelesY(7200));
    // The built-in licence text is put in place first, so the page has something to read even when
    // CargarContrato gets nothing from its download.
    m_text10->setPlainText(ContratoAsistente::TextoIncorporado());
    m_text3->setText(m_carpetaProgramas);
    // On this system the compatibility note appears and Triple DES is preselected. Checking
    // Option5 releases the AES option checked by CrearPaginaClave, because radio buttons with the
    // same parent exclude one another.
    if (Utilidades::VersionSistema() == QLatin1String("W2K")) {
        m_label40->show();
        m_option5->setChecked(true);
    }
    Centrar();
    // The step must be set before MostrarPaso, which derives page, titles, buttons and focus from
    // it. No role is chosen yet, so Rol gives Ninguno here.
    m_paso = PasosAsistente::PaginaRol;
    MostrarPaso();
}

frmMiPrimeraVez::~frmMiPrimeraVez() = default;

void frmMiPrimeraVez::Centrar()
{
    // The window's own screen is preferred and the primary one is the fallback; with neither, the
    // position is left to the window system.
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!pantalla)
        return;
    const QRect area = pantalla->availableGeometry();
    // height() leaves out the window frame, so the title bar is added to centre what the user
    // sees. With an available height of 1040, a window of 480 and a bar of 30, the top lands at
    // (1040 - 510) / 2 = 265.
    const int alto = height() + style()->pixelMetric(QStyle::PM_TitleBarHeight);
    move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - alto) / 2);
}

QWidget *frmMiPrimeraVez::CrearCabecera()
{
    auto *cabecera = Con(new QFrame(this), "Picture2");
    cabecera->setAutoFillBackground(true);
    QPalette paleta = cabecera->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    paleta.setColor(QPalette::WindowText, Qt::black);
    cabecera->setPalette(paleta);
    m_lblApartado = Con(Encabezado(QString(), cabecera), "lblApartado");
    m_lblExplicaciones = Con(Etiqueta(QString(), cabecera, true), "lblExplicaciones");
    auto *icono = new QLabel(cabecera);
    icono->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    auto *linea = new QFrame(cabecera);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Plain);
    linea->setStyleSheet(QStringLiteral("color: #808080;"));

    auto *rejilla = new QGridLayout(cabecera);
    rejilla->setContentsMargins(16, 10, 16, 0);
    rejilla->addWidget(m_lblApartado, 0, 0);
    rejilla->addWidget(m_lblExplicaciones, 1, 0);
    rejilla->addWidget(icono, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    rejilla->setColumnStretch(0, 1);
    rejilla->addWidget(linea, 2, 0, 1, 2);
    rejilla->setRowMinimumHeight(1, 30);
    return cabecera;
}

QWidget *frmMiPrimeraVez::CrearBotones()
{
    // The help button and the four walking buttons share this container, so Ocupado can lock them
    // all with one call. That leaves the individual enabled states set by MostrarPaso untouched,
    // and they apply again once the container is enabled.
    m_zonaBotones = Con(new QWidget(this), "pictZonaBotones");
    auto *lineaGris = new QFrame(m_zonaBotones);
    lineaGris->setFrameShape(QFrame::HLine);
    lineaGris->setFrameShadow(QFrame::Sunken);
    m_ayuda = Boton(QStringLiteral("Ayuda"), "Command7", m_zonaBotones);
    auto *grupo = Con(new QWidget(m_zonaBotones), "PictBotones");
    m_anterior = Boton(QStringLiteral("< &Anterior"), "Command2", grupo);
    m_siguiente = Boton(QStringLiteral("&Siguiente >"), "Command1", grupo);
    m_finalizar = Boton(QStringLiteral("&Finalizar"), "Command4", grupo);
    m_cancelar = Boton(QStringLiteral("&Cancelar"), "Command3", grupo);
    auto *fila = new QHBoxLayout(grupo);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->addWidget(m_anterior);
    fila->addWidget(m_siguiente);
    fila->addSpacing(8);
    fila->addWidget(m_finalizar);
    fila->addWidget(m_cancelar);

    auto *rejilla = new QGridLayout(m_zonaBotones);
    rejilla->setContentsMargins(12, 0, 12, 10);
    rejilla->setHorizontalSpacing(12);
    rejilla->addWidget(lineaGris, 0, 0, 1, 3);
    rejilla->addWidget(m_ayuda, 1, 0, Qt::AlignLeft);
    rejilla->setColumnStretch(1, 1);
    rejilla->addWidget(grupo, 1, 2);

    connect(m_ayuda, &QPushButton::clicked, this,
        [this] { UtilsGUI::AbrirManual(m_sesion, QStringLiteral("asistente_inicial")); });
    connect(m_anterior, &QPushButton::clicked, this, &frmMiPrimeraVez::Anterior);
    connect(m_siguiente, &QPushButton::clicked, this, &frmMiPrimeraVez::Siguiente);
    connect(m_finalizar, &QPushButton::clicked, this, &frmMiPrimeraVez::Finalizar);
    // Cancel goes through Descargar, like the window's close button, so both ask for confirmation
    // before the wizard is left.
    connect(m_cancelar, &QPushButton::clicked, this, &frmMiPrimeraVez::Descargar);
    return m_zonaBotones;
}

QWidget *frmMiPrimeraVez::CrearPaginaRol()
{
    auto *pagina = new QWidget(this);
    m_option1
        = Con(new QRadioButton(QStringLiteral("Instalación inicial. Primer puesto de trabajo."), pagina), "Option1");
    m_option2 = Con(new QRadioButton(QStringLiteral("Agregar puesto de trabajo"), pagina), "Option2");
    m_text1 = Con(new QLineEdit(pagina), "Text1");
    m_command5 = Boton(QStringLiteral("Examinar"), "Command5", pagina);
    m_text1->hide();
    m_command5->hide();
    // eventFilter watches this box for the loss of focus, which is when a typed path gets checked.
    m_text1->installEventFilter(this);

    auto *rejilla = new QGridLayout(pagina);
    rejilla->setContentsMargins(40, 24, 40, 12);
    rejilla->addWidget(m_option1, 0, 0, 1, 2);
    rejilla->addWidget(m_option2, 1, 0, 1, 2);
    rejilla->addWidget(m_text1, 2, 0);
    rejilla->addWidget(m_command5, 2, 1);
    // A hidden widget takes no room in a Qt layout. Reserving the height of the box keeps the
    // row's space while the path controls are hidden.
    rejilla->setRowMinimumHeight(2, m_text1->sizeHint().height());
    rejilla->setRowStretch(3, 1);
    rejilla->setColumnMinimumWidth(0, 1);

    // toggled fires for the button switched on and also for the one switched off. Reacting just to
    // the switch-on keeps the two handlers from undoing each other's work.
    connect(m_option1, &QRadioButton::toggled, this, [this](bool si) {
        if (si)
            ElegirPrimero();
    });
    connect(m_option2, &QRadioButton::toggled, this, [this](bool si) {
        if (si)
            ElegirAgregado();
    });
    connect(m_command5, &QPushButton::clicked, this, &frmMiPrimeraVez::ExaminarRutaComun);
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaContrato()
{
    auto *pagina = new QWidget(this);
    m_text10 = Con(new QPlainTextEdit(pagina), "Text10");
    m_text10->setReadOnly(true);
    m_text10->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_check5 = Con(new QCheckBox(QStringLiteral("He leído completamente el contrato de licencia y estoy de acuerdo "
                                                "con sus términos"),
                       pagina),
        "Check5");
    auto *columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(24, 10, 24, 8);
    columna->addWidget(Encabezado(QStringLiteral("Contrato de licencia"), pagina));
    columna->addWidget(m_text10, 1);
    columna->addWidget(m_check5);
    // The tick drives the next button directly while the page is on view; MostrarPaso reads the
    // same tick again when the page is reached from another one. The button is looked up when the
    // signal fires, so it may be created after this page.
    connect(m_check5, &QCheckBox::toggled, this, [this](bool si) { m_siguiente->setEnabled(si); });
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaCuenta()
{
    auto *pagina = new QWidget(this);
    m_text6 = Con(new QLineEdit(pagina), "Text6");
    m_text5 = Con(new TxtBoxPwd(pagina), "Text5");
    m_command6 = Boton(QStringLiteral("Validar"), "Command6", pagina);
    m_text15 = SoloLectura("Text15", pagina);
    m_text14 = SoloLectura("Text14", pagina);
    m_check6 = Con(new QCheckBox(pagina), "Check6");
    m_check6->setAccessibleName(QStringLiteral(
        "Autorizo a Salvix a exceder la cuota contratada con el tamaño máximo de exceso de cuota siguiente, "
        "aceptando las condiciones particulares que ello implica."));
    // A check box does not wrap its text: the caption is a label beside it
    // that ticks the box when clicked.
    m_textoCheck6 = Con(Etiqueta(m_check6->accessibleName(), pagina, true), "Check6Texto");
    // A label has no click signal, so eventFilter catches the mouse release on it.
    m_textoCheck6->installEventFilter(this);
    m_label42 = Con(Etiqueta(QStringLiteral("Exceso de cuota autorizado:"), pagina), "Label42");
    m_combo1 = Con(new QComboBox(pagina), "Combo1");
    m_combo1->setMinimumContentsLength(8);
    m_text12 = Con(new QPlainTextEdit(pagina), "Text12");
    m_text12->setReadOnly(true);
    m_text12->setPlainText(QStringLiteral("Condiciones particulares de uso del Exceso de cuota"));
    QFont pequena = m_text12->font();
    pequena.setPointSizeF(7);
    m_text12->setFont(pequena);
    // The quota excess controls stay disabled until Validar has received the account's data, since
    // the excess and its maximum come from that answer.
    for (QWidget *w : std::initializer_list<QWidget *> {m_check6, m_textoCheck6, m_label42, m_combo1, m_text12})
        w->setEnabled(false);
    QLabel *nota = Etiqueta(QStringLiteral("Si no dispone de su código de usuario y su contraseña, solicítelos a su "
                                           "distribuidor de Salvix o al servicio técnico de Dalmoria."),
        pagina, true);
    nota->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto *rejilla = new QGridLayout(pagina);
    rejilla->setContentsMargins(24, 10, 24, 8);
    rejilla->setVerticalSpacing(5);
    rejilla->addWidget(
        Encabezado(QStringLiteral("Código y contraseña de acceso al servicio de Copia Online"), pagina), 0, 0, 1, 4);
    rejilla->addWidget(Etiqueta(QStringLiteral("Código de usuario:"), pagina), 1, 0);
    rejilla->addWidget(m_text6, 1, 1);
    rejilla->addWidget(Etiqueta(QStringLiteral("Espacio contratado:"), pagina), 1, 2);
    rejilla->addWidget(m_text15, 1, 3);
    rejilla->addWidget(Etiqueta(QStringLiteral("Contraseña:"), pagina), 2, 0);
    rejilla->addWidget(m_text5, 2, 1);
    rejilla->addWidget(Etiqueta(QStringLiteral("Fecha de caducidad:"), pagina), 2, 2);
    rejilla->addWidget(m_text14, 2, 3);
    rejilla->addWidget(m_command6, 3, 1, Qt::AlignLeft);
    rejilla->addWidget(Encabezado(QStringLiteral("Política de exceso de cuota"), pagina), 4, 0, 1, 4);
    auto *filaCheck = new QHBoxLayout;
    filaCheck->addWidget(m_check6, 0, Qt::AlignTop);
    filaCheck->addWidget(m_textoCheck6, 1);
    rejilla->addLayout(filaCheck, 5, 0, 1, 4);
    auto *filaExceso = new QHBoxLayout;
    filaExceso->addWidget(m_label42);
    filaExceso->addWidget(m_combo1);
    filaExceso->addStretch(1);
    rejilla->addLayout(filaExceso, 6, 0, 1, 4);
    rejilla->addWidget(m_text12, 7, 0, 1, 4);
    rejilla->addWidget(nota, 8, 0, 1, 4);
    rejilla->setRowStretch(7, 1);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);

    connect(m_command6, &QPushButton::clicked, this, &frmMiPrimeraVez::Validar);
    connect(m_text6, &QLineEdit::returnPressed, this, &frmMiPrimeraVez::Validar);
    // The password box reports key codes through its own signal; 13 is the carriage return, so
    // Enter here validates just as it does in the user box.
    connect(m_text5, &TxtBoxPwd::KeyPress, this, [this](int &codigo) {
        if (codigo == 13)
            Validar();
    });
    // The amount and its conditions can be used just while the excess is authorised. The handler
    // runs on a change of the tick, so Validar has to set these states itself when the tick stays
    // as it was.
    connect(m_check6, &QCheckBox::toggled, this, [this](bool si) {
        m_label42->setEnabled(si);
        m_combo1->setEnabled(si);
        m_text12->setEnabled(si);
    });
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaCarpeta()
{
    auto *pagina = new QWidget(this);
    m_text3 = Con(new QLineEdit(pagina), "Text3");
    auto *examinar = Boton(QStringLiteral("Examinar"), "Command9", pagina);
    QLabel *aviso = Etiqueta(QStringLiteral("Si usted desea configurar un entorno multipuesto, asegúrese de que la "
                                            "ubicación indicada sea una ruta de red. Si no es así, el sistema "
                                            "interpretará que se está configurando un puesto Stand-Alone y no será "
                                            "posible agregar nuevos puestos de trabajo."),
        pagina, true);
    QFont negrita = aviso->font();
    negrita.setBold(true);
    aviso->setFont(negrita);
    aviso->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto *rejilla = new QGridLayout(pagina);
    rejilla->setContentsMargins(24, 10, 24, 8);
    rejilla->addWidget(Encabezado(QStringLiteral("Carpeta de datos"), pagina), 0, 0, 1, 2);
    rejilla->addWidget(Etiqueta(QStringLiteral("Ubicación de la carpeta de datos"), pagina), 1, 0, 1, 2);
    rejilla->addWidget(m_text3, 2, 0);
    rejilla->addWidget(examinar, 2, 1);
    rejilla->addWidget(Etiqueta(QStringLiteral("En esta carpeta se guardan la configuración, la base de datos, los "
                                               "catálogos y los archivos temporales de Salvix. Todos los puestos de "
                                               "trabajo de la instalación la comparten."),
                           pagina, true),
        3, 0, 1, 2);
    rejilla->addWidget(aviso, 4, 0, 1, 2);
    rejilla->setRowStretch(5, 1);

    connect(examinar, &QPushButton::clicked, this, [this] {
        m_text3->setText(
            Utilidades::SeleccionarCarpeta(this, QStringLiteral("Selecciona la ruta común de la aplicación")));
    });
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaClave()
{
    auto *pagina = new QWidget(this);
    m_text7 = Con(new TxtBoxPwd(pagina), "Text7");
    m_text8 = Con(new TxtBoxPwd(pagina), "Text8");
    m_option4 = Con(new QRadioButton(QStringLiteral(" AES / Rijndael de 256 bits"), pagina), "Option4");
    m_option3 = Con(new QRadioButton(QStringLiteral(" AES / Rijndael de 128 bits"), pagina), "Option3");
    m_option5 = Con(new QRadioButton(QStringLiteral("Triple DES"), pagina), "Option5");
    // AES of 256 bits is the default choice, and Finalizar also falls back to it when neither of
    // the other two options is checked.
    m_option4->setChecked(true);
    m_label40 = Con(Etiqueta(QStringLiteral("Si se va a utilizar un sistema Windows 2000 para hacer las copias de "
                                            "seguridad, el algoritmo escogido debe ser el Triple DES, puesto que AES "
                                            "no es compatible con este sistema operativo (se recomienda Windows XP o "
                                            "posterior para trabajar con Salvix)"),
                        pagina, true),
        "Label40");
    m_label40->hide();

    auto *rejilla = new QGridLayout(pagina);
    rejilla->setContentsMargins(24, 10, 24, 8);
    rejilla->addWidget(Encabezado(QStringLiteral("Clave criptográfica"), pagina), 0, 0, 1, 3);
    rejilla->addWidget(Etiqueta(QStringLiteral("Clave:"), pagina), 1, 0);
    rejilla->addWidget(m_text7, 1, 1);
    rejilla->addWidget(Etiqueta(QStringLiteral("Reescriba la clave:"), pagina), 2, 0);
    rejilla->addWidget(m_text8, 2, 1);
    rejilla->setRowMinimumHeight(3, 12);
    rejilla->addWidget(Encabezado(QStringLiteral("Algoritmo criptográfico"), pagina), 4, 0, 1, 3);
    rejilla->addWidget(m_option4, 5, 0, 1, 3);
    rejilla->addWidget(m_option3, 6, 0, 1, 3);
    rejilla->addWidget(m_option5, 7, 0, 1, 3);
    rejilla->addWidget(m_label40, 8, 0, 1, 3);
    rejilla->setColumnStretch(2, 1);
    rejilla->setColumnMinimumWidth(1, 200);
    rejilla->setRowStretch(9, 1);
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaNotificaciones()
{
    auto *pagina = new QWidget(this);
    // Builds one notification group and stores its controls in the members passed by reference, so
    // both groups share one layout. The radio buttons are children of their own group box, which
    // keeps the choice in group A independent of the one in group B.
    auto grupo = [pagina](const QString &titulo, const char *caja, const char *todo, const char *errores,
                     const char *diaria, QLineEdit *&texto, QRadioButton *&opcionTodo, QRadioButton *&opcionErrores,
                     QCheckBox *&unaAlDia) {
        auto *marco = new QGroupBox(titulo, pagina);
        texto = Con(new QLineEdit(marco), caja);
        opcionTodo = Con(new QRadioButton(QStringLiteral("Notificar todo"), marco), todo);
        opcionErrores = Con(new QRadioButton(QStringLiteral("Notificar sólo errores"), marco), errores);
        unaAlDia = Con(new QCheckBox(QStringLiteral("Una sola notificación informativa al día"), marco), diaria);
        opcionTodo->setChecked(true);
        auto *rejilla = new QGridLayout(marco);
        rejilla->addWidget(texto, 0, 0, 1, 3);
        rejilla->addWidget(Etiqueta(QStringLiteral("E-mails seperados mediante el carácter ;"), marco), 1, 0, 1, 3);
        rejilla->addWidget(opcionTodo, 2, 0);
        rejilla->addWidget(opcionErrores, 2, 1);
        rejilla->addWidget(unaAlDia, 2, 2);
        return marco;
    };
    auto *columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(24, 10, 24, 8);
    columna->addWidget(Encabezado(QStringLiteral("Notificaciones por e-mail"), pagina));
    columna->addWidget(grupo(QStringLiteral("Grupo de notificación A"), "Text11", "Option6", "Option7", "Check2",
        m_text11, m_option6, m_option7, m_check2));
    // The numbering runs the other way in this group: Option9 is "everything" and Option8 "errors
    // only", whereas group A has Option6 and Option7 in that order. Finalizar passes them in the
    // same sense, so the two places must agree.
    columna->addWidget(grupo(QStringLiteral("Grupo de notificación B"), "Text9", "Option9", "Option8", "Check1",
        m_text9, m_option9, m_option8, m_check1));
    columna->addStretch(1);
    return pagina;
}

QWidget *frmMiPrimeraVez::CrearPaginaFinal()
{
    auto *pagina = new QWidget(this);
    m_check3 = Con(new QCheckBox(QStringLiteral("Iniciar Salvix tras finalizar este asistente"), pagina), "Check3");
    m_check3->setChecked(true);
    m_picture1 = Con(new QFrame(pagina), "Picture1");
    m_picture1->setFrameShape(QFrame::Box);
    m_picture1->setAutoFillBackground(true);
    QPalette amarillo = m_picture1->palette();
    amarillo.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
    amarillo.setColor(QPalette::WindowText, Qt::black);
    m_picture1->setPalette(amarillo);
    m_check4
        = Con(new QCheckBox(QStringLiteral("Ejecutar el programador de tareas en este equipo"), m_picture1), "Check4");
    m_check4->setChecked(true);
    auto *marco = new QVBoxLayout(m_picture1);
    marco->addWidget(Encabezado(QStringLiteral("Acerca de las copias programadas"), m_picture1));
    marco->addWidget(Etiqueta(QStringLiteral("Las copias programadas las ejecuta el programador de tareas, un "
                                             "servicio del sistema que funciona aunque nadie haya iniciado sesión. "
                                             "Basta con que un solo equipo de la instalación lo ejecute; ese equipo "
                                             "debe estar encendido a las horas programadas."),
        m_picture1, true));
    marco->addWidget(m_check4);

    auto *columna = new QVBoxLayout(pagina);
    columna->setContentsMargins(24, 10, 24, 8);
    columna->addWidget(Encabezado(QStringLiteral("Final del Asistente"), pagina));
    columna->addWidget(Etiqueta(QStringLiteral("El asistente ya tiene todos los datos necesarios. Pulse "
                                               "\"Finalizar\" para configurar este puesto de trabajo con ellos."),
        pagina, true));
    columna->addWidget(m_check3);
    columna->addSpacing(12);
    columna->addWidget(m_picture1);
    columna->addStretch(1);
    return pagina;
}

// Creates the configuration on first use and returns the same object from then on. Validar fills
// it and Finalizar hands it on; when no validation has taken place, Finalizar gets a freshly built
// one.
nuvex::ConfiguracionPtr frmMiPrimeraVez::ConfigAsistente()
{
    if (!m_config)
        m_config = std::make_shared<nuvex::Configuracion>();
    return m_config;
}

// The role is read from the radio buttons at each call and not stored, so going back and changing
// the option alters the walk at once. Ninguno is the state before any choice.
PasosAsistente::Rol frmMiPrimeraVez::Rol() const
{
    if (m_option1->isChecked())
        return PasosAsistente::Rol::Primero;
    if (m_option2->isChecked())
        return PasosAsistente::Rol::Agregado;
    return PasosAsistente::Rol::Ninguno;
}

// Brings the window into line with m_paso and the current role. Siguiente and Anterior change
// m_paso and then call this, as the constructor does; changing the step without the call would
// leave page, titles and buttons out of date.
void frmMiPrimeraVez::MostrarPaso()
{
    const PasosAsistente::Rol rol = Rol();
    PasosAsistente::Condiciones condiciones;
    // The common path is tested just where its answer matters, on the role page of an added
    // workstation; elsewhere the condition keeps its default value.
    if (m_paso == PasosAsistente::PaginaRol && rol == PasosAsistente::Rol::Agregado)
        condiciones.rutaComunValida = Utilidades::EsRutaComunValida(m_text1->text(), true);
    condiciones.contratoAceptado = m_check5->isChecked();
    // A filled quota box stands for a validated account: Validar writes it on success and
    // FalloValidacion clears it. Nothing else may write to this box without changing what the next
    // button means.
    condiciones.cuentaValidada = !m_text15->text().trimmed().isEmpty();
    const PasosAsistente::Botones botones = PasosAsistente::BotonesDe(rol, m_paso, condiciones);
    m_finalizar->setEnabled(botones.finalizar);
    m_anterior->setEnabled(botones.anterior);
    m_siguiente->setEnabled(botones.siguiente);
    m_lblApartado->setText(PasosAsistente::Titulo(rol, m_paso));
    m_lblExplicaciones->setText(PasosAsistente::Explicacion(m_paso));

    // An added workstation looks in the common folder's master.ini for the machine that runs the
    // scheduler. With no name there, the panel is offered with its box ticked; with one, the panel
    // is hidden and the box unticked, so that Finalizar sends programador as false.
    if (m_paso == PasosAsistente::PaginaFinal && rol == PasosAsistente::Rol::Agregado) {
        const QString equipo = Utilidades::LeerIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"),
            Utilidades::AgregarSeparador(m_text1->text(), QLatin1Char('/')) + QStringLiteral("master.ini"));
        const bool libre = equipo.trimmed().isEmpty();
        m_picture1->setVisible(libre);
        m_check4->setChecked(libre);
    } else if (m_paso == PasosAsistente::PaginaFinal) {
        // The first workstation has no earlier installation to ask, and the panel may have been
        // hidden by a previous visit with the other role.
        m_picture1->show();
    }
    m_paginas->setCurrentIndex(m_paso);

    // The focus goes where the page is filled in, else to the button that
    // moves on.
    QWidget *foco = nullptr;
    switch (m_paso) {
    case PasosAsistente::PaginaCuenta:
        foco = m_text6;
        break;
    case PasosAsistente::PaginaCarpeta:
        foco = m_text3;
        break;
    case PasosAsistente::PaginaClave:
        // The key box is a composite control, so the focus has to go to the editor inside it.
        foco = m_text7->Interior();
        break;
    case PasosAsistente::PaginaNotificaciones:
        foco = m_text11;
        break;
    case PasosAsistente::PaginaFinal:
        foco = m_finalizar;
        break;
    default:
        break;
    }
    // A disabled control cannot take the focus, and the role and licence pages name none. The next
    // button is tried then, and cancel when that one is disabled as well.
    if (!foco || !foco->isEnabled())
        foco = m_siguiente->isEnabled() ? static_cast<QWidget *>(m_siguiente) : m_cancelar;
    foco->setFocus();
}

// The first workstation needs no common path, so the next button is enabled without conditions and
// the path controls are hidden. The text in the box is kept in case the user returns to the other
// role.
void frmMiPrimeraVez::ElegirPrimero()
{
    m_siguiente->setEnabled(true);
    m_text1->hide();
    m_command5->hide();
    m_lblApartado->setText(PasosAsistente::Titulo(PasosAsistente::Rol::Primero, PasosAsistente::PaginaRol));
}

void frmMiPrimeraVez::ElegirAgregado()
{
    m_text1->show();
    m_command5->show();
    // The box may still hold a path from an earlier choice, so its present text decides about the
    // button instead of simply disabling it.
    m_siguiente->setEnabled(Utilidades::EsRutaComunValida(m_text1->text(), true));
    m_lblApartado->setText(PasosAsistente::Titulo(PasosAsistente::Rol::Agregado, PasosAsistente::PaginaRol));
}

void frmMiPrimeraVez::RutaComunNoValida()
{
    // The box keeps the refused path while the message is open and is emptied afterwards. Once it
    // is blank, Text1PierdeFoco returns early, so leaving the box again does not repeat the
    // message.
    Utilidades::MostrarMensaje(TextoRutaComunNoValida, I::IconoError | I::Aceptar);
    m_siguiente->setEnabled(false);
    m_text1->clear();
}

void frmMiPrimeraVez::Text1PierdeFoco()
{
    // A blank box gets no message, so the user can leave it to browse for the folder or pick the
    // other role.
    if (m_text1->text().trimmed().isEmpty())
        return;
    if (Utilidades::EsRutaComunValida(m_text1->text(), true))
        m_siguiente->setEnabled(true);
    else
        RutaComunNoValida();
}

void frmMiPrimeraVez::ExaminarRutaComun()
{
    const QString carpeta = Utilidades::SeleccionarCarpeta(
        this, QStringLiteral("Seleccione la ruta que Salvix utilizará como carpeta de datos común:"));
    // The chosen folder passes the same test as a typed path and reaches the box after passing it.
    if (Utilidades::EsRutaComunValida(carpeta, true)) {
        m_text1->setText(carpeta);
        m_siguiente->setEnabled(true);
    } else {
        RutaComunNoValida();
    }
}

// Returns the account page to a state where the user can try again. Clearing the quota box also
// withdraws an earlier validation, because MostrarPaso takes its text as the proof of one. The
// user code and the password are kept for correction.
void frmMiPrimeraVez::FalloValidacion()
{
    m_text5->setEnabled(true);
    m_text6->setEnabled(true);
    m_command6->setEnabled(true);
    Puntero::Normal();
    m_text14->clear();
    m_text15->clear();
    m_siguiente->setEnabled(false);
}

void frmMiPrimeraVez::Validar()
{
    // Enter in either box calls this method without passing through the button, so the button's
    // state has to be tested here too.
    if (m_ocupado || !m_command6->isEnabled())
        return;
    if (m_text6->text().trimmed().isEmpty()) {
        Avisar(QStringLiteral("El campo de usuario está vacío. \r\n\r\nPor favor indique cuál es su código de usuario "
                              "antes de intentar validarse en el servicio."));
        m_text6->setFocus();
        return;
    }
    if (m_text5->Texto().trimmed().isEmpty()) {
        Avisar(QStringLiteral("El campo de contraseña está vacío. \r\n\r\nPor favor indique una contraseña antes de "
                              "intentar validarse en el servicio."));
        m_text5->Interior()->setFocus();
        return;
    }
    // These three are disabled one by one in addition to the page lock of Ocupado. In Qt a control
    // disabled explicitly stays so when its parent is enabled again, so every way out from here on
    // must enable them: FalloValidacion on failure, the end of this method on success.
    m_text5->setEnabled(false);
    m_text6->setEnabled(false);
    m_command6->setEnabled(false);

    Ocupado(true);
    const ValidadorCentral validador(m_carpetaProgramas);
    const nuvex::ClientePeticionesPtr cliente = validador.ValidarEnServidoresCentrales(
        m_text6->text(), m_text5->Texto(), [this] { m_siguiente->setEnabled(false); });
    Ocupado(false);
    // No client and a client without an answer count alike as a failed validation, and no message
    // is shown at this point.
    if (!cliente || !cliente->Respuesta()) {
        FalloValidacion();
        return;
    }
    const nuvex::ListaParametros &respuesta = *cliente->Respuesta();
    nuvex::Configuracion &config = *ConfigAsistente();
    if (!InicioSesion::GuardarDatosCuenta(config, respuesta)) {
        // The pointer is restored before the message opens, so that the user does not answer it
        // under a busy pointer; FalloValidacion would do it too late.
        Puntero::Normal();
        Utilidades::MostrarMensaje(QStringLiteral("Error tratando de validar el usuario. El servidor respondió\r\n\r\n"
                                                  "Los datos de la cuenta recibidos no son válidos."),
            I::IconoError | I::Aceptar);
        FalloValidacion();
        return;
    }
    // Trimmed, as the service knows the code: every later request sends it.
    config.setUsuario(m_text6->text().trimmed());
    // The password is stored exactly as typed. The trimming at the top serves just to detect a
    // blank one, so a password with surrounding spaces keeps them.
    config.ClaveServicio()->setValor(m_text5->Texto());

    m_text14->setText(config.FechaCaducidad().date().toString(QStringLiteral("dd/MM/yyyy")));
    // Writing the quota here is also what marks the account as validated for MostrarPaso.
    m_text15->setText(config.CuotaTotal());

    const int exceso = Entero(respuesta.Valor(QStringLiteral("exceso_cuota")));
    const int maximo = Entero(respuesta.Valor(QStringLiteral("exceso_cuota_max")));
    for (QWidget *w : std::initializer_list<QWidget *> {m_check6, m_textoCheck6, m_combo1, m_text12, m_label42})
        w->setEnabled(true);
    m_text12->setPlainText(respuesta.Valor(QStringLiteral("exceso_cuota_txt")));
    // setChecked emits toggled just when the state changes, so the three lines below set the
    // dependent controls in any case. With an excess of 0 and the box already unticked no signal
    // comes, and the controls enabled by the loop above would otherwise stay enabled.
    m_check6->setChecked(exceso > 0);
    m_label42->setEnabled(m_check6->isChecked());
    m_combo1->setEnabled(m_check6->isChecked());
    m_text12->setEnabled(m_check6->isChecked());
    Utilidades::CargarComboGB(m_combo1, exceso, maximo);

    m_text5->setEnabled(true);
    m_text6->setEnabled(true);
    m_command6->setEnabled(true);
    m_siguiente->setEnabled(true);
    Puntero::Normal();
}

// Having no address at all is allowed once the user confirms it; any other answer puts the focus
// on group A and stays on the page. After a confirmation both list checks below are passed over,
// because they apply to a box with text in it.
bool frmMiPrimeraVez::ComprobarNotificaciones()
{
    if (m_text11->text().trimmed().isEmpty() && m_text9->text().trimmed().isEmpty()) {
        const int respuesta = Utilidades::MostrarMensaje(
            QStringLiteral("No se han introducido direcciones de email en ninguno de los dos grupos. Es recomendable "
                           "indicar, por lo menos, una dirección de correo.\r\n\r\n¿Desea realmente mantener esta "
                           "configuración?"),
            I::IconoAviso | I::SiNo);
        if (respuesta != Utilidades::Respuestas::Si) {
            m_text11->setFocus();
            return false;
        }
    }
    // Each list is judged separately, so one group may be blank while the other is filled in.
    if (!m_text11->text().trimmed().isEmpty() && !Validacion::EsListaEmailsValida(m_text11->text())) {
        Avisar(QStringLiteral("La lista de emails del grupo de notificación A no es una lista de emails válida. "
                              "Revise esta información antes de continuar"));
        return false;
    }
    if (!m_text9->text().trimmed().isEmpty() && !Validacion::EsListaEmailsValida(m_text9->text())) {
        Avisar(QStringLiteral("La lista de emails del grupo de notificación B no es una lista de emails válida. "
                              "Revise esta información antes de continuar"));
        return false;
    }
    return true;
}

// Checks the page being left and tells the user what is wrong. Pages without a case here pass,
// since for them the enabled state of the next button already carries the condition.
bool frmMiPrimeraVez::ComprobarPagina()
{
    switch (m_paso) {
    case PasosAsistente::PaginaCarpeta:
        if (!Utilidades::ExisteCarpeta(m_text3->text())) {
            Avisar(QStringLiteral("La ruta de datos indicada no es una carpeta válida, no existe o no se tiene "
                                  "acceso en estos momentos. Revise esta información antes de continuar."));
            return false;
        }
        return true;
    case PasosAsistente::PaginaClave:
        // At most 15, as the box holds, and the message says the same limit.
        if (!Validacion::EsClaveValida(m_text7->Texto(), 15, 5)) {
            Avisar(QStringLiteral("La clave criptográfica no es correcta. Debe ser una secuencia alfanumérica "
                                  "(además del carácter '_') de, por lo menos, 5 caracteres y como máximo 15. No "
                                  "puede además empezar con un número."));
            return false;
        }
        // The repetition is compared after the form of the key has been accepted: "abc" against
        // "abd" is reported as an invalid key, for its length, and not as a mismatch.
        if (m_text7->Texto() != m_text8->Texto()) {
            Avisar(QStringLiteral("Las claves criptográficas no son coincidentes. Revise esta información antes de "
                                  "continuar."));
            return false;
        }
        return true;
    case PasosAsistente::PaginaNotificaciones:
        return ComprobarNotificaciones();
    default:
        return true;
    }
}

// The order matters: the page is checked first, the licence is fetched while the role page is
// still shown, and then the step moves on. A refused check leaves m_paso as it was.
void frmMiPrimeraVez::Siguiente()
{
    if (m_ocupado || !m_siguiente->isEnabled())
        return;
    if (!ComprobarPagina())
        return;
    if (m_paso == PasosAsistente::PaginaRol && Rol() == PasosAsistente::Rol::Primero)
        CargarContrato();
    m_paso = PasosAsistente::Siguiente(Rol(), m_paso);
    MostrarPaso();
}

// Going back does not check the page, so a half-filled one can be left; the controls keep their
// contents for the return.
void frmMiPrimeraVez::Anterior()
{
    if (m_ocupado || !m_anterior->isEnabled())
        return;
    m_paso = PasosAsistente::Anterior(Rol(), m_paso);
    MostrarPaso();
}

// Replaces the built-in licence text with the downloaded one. After a success the flag prevents
// further downloads; an empty answer keeps the present text and leaves the flag unset, so leaving
// the role page again makes another attempt.
void frmMiPrimeraVez::CargarContrato()
{
    if (m_contratoDescargado)
        return;
    Ocupado(true);
    const QString texto = m_contrato.Descargar(MainMod::VersionPrograma());
    Ocupado(false);
    if (texto.isEmpty())
        return;
    m_text10->setPlainText(texto);
    m_contratoDescargado = true;
}

void frmMiPrimeraVez::Finalizar()
{
    if (m_ocupado || !m_finalizar->isEnabled())
        return;
    // The values of all the pages are collected whatever the role, including pages its walk may
    // not have shown; primerPuesto goes along to tell which role was chosen.
    FinalizarAsistente::Datos datos;
    datos.primerPuesto = m_option1->isChecked();
    datos.carpetaDatos = m_text3->text();
    datos.rutaComun = m_text1->text();
    datos.claveCifrado = m_text7->Texto();
    datos.algoritmo = m_option3->isChecked() ? QStringLiteral("AES128")
        : m_option5->isChecked()             ? QStringLiteral("3DES")
                                             : QStringLiteral("AES256");
    datos.emailGrupoA = m_text11->text();
    // The order of the arguments is everything, errors only, once a day, and group B below follows
    // it with its own controls.
    datos.propNotiGrupoA
        = FinalizarAsistente::Propiedades(m_option6->isChecked(), m_option7->isChecked(), m_check2->isChecked());
    datos.emailGrupoB = m_text9->text();
    datos.propNotiGrupoB
        = FinalizarAsistente::Propiedades(m_option9->isChecked(), m_option8->isChecked(), m_check1->isChecked());
    datos.excesoCuota = FinalizarAsistente::ExcesoCuota(m_check6->isChecked(), m_combo1->currentText());
    datos.programador = m_check4->isChecked();

    Ocupado(true);
    // Besides the collected values, the pass receives the configuration in which Validar stored
    // the account data, the user code and the password.
    FinalizarAsistente pasada(m_sesion, m_carpetaProgramas, ConfigAsistente());
    const bool hecho = pasada.Ejecutar(datos);
    Ocupado(false);
    // On failure the wizard stays open on the final page with its values intact, so the user can
    // press the button again or go back.
    if (!hecho)
        return;
    // Descargar takes this flag to skip its question about abandoning, so it must be set before
    // the call. Ocupado(false) must come earlier too, because Descargar returns at once while
    // m_ocupado is set.
    m_finalizado = true;
    Descargar();
}

// Decides the result and closes the dialog. Before a successful finish it asks first, and any
// answer but yes keeps the wizard open. After one, the tick on the final page chooses between
// Continuar, which lets the program start, and Terminar.
void frmMiPrimeraVez::Descargar()
{
    if (m_ocupado)
        return;
    if (!m_finalizado) {
        const int respuesta = Utilidades::MostrarMensaje(
            QStringLiteral("Si se abandona este asistente, la configuración no se aplicará. \r\n\r\n¿Desea realmente "
                           "abandonar el asistente?"),
            I::IconoAviso | I::SiNo);
        if (respuesta != Utilidades::Respuestas::Si)
            return;
        m_salida = Salida::Abandonado;
    } else {
        m_salida = m_check3->isChecked() ? Salida::Continuar : Salida::Terminar;
    }
    m_ocupado = true; // the window goes: no focus handler runs any more
    // The base method is called directly because reject is overridden here and opens the help
    // instead of closing. Accepted goes with Continuar alone, so a completed wizard that does not
    // start the program also ends as Rejected; m_salida tells the two cases apart.
    QDialog::done(m_salida == Salida::Continuar ? QDialog::Accepted : QDialog::Rejected);
}

void frmMiPrimeraVez::Ocupado(bool ocupado)
{
    // The flag is set before the pages are disabled. Disabling can take the focus away from the
    // path box, and eventFilter has to see the flag by then or it would check the path and perhaps
    // open a message in the middle of the operation.
    m_ocupado = ocupado;
    m_zonaBotones->setEnabled(!ocupado);
    m_paginas->setEnabled(!ocupado);
}

void frmMiPrimeraVez::reject()
{
    // Esc is the help button's, and never closes the wizard.
    if (!m_ocupado)
        m_ayuda->click();
}

void frmMiPrimeraVez::closeEvent(QCloseEvent *evento)
{
    // The event is refused in every case, so the window does not close by itself: Descargar closes
    // it through done after its question, and while an operation runs the request is dropped.
    evento->ignore();
    if (!m_ocupado)
        Descargar();
}

bool frmMiPrimeraVez::eventFilter(QObject *objeto, QEvent *evento)
{
    // Only the focus moving to another control of the wizard counts: a
    // message box or another window taking the activation does not.
    if (objeto == m_text1 && evento->type() == QEvent::FocusOut && !m_ocupado && m_text1->isVisible()) {
        const Qt::FocusReason razon = static_cast<QFocusEvent *>(evento)->reason();
        if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason)
            Text1PierdeFoco();
    }
    // The box's own state is tested, so a click on the caption does nothing while the box is still
    // waiting for a validated account.
    if (objeto == m_textoCheck6 && evento->type() == QEvent::MouseButtonRelease && m_check6->isEnabled())
        m_check6->toggle();
    // The filter just watches: both kinds of event continue to the base class, so the path box and
    // the caption keep their normal behaviour.
    return QDialog::eventFilter(objeto, evento);
}

/*
 * Builds a nine-page tab dialog in code and wires its buttons to the BancoPruebas object it owns.
 * A click typically reads the boxes by object name with Texto, calls m_banco inside Accion and
 * shows the answer or the failure in a message. Texto searches the whole dialog, so one page can
 * use a box of another and box names must stay unique across pages. Ejecutar starts an external
 * command through m_proceso, and Progreso writes patch progress into m_eventos. Redimensionar
 * places the tabs and the file selector by hand, so it may run only after the pages exist.
 */
#include "client/setup/frmPruebas.h"

#include "client/core/MainMod.h"
#include "client/core/Puntero.h"
#include "common/ControlesBasicos.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "nuvex/base/Error.h"
#include "selector/SelectorArchivos.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>

namespace {

// Adds one row to a grid, the label in column 0 and the box in column 1. The grid must already be
// installed on a widget, because parentWidget() supplies the parent of both. The object name is
// what Texto later finds the box by. The box is returned so that a caller can adjust it, as the
// password boxes do with their echo mode.
QLineEdit *Caja(
    QGridLayout *rejilla, int fila, const char *nombre, const QString &etiqueta, const QString &texto = QString())
{
    QWidget *padre = rejilla->parentWidget();
    auto *caja = new QLineEdit(texto, padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    rejilla->addWidget(new QLabel(etiqueta, padre), fila, 0);
    rejilla->addWidget(caja, fila, 1);
    return caja;
}

QPlainTextEdit *Multilinea(const char *nombre, QWidget *padre, const QString &texto = QString())
{
    auto *caja = new QPlainTextEdit(texto, padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    caja->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return caja;
}

// An empty accion leaves the button unconnected. Otherwise padre is the connection's context
// object: Qt drops the connection when padre is destroyed, so the action cannot run after its page
// has gone.
QPushButton *Boton(const char *nombre, const QString &texto, QWidget *padre, std::function<void()> accion = {})
{
    QPushButton *boton = ControlesBasicos::Boton(padre, QString::fromLatin1(nombre), texto);
    if (accion)
        QObject::connect(boton, &QPushButton::clicked, padre, std::move(accion));
    return boton;
}

// A page whose boxes stand in a grid on top and whose buttons follow in a row.
struct Pagina
{
    QWidget *widget;
    QGridLayout *rejilla;
    QHBoxLayout *botones;
};

// The stretch put into botones before any button pushes the row to the right, and the one at the
// end of capa keeps boxes and buttons at the top of a tall page. The grid sits on cuerpo, which
// gives Caja its parent widget.
Pagina NuevaPagina(QWidget *padre)
{
    auto *widget = new QWidget(padre);
    auto *capa = new QVBoxLayout(widget);
    auto *cuerpo = new QWidget(widget);
    auto *rejilla = new QGridLayout(cuerpo);
    rejilla->setContentsMargins(0, 0, 0, 0);
    rejilla->setColumnStretch(1, 1);
    auto *botones = new QHBoxLayout;
    capa->addWidget(cuerpo);
    capa->addLayout(botones);
    capa->addStretch();
    botones->addStretch();
    return {widget, rejilla, botones};
}

} // namespace

frmPruebas::frmPruebas(QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
            | Qt::WindowCloseButtonHint)
    , m_banco(MainMod::CarpetaProgramas())
{
    setObjectName(QStringLiteral("frmPruebas"));
    setWindowTitle(QStringLiteral("Formulario de pruebas"));
    setModal(true);
    setSizeGripEnabled(true);

    m_pestanas = new QTabWidget(this);
    m_pestanas->setObjectName(QStringLiteral("FastBIT"));
    m_pestanas->addTab(PaginaCifrado(), QStringLiteral("Criptografía y compresión"));
    m_pestanas->addTab(PaginaComunicacion(), QStringLiteral("Comunicación"));
    m_pestanas->addTab(PaginaDelta(), QStringLiteral("Delta"));
    m_pestanas->addTab(PaginaCatalogo(), QStringLiteral("Catalogo"));
    m_pestanas->addTab(PaginaControlador(), QStringLiteral("Controlador"));
    m_pestanas->addTab(PaginaDebug(), QStringLiteral("Debug"));
    m_pestanas->addTab(PaginaArchivos(), QStringLiteral("Archivos"));
    m_pestanas->addTab(PaginaProceso(), QStringLiteral("Proceso externo"));
    m_pestanas->addTab(PaginaXDelta(), QStringLiteral("XDelta"));
    m_pestanas->move(Twips::APixelesX(60), Twips::APixelesY(60));
    // Wide enough for the nine tab captions side by side.
    resize(920, 600);
    // resize() on a window not yet shown leaves its resize event pending, so the placing is done
    // once by hand. It has to follow the pages, since it dereferences m_selector and
    // m_obtenerCatalogo, which PaginaArchivos sets.
    Redimensionar();
}

frmPruebas::~frmPruebas() = default;

// findChild descends through all levels below the dialog, so the box is found on whichever tab it
// stands, shown or not. A name that matches no QLineEdit gives an empty string, just like an empty
// box, so a mistyped name raises no error of its own.
QString frmPruebas::Texto(const char *nombre) const
{
    const auto *caja = findChild<QLineEdit *>(QString::fromLatin1(nombre));
    return caja ? caja->text() : QString();
}

// Qt does not support exceptions that pass from a slot into its event loop, so an action's failure
// ends here as a message. nuvex::Error gives its text through Descripcion(); other standard
// exceptions give theirs through what(), read as UTF-8.
void frmPruebas::Accion(const std::function<void()> &accion)
{
    try {
        accion();
    } catch (const nuvex::Error &e) {
        // The action may have thrown between Puntero::Ocupado() and its own Puntero::Normal(), so
        // the pointer is restored here, ahead of the message.
        Puntero::Normal();
        Utilidades::MostrarMensaje(e.Descripcion(), Utilidades::Indicadores::IconoError);
    } catch (const std::exception &e) {
        Puntero::Normal();
        Utilidades::MostrarMensaje(QString::fromUtf8(e.what()), Utilidades::Indicadores::IconoError);
    }
}

void frmPruebas::Fallo(const QString &texto)
{
    Utilidades::MostrarMensaje(texto, Utilidades::Indicadores::IconoError);
}

void frmPruebas::MostrarSiNo(const QString &texto)
{
    Utilidades::MostrarMensaje(texto, Utilidades::Indicadores::SiNo);
}

QWidget *frmPruebas::PaginaCifrado()
{
    Pagina p = NuevaPagina(this);
    Caja(p.rejilla, 0, "Text1", QStringLiteral("Fichero de origen"));
    Caja(p.rejilla, 1, "Text2", QStringLiteral("Fichero de destino"));
    Caja(p.rejilla, 2, "TextClave", QStringLiteral("Clave de prueba"))->setEchoMode(QLineEdit::Password);
    // One body serves both directions. The button actions hold cifrar by copy, because this local
    // is gone by the time of a click. The boxes are read inside the action, so each click uses
    // their current text.
    const auto cifrar = [this](bool descifrar) {
        Accion([this, descifrar] {
            Puntero::Ocupado();
            const QString mensaje = descifrar ? m_banco.Descifrar(Texto("Text1"), Texto("Text2"), Texto("TextClave"))
                                              : m_banco.Cifrar(Texto("Text1"), Texto("Text2"), Texto("TextClave"));
            MostrarSiNo(mensaje);
            Puntero::Normal();
        });
    };
    p.botones->addWidget(Boton("Command1", QStringLiteral("Cifrar"), p.widget, [cifrar] { cifrar(false); }));
    p.botones->addWidget(Boton("Command2", QStringLiteral("Descifrar"), p.widget, [cifrar] { cifrar(true); }));
    p.botones->addWidget(Boton("Command3", QStringLiteral("MD5"), p.widget, [this] {
        Accion([this] {
            Puntero::Ocupado();
            const QString mensaje = m_banco.MD5(Texto("Text1"));
            Puntero::Normal();
            MostrarSiNo(mensaje);
        });
    }));
    p.botones->addWidget(Boton("Command4", QStringLiteral("Comp Zip (mhzip)"), p.widget,
        [this] { Accion([this] { MostrarSiNo(m_banco.CompZip(Texto("Text1"))); }); }));
    p.botones->addWidget(Boton("Command18", QStringLiteral("Cmop Zip (zlib)"), p.widget,
        [this] { Accion([this] { m_banco.ComprimirZlib(Texto("Text1")); }); }));
    p.botones->addWidget(Boton("Command19", QStringLiteral("Desc Zip (zlib)"), p.widget,
        [this] { Accion([this] { m_banco.DescomprimirZlib(Texto("Text1")); }); }));
    return p.widget;
}

QWidget *frmPruebas::PaginaComunicacion()
{
    auto *pagina = new QWidget(this);
    auto *parametros = new QGroupBox(QStringLiteral("Parámetros"), pagina);
    auto *rejilla = new QGridLayout(parametros);
    rejilla->setColumnStretch(1, 1);
    Caja(rejilla, 0, "Text3", QStringLiteral("Nombre"), QStringLiteral("Text3"));
    Caja(rejilla, 1, "Text4", QStringLiteral("Valor"), QStringLiteral("Text3"));
    auto *botonesParametros = new QHBoxLayout;
    botonesParametros->addStretch();
    botonesParametros->addWidget(Boton("Command5", QStringLiteral("Agregar"), parametros,
        [this] { Accion([this] { m_banco.AgregarParametro(Texto("Text3"), Texto("Text4")); }); }));
    botonesParametros->addWidget(Boton("Command6", QStringLiteral("Serializar"), parametros,
        [this] { Accion([this] { MostrarSiNo(m_banco.Serializar()); }); }));
    rejilla->addLayout(botonesParametros, 2, 0, 1, 2);

    // The frame's socket test opens no connection here: its two buttons do
    // nothing.
    auto *comunicacion = new QGroupBox(QStringLiteral("Comunicación"), pagina);
    auto *rejillaCom = new QGridLayout(comunicacion);
    rejillaCom->setColumnStretch(1, 1);
    auto *text8 = new QLineEdit(comunicacion);
    text8->setObjectName(QStringLiteral("Text8"));
    rejillaCom->addWidget(text8, 0, 0, 1, 2);
    Caja(rejillaCom, 1, "Text11", QStringLiteral("Fichero:"));
    auto *botonesCom = new QHBoxLayout;
    botonesCom->addStretch();
    botonesCom->addWidget(Boton("Command8", QStringLiteral("Probar"), comunicacion));
    botonesCom->addWidget(Boton("Command13", QStringLiteral("Enviar"), comunicacion));
    rejillaCom->addLayout(botonesCom, 2, 0, 1, 2);

    auto *capa = new QVBoxLayout(pagina);
    capa->addWidget(parametros);
    capa->addWidget(comunicacion);
    capa->addStretch();
    return pagina;
}

QWidget *frmPruebas::PaginaDelta()
{
    Pagina p = NuevaPagina(this);
    Caja(p.rejilla, 0, "Text5", QStringLiteral("Fichero 1"));
    Caja(p.rejilla, 1, "Text6", QStringLiteral("Fichero 2"));
    Caja(p.rejilla, 2, "Text7", QStringLiteral("Fichero Delta"));
    p.botones->addWidget(Boton("Command7", QStringLiteral("Crear Delta"), p.widget));
    return p.widget;
}

QWidget *frmPruebas::PaginaCatalogo()
{
    Pagina p = NuevaPagina(this);
    Caja(p.rejilla, 0, "Text9", QStringLiteral("Fichero"));
    // Success stays silent; a failure says why.
    p.botones->addWidget(Boton("Command9", QStringLiteral("Cargar Catálogo"), p.widget, [this] {
        Accion([this] {
            // A false result has its reason in ErrorCatalogo(), read straight after the call
            // before another catalogue action can run. A failure that is thrown instead skips this
            // branch and is shown by Accion.
            if (!m_banco.CargarCatalogo(Texto("Text9")))
                Fallo(QStringLiteral("No se pudo cargar el catálogo: ") + m_banco.ErrorCatalogo());
        });
    }));
    p.botones->addWidget(Boton("Command10", QStringLiteral("Guardar Catálogo"), p.widget, [this] {
        Accion([this] {
            if (!m_banco.GuardarCatalogo(Texto("Text9")))
                Fallo(QStringLiteral("No se pudo guardar el catálogo: ") + m_banco.ErrorCatalogo());
        });
    }));
    return p.widget;
}

QWidget *frmPruebas::PaginaControlador()
{
    Pagina p = NuevaPagina(this);
    Caja(p.rejilla, 0, "Text10", QStringLiteral("Catálogo"), QStringLiteral("cat.bqc"));
    Caja(p.rejilla, 1, "TextUsuario", QStringLiteral("Usuario de prueba"));
    Caja(p.rejilla, 2, "TextClaveServicio", QStringLiteral("Clave de servicio de prueba"))
        ->setEchoMode(QLineEdit::Password);
    auto *nota
        = new QLabel(QStringLiteral("La clave criptográfica es la clave de prueba de la primera pestaña."), p.widget);
    p.rejilla->addWidget(nota, 3, 0, 1, 2);
    // The run's outcome lies in the engine's log entries; the button reads
    // no result.
    p.botones->addWidget(Boton("Command12", QStringLiteral("Hacer Backup"), p.widget, [this] {
        Accion([this] {
            // TextClave stands on the page made by PaginaCifrado, and Texto finds it there; left
            // empty, it arrives as an empty string. The braces fill their argument by position, as
            // key, user and service key, so the order matters.
            m_banco.HacerBackup(
                Texto("Text10"), {Texto("TextClave"), Texto("TextUsuario"), Texto("TextClaveServicio")});
        });
    }));
    p.botones->addWidget(Boton("Command11", QStringLiteral("Cargar"), p.widget));
    return p.widget;
}

QWidget *frmPruebas::PaginaDebug()
{
    auto *pagina = new QWidget(this);
    auto *capa = new QVBoxLayout(pagina);
    capa->addWidget(Multilinea("Text12", pagina));
    return pagina;
}

QWidget *frmPruebas::PaginaArchivos()
{
    // Placed by Redimensionar, in twips as the form's resize rule says.
    auto *pagina = new QWidget(this);
    m_selector = new archpick::SelectorArchivos(pagina);
    m_selector->setObjectName(QStringLiteral("SelectorArchivos1"));
    m_selector->move(Twips::APixelesX(120), Twips::APixelesY(120));
    m_obtenerCatalogo = Boton("Command14", QStringLiteral("Obtener Catálogo"), pagina, [this] {
        Accion([this] {
            if (!m_selector->ObtenerCatalogo())
                Fallo(QStringLiteral("No se pudo obtener el catálogo: el selector no tiene ninguna selección."));
        });
    });
    // No layout manages this page, so nothing else gives the button the size its caption needs.
    // Redimensionar subtracts the button's height from the selector's, so the size must be settled
    // before its first call.
    m_obtenerCatalogo->adjustSize();
    return pagina;
}

QWidget *frmPruebas::PaginaProceso()
{
    Pagina p = NuevaPagina(this);
    Caja(p.rejilla, 0, "Text13", QStringLiteral("Comando"));
    Caja(p.rejilla, 1, "Text14", QStringLiteral("Carpeta trabajo"));
    p.rejilla->addWidget(new QLabel(QStringLiteral("StdErr"), p.widget), 2, 0, Qt::AlignTop);
    p.rejilla->addWidget(Multilinea("Text15", p.widget), 2, 1);
    p.botones->addWidget(Boton("Command15", QStringLiteral("Ejecutar"), p.widget, [this] { Ejecutar(); }));
    return p.widget;
}

// Builds either frame: crear picks the captions and the m_banco call. The click action keeps base,
// nuevo and parche as bare pointers and reads the boxes through them later, so they must outlive
// the frame; PaginaXDelta passes string literals. The progress callback writes to a widget, so it
// has to be called on the GUI thread.
QGroupBox *frmPruebas::MarcoParche(
    QWidget *pagina, bool crear, const char *base, const char *nuevo, const char *parche, const char *boton)
{
    auto *marco = new QGroupBox(crear ? QStringLiteral("Crear Parche") : QStringLiteral("Aplicar Parche"), pagina);
    auto *rejilla = new QGridLayout(marco);
    rejilla->setColumnStretch(1, 1);
    Caja(rejilla, 0, base, QStringLiteral("Fichero Base"));
    Caja(rejilla, 1, nuevo, QStringLiteral("Nueva versión"));
    Caja(rejilla, 2, parche, QStringLiteral("Fichero Parche"));
    const auto accion = [this, crear, base, nuevo, parche] {
        Accion([this, crear, base, nuevo, parche] {
            const auto progreso = [this](double p) { Progreso(p); };
            Utilidades::MostrarMensaje(crear
                    ? m_banco.CrearParche(Texto(base), Texto(nuevo), Texto(parche), progreso)
                    : m_banco.AplicarParche(Texto(base), Texto(nuevo), Texto(parche), progreso));
        });
    };
    rejilla->addWidget(
        Boton(boton, crear ? QStringLiteral("Crear parche") : QStringLiteral("Aplicar Parche"), marco, accion), 3, 1,
        Qt::AlignRight);
    return marco;
}

QWidget *frmPruebas::PaginaXDelta()
{
    auto *pagina = new QWidget(this);
    auto *crear = MarcoParche(pagina, true, "Text16", "Text17", "Text18", "Command16");
    auto *aplicar = MarcoParche(pagina, false, "Text21", "Text19", "Text20", "Command17");
    // Setting m_eventos after the frames are built is early enough, because Progreso uses it only
    // while a clicked action runs.
    m_eventos = Multilinea("Text22", pagina, QStringLiteral("Info eventos\n"));

    auto *capa = new QGridLayout(pagina);
    capa->addWidget(crear, 0, 0);
    capa->addWidget(aplicar, 1, 0);
    capa->addWidget(m_eventos, 0, 1, 2, 1);
    return pagina;
}

// The previous runner is replaced before the input is checked. After a rejected folder or command,
// Proceso() therefore returns a new runner without settings, neither the last one used nor null.
void frmPruebas::Ejecutar()
{
    // The runner of the form: its end and its error lines have no handler
    // that does anything. A developer types commands as in a terminal, so a
    // bare name that the working folder does not hold is looked for on the
    // search path; running what was typed is this button's job.
    m_proceso = std::make_unique<nuvex::EjecutorProceso>();
    const QString carpeta = Texto("Text14");
    if (!carpeta.trimmed().isEmpty() && !QFileInfo(carpeta).isDir()) {
        Fallo(QStringLiteral("La carpeta de trabajo no existe o no es una carpeta: ") + carpeta);
        return;
    }
    // splitCommand splits at spaces except inside double quotes: tar -cf "a b.tar" src gives four
    // parts, of which takeFirst() takes tar and leaves three arguments. Blank text gives an empty
    // list, on which takeFirst() must not be called, hence the test in between.
    QStringList partes = QProcess::splitCommand(Texto("Text13"));
    if (partes.isEmpty()) {
        Fallo(QStringLiteral("No se ha indicado ningún comando."));
        return;
    }
    QString programa = partes.takeFirst();
    // A name with a slash is kept as typed. For the bare name ls with folder /tmp, the search path
    // is tried only if /tmp/ls does not exist; with an empty folder box the current directory is
    // tested instead. If findExecutable finds nothing, the typed name stays and the start attempt
    // decides.
    if (!programa.contains(QLatin1Char('/')) && !QFileInfo::exists(QDir(carpeta).filePath(programa))) {
        const QString enRuta = QStandardPaths::findExecutable(programa);
        if (!enRuta.isEmpty())
            programa = enRuta;
    }
    m_proceso->setPrograma(programa);
    m_proceso->setArgumentos(partes);
    m_proceso->setCarpetaTrabajo(carpeta);
    m_proceso->setIntervalo(500);
    if (!m_proceso->Ejecutar())
        Fallo(QStringLiteral("No se pudo ejecutar el comando: ") + m_proceso->TextoError());
}

// The newest report goes on top: after 25 and then 50, the line for 50 stands above the one for
// 25, and the initial "Info eventos" line stays last. The whole text is rebuilt each time, so a
// report costs more the longer the box has grown.
void frmPruebas::Progreso(double porcentaje)
{
    m_eventos->setPlainText(
        BancoPruebas::Numero(porcentaje) + QStringLiteral("% calculado\n") + m_eventos->toPlainText());
}

void frmPruebas::resizeEvent(QResizeEvent *evento)
{
    QDialog::resizeEvent(evento);
    Redimensionar();
}

void frmPruebas::Redimensionar()
{
    // The rule of the form, in twips; a size that comes out below nothing
    // leaves the control at its smallest.
    const double ancho = Twips::DesdePixelesX(width()) - 200;
    const double alto = Twips::DesdePixelesY(height()) - 350;
    m_pestanas->resize(std::max(1, Twips::APixelesX(ancho)), std::max(1, Twips::APixelesY(alto)));
    const double altoBoton = Twips::DesdePixelesY(m_obtenerCatalogo->height());
    m_selector->resize(
        std::max(1, Twips::APixelesX(ancho - 400)), std::max(1, Twips::APixelesY(alto - 800 - altoBoton)));
    // QRect::bottom() is the last row inside the selector: at y 8 with height 493 it is 500, and
    // adding 1 gives 501, the first free row. The selector must have its new size by now, or the
    // button would be placed by the old one.
    m_obtenerCatalogo->move(m_selector->x(), m_selector->geometry().bottom() + 1 + Twips::APixelesY(70));
}

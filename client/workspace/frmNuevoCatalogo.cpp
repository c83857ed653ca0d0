/*
 * Asks for the name and notes of a new copy catalogue and builds the object for the caller. Each
 * show clears the fields and the results; Aceptar validates the name and, on success, leaves the
 * answer in Catalogo and NombreCat. While typing, the name is coloured by validity and the notes
 * are cut to a limit. After Forzar the dialog refuses to close until a name has been accepted, and
 * both reject() and closeEvent ask RehusarCierre for that.
 */
#include "client/workspace/frmNuevoCatalogo.h"

#include "client/core/MainMod.h"
#include "common/Utilidades.h"
#include "nuvex/ajustes/Configuracion.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Counted in QChar units, as QString::size() does, so a character outside the basic plane takes
// two.
constexpr int MaxObservaciones = 1000;
}

frmNuevoCatalogo::frmNuevoCatalogo(const SesionBqz &sesion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_sesion(sesion)
{
    setWindowTitle(QStringLiteral("Nuevo catálogo de copia"));
    setModal(true);

    auto *cabecera = new QWidget(this);
    cabecera->setAutoFillBackground(true);
    QPalette blanco = cabecera->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    cabecera->setPalette(blanco);
    auto *titulo = new QLabel(QStringLiteral("Nuevo catálogo de copia"), cabecera);
    QFont negrita = titulo->font();
    negrita.setBold(true);
    titulo->setFont(negrita);
    m_comentario
        = new QLabel(QStringLiteral("Indique un nombre para identificar al nuevo catálogo de copia"), cabecera);
    m_comentario->setObjectName(QStringLiteral("lblComentario"));
    m_comentario->setWordWrap(true);
    // Callers supply this text through setComentario, and plain format shows it literally.
    m_comentario->setTextFormat(Qt::PlainText);
    auto *capaCabecera = new QVBoxLayout(cabecera);
    capaCabecera->addWidget(titulo);
    capaCabecera->addWidget(m_comentario);

    m_nombre = new QLineEdit(this);
    m_nombre->setObjectName(QStringLiteral("Text9"));
    m_observaciones = new QPlainTextEdit(this);
    m_observaciones->setObjectName(QStringLiteral("Text1"));
    m_observaciones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("Command2"));
    m_aceptar->setDefault(true);
    m_cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command1"));

    auto *campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Nombre:"), this), 0, 0);
    campos->addWidget(m_nombre, 0, 1);
    campos->addWidget(new QLabel(QStringLiteral("Observaciones:"), this), 1, 0, Qt::AlignTop);
    campos->addWidget(m_observaciones, 1, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_aceptar);
    botones->addWidget(m_cancelar);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 8);
    capa->addWidget(cabecera);
    auto *cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(10, 4, 10, 0);
    cuerpo->addLayout(campos);
    cuerpo->addLayout(botones);
    capa->addLayout(cuerpo);
    resize(420, 260);
    // The fixed size is at least 420 x 260 but grows to the layout's own hint, so larger fonts or
    // longer texts are not cut off.
    setFixedSize(sizeHint().expandedTo(QSize(420, 260)));

    connect(m_nombre, &QLineEdit::textChanged, this, &frmNuevoCatalogo::ColorearNombre);
    connect(m_observaciones, &QPlainTextEdit::textChanged, this, &frmNuevoCatalogo::LimitarObservaciones);
    connect(m_aceptar, &QPushButton::clicked, this, &frmNuevoCatalogo::Aceptar);
    connect(m_cancelar, &QPushButton::clicked, this, &frmNuevoCatalogo::reject);
}

void frmNuevoCatalogo::setComentario(const QString &texto)
{
    m_comentario->setText(texto);
}

// Switches to the mode in which a catalogue must be created. Disabling Cancelar covers only the
// button; m_forzado is what makes RehusarCierre stop Esc and the close box. Nothing here switches
// the mode off again.
void frmNuevoCatalogo::Forzar()
{
    m_forzado = true;
    setComentario(QStringLiteral("No se encontraron catálogos de copia. Indique un nombre identificativo para crear "
                                 "uno ahora mismo"));
    m_cancelar->setEnabled(false);
}

// The strict check: the names travel in LF-separated lists and become file
// names, so no control character may pass either.
bool frmNuevoCatalogo::NombreValido(const QString &nombre)
{
    // The extension is added before the check so that the whole file name is judged, which means
    // callers must pass the bare name.
    return Utilidades::EsNombreValido(nombre + QStringLiteral(".bqc"), 1);
}

// Only a hint while typing: it does not block Aceptar, which checks again. The text is judged here
// as typed, while Aceptar trims it first.
void frmNuevoCatalogo::ColorearNombre()
{
    QPalette p = m_nombre->palette();
    if (NombreValido(m_nombre->text())) {
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    } else {
        p.setColor(QPalette::Base, QColor(255, 192, 192));
        p.setColor(QPalette::Text, QColor(255, 0, 0));
    }
    m_nombre->setPalette(p);
}

void frmNuevoCatalogo::LimitarObservaciones()
{
    const QString texto = m_observaciones->toPlainText();
    // setPlainText emits textChanged and so enters this method again. It ends there: a text of
    // 1003 is cut to 1000, and on the second pass 1000 > 1000 is false.
    if (texto.size() > MaxObservaciones)
        m_observaciones->setPlainText(texto.left(MaxObservaciones));
}

void frmNuevoCatalogo::showEvent(QShowEvent *evento)
{
    m_nombre->clear();
    m_observaciones->clear();
    // The results are emptied along with the fields, so a dialog that is shown again and cancelled
    // does not hand back the earlier catalogue.
    NombreCat.clear();
    Catalogo.reset();
    QDialog::showEvent(evento);
    m_nombre->setFocus();
}

// The checks run from cheap to costly and the first failure decides the message: empty name,
// forbidden characters, then an existing file. Typing " Casa " is tested as "Casa" and looks for
// Casa.bqc in the catalogue folder. After an error the dialog stays open with the text kept for
// correction.
void frmNuevoCatalogo::Aceptar()
{
    const QString nombre = m_nombre->text().trimmed();
    QString error;
    QString carpeta = m_sesion.objConfig ? m_sesion.objConfig->RutaCatalogos() : QString();
    if (nombre.isEmpty())
        error = QStringLiteral("Se debe indicar un nombre para el catálogo");
    else if (!NombreValido(nombre) || !nuvex::CatalogoCopia::EsNombreValido(nombre))
        error = QStringLiteral("El nombre del catálogo no es válido. Algunos caracteres deben ser eliminados");
    else if (QFileInfo(QDir(carpeta).filePath(nombre + QStringLiteral(".bqc"))).isFile())
        error = QStringLiteral("No se puede crear el catálogo de copia porque ya existe otro con el mismo nombre.");
    if (!error.isEmpty()) {
        Utilidades::MostrarMensaje(error, Utilidades::Indicadores::IconoAviso);
        m_nombre->setFocus();
        return;
    }
    // The object is only built in memory here, with the trimmed name and notes.
    Catalogo = std::make_shared<nuvex::CatalogoCopia>();
    Catalogo->setNombre(nombre);
    Catalogo->setDescripcion(m_observaciones->toPlainText().trimmed());
    // Set before accept() because a non-empty NombreCat is what lets a forced dialog close.
    NombreCat = nombre;
    accept();
}

// Returns true when the dialog has to stay open, after telling the user why. It lets the close
// through when the mode is not forced or a name has already been accepted.
bool frmNuevoCatalogo::RehusarCierre()
{
    if (!m_forzado || !NombreCat.trimmed().isEmpty())
        return false;
    Utilidades::MostrarMensaje(QStringLiteral("Actualmente no existe ningún catálogo de copia. ") + "\r\n\r\n"
            + QStringLiteral("Es preciso crear un catálogo de copia inicial. Por favor indique un nombre y haga clic "
                             "en Aceptar para continuar"),
        Utilidades::Indicadores::IconoAviso);
    return true;
}

// Esc and Cancelar end here; in forced mode Cancelar is disabled, but Esc
// still reaches this, so the refusal lives here too.
void frmNuevoCatalogo::reject()
{
    if (RehusarCierre())
        return;
    QDialog::reject();
}

void frmNuevoCatalogo::closeEvent(QCloseEvent *evento)
{
    // The event is ignored here and not passed on, because QDialog::closeEvent would call reject()
    // and show the same message a second time.
    if (RehusarCierre()) {
        evento->ignore();
        return;
    }
    QDialog::closeEvent(evento);
}

/*
 * Builds the About box in its constructor: the controls come first, then the layouts, then the
 * signal connections, and at last Load fills in logo, title, version and description. The system
 * information button hands over to AcercaDe, and a click on the logo goes to AbrirPruebas, which
 * may open a second dialog. Qt's parent ownership frees the child controls, so the member pointers
 * are plain references to them.
 */
#include "client/setup/frmAbout.h"

#include "client/controls/CajaImagen.h"
#include "client/core/Dialogos.h"
#include "client/core/ImagenDialogo.h"
#include "client/core/MainMod.h"
#include "client/setup/AcercaDe.h"
#include "client/setup/frmPruebas.h"
#include "common/ControlesBasicos.h"
#include "common/Utilidades.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Draws a line as a frame of fixed height filled with one colour. The fill comes from the
// palette's Window role, which a child widget paints only with autoFillBackground on; without it
// the line would not show its colour.
QFrame *Linea(const char *nombre, const QColor &color, int grueso, QWidget *padre)
{
    auto *linea = new QFrame(padre);
    linea->setObjectName(QString::fromLatin1(nombre));
    linea->setFixedHeight(grueso);
    linea->setAutoFillBackground(true);
    QPalette paleta = linea->palette();
    paleta.setColor(QPalette::Window, color);
    linea->setPalette(paleta);
    return linea;
}

// The window's labels: plain text that wraps.
QLabel *Etiqueta(const char *nombre, QWidget *padre)
{
    ControlesBasicos::FormaEtiqueta forma;
    forma.ajustarLineas = true;
    return ControlesBasicos::Etiqueta(padre, QString::fromLatin1(nombre), QString(), forma);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);

    m_logo = new controles::CajaImagen(this);
    m_logo->setObjectName(QStringLiteral("Picture1"));
    m_logo->setFixedSize(64, 64);
    m_titulo = Etiqueta("lblTitle", this);
    QFont negrita = m_titulo->font();
    negrita.setBold(true);
    // The title is scaled from the label's own font, so it follows a change of the base size: 8.25
    // points would give 12.375.
    negrita.setPointSizeF(negrita.pointSizeF() * 1.5);
    m_titulo->setFont(negrita);
    m_version = Etiqueta("lblVersion", this);
    m_descripcion = Etiqueta("lblDescription", this);
    m_aviso = Etiqueta("lblDisclaimer", this);

    // The etched separator: a white line under a grey one.
    auto *grabado = new QWidget(this);
    auto *capaGrabado = new QVBoxLayout(grabado);
    capaGrabado->setContentsMargins(0, 0, 0, 0);
    capaGrabado->setSpacing(0);
    capaGrabado->addWidget(Linea("Line1_0", QColor(0x80, 0x80, 0x80), 1, grabado));
    capaGrabado->addWidget(Linea("Line1_1", Qt::white, 2, grabado));

    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("cmdOK"));
    m_aceptar->setDefault(true);
    m_infoSistema = new QPushButton(QStringLiteral("&Info. del sistema"), this);
    m_infoSistema->setObjectName(QStringLiteral("cmdSysInfo"));
    // Enter on the focused button starts the tool; elsewhere cmdOK takes it.
    m_infoSistema->setAutoDefault(true);

    auto *textos = new QVBoxLayout;
    textos->addWidget(m_titulo);
    textos->addWidget(m_version);
    textos->addSpacing(8);
    textos->addWidget(m_descripcion);
    textos->addStretch();
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(m_logo, 0, Qt::AlignTop);
    arriba->addSpacing(10);
    arriba->addLayout(textos, 1);
    auto *botones = new QVBoxLayout;
    botones->addWidget(m_aceptar);
    botones->addWidget(m_infoSistema);
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(m_aviso, 1);
    abajo->addLayout(botones);
    auto *capa = new QVBoxLayout(this);
    capa->addLayout(arriba);
    capa->addWidget(grabado);
    capa->addLayout(abajo);

    // cmdOK is both the default and the cancel button: Enter and Esc close.
    connect(m_aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_infoSistema, &QPushButton::clicked, this, [] { AcercaDe::StartSysInfo(plataforma::RegistroAlmacen()); });
    connect(m_logo, &controles::CajaImagen::Click, this, &frmAbout::AbrirPruebas);

    // Load writes into the labels and the logo, so it must follow their creation. It also has to
    // precede the size calculation below, because the hint depends on the texts.
    Load();
    // The width is at least 400 pixels and the height is whatever the contents ask for, since
    // expandedTo takes the larger value of each dimension: a hint of 360 by 210 gives 400 by 210.
    setFixedSize(QSize(400, 0).expandedTo(sizeHint()));
}

void frmAbout::Load()
{
    CargarImagenDialogo(m_cargador, *m_logo,
        Utilidades::AgregarSeparador(MainMod::CarpetaProgramas(), QLatin1Char('/')) + QStringLiteral("img/salvix.png"));
    const QString titulo = Utilidades::NombreProducto;
    setWindowTitle(QStringLiteral("Acerca de ") + titulo);
    m_version->setText(QStringLiteral("Versión ") + MainMod::VersionPrograma());
    m_titulo->setText(titulo);
    m_descripcion->setText(
        QStringLiteral("La aplicación para copias de seguridad Online integrada con aplicaciones de Dalmoria"));
}

void frmAbout::AbrirPruebas()
{
    // The marker is looked for at every click on the logo, and without it the click has no visible
    // effect.
    if (!AcercaDe::ExisteArchivoPruebas(MainMod::CarpetaProgramas()))
        return;
    // The bench is created without a parent, so it is not a child of this box; as a local object
    // it is destroyed when this method returns.
    frmPruebas banco(nullptr);
    Dialogos::Mostrar(banco);
}

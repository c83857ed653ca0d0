/*
 * Builds a fixed-size, non-modal progress box and passes on the request to stop. The running check
 * pushes texts in through the two setters, and the button, Escape and the close box end in the
 * same Detener signal. None of them closes the box or keeps a flag, so the outcome rests with the
 * receiver.
 */
#include "selector/frmSeleccionando.h"
#include "common/ControlesBasicos.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace archpick {

namespace {

} // namespace

frmSeleccionando::frmSeleccionando(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSeleccionando"));
    setWindowTitle(QStringLiteral("Seleccionando archivos..."));
    setModal(false);
    // 6255 × 2415 twips.
    setFixedSize(417, 161);
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);

    auto *titular = ControlesBasicos::Etiqueta(
        this, QStringLiteral("Label(0)"), QStringLiteral("Escaneando el Sistema de Archivos ..."));
    QFont negrita = fuente;
    negrita.setBold(true);
    negrita.setItalic(true);
    titular->setFont(negrita);
    // &H00800000& is dark blue.
    titular->setStyleSheet(QStringLiteral("color: #000080;"));
    auto *espera
        = ControlesBasicos::Etiqueta(this, QStringLiteral("Label1"), QStringLiteral("Un momento por favor..."));
    m_seleccionando = ControlesBasicos::Etiqueta(this, QStringLiteral("Label(1)"), QStringLiteral("Seleccionando"));
    // An explicit minimum replaces the one derived from the text, so a long path cannot push the
    // layout wider than the fixed window.
    m_seleccionando->setMinimumWidth(1);
    // These three start as placeholders, which showEvent empties before the box is first seen.
    m_archivos = ControlesBasicos::Etiqueta(this, QStringLiteral("Label(5)"), QStringLiteral("#N.Fich#"));
    m_carpetas = ControlesBasicos::Etiqueta(this, QStringLiteral("Label(6)"), QStringLiteral("#N.Carpetas#"));
    m_tamano = ControlesBasicos::Etiqueta(this, QStringLiteral("Label(7)"), QStringLiteral("#Tamaño#"));
    m_detener = new QPushButton(QStringLiteral("Detener"), this);
    m_detener->setObjectName(QStringLiteral("Command2"));
    // Keeps QDialog from making this its default button, which Enter would press.
    m_detener->setAutoDefault(false);
    connect(m_detener, &QPushButton::clicked, this, &frmSeleccionando::Detener);

    auto *cuentas = new QGridLayout;
    cuentas->addWidget(
        ControlesBasicos::Etiqueta(this, QStringLiteral("Label(2)"), QStringLiteral("Nº Archivos:")), 0, 0);
    cuentas->addWidget(m_archivos, 0, 1);
    cuentas->addWidget(
        ControlesBasicos::Etiqueta(this, QStringLiteral("Label(4)"), QStringLiteral("Nº Carpetas:")), 1, 0);
    cuentas->addWidget(m_carpetas, 1, 1);
    cuentas->addWidget(ControlesBasicos::Etiqueta(this, QStringLiteral("Label(3)"), QStringLiteral("Tamaño:")), 2, 0);
    cuentas->addWidget(m_tamano, 2, 1);
    // Spans the three count rows; the stretch on column 1 takes the spare width and keeps the
    // button at the right.
    cuentas->addWidget(m_detener, 0, 2, 3, 1, Qt::AlignRight | Qt::AlignVCenter);
    cuentas->setColumnStretch(1, 1);

    auto *capas = new QVBoxLayout(this);
    capas->addWidget(titular);
    capas->addWidget(espera);
    capas->addWidget(m_seleccionando);
    capas->addLayout(cuentas);
}

void frmSeleccionando::EstablecerSeleccionando(const QString &texto)
{
    // setText just schedules a repaint, so the text shows once the event loop runs.
    m_seleccionando->setText(texto);
}

void frmSeleccionando::EstablecerContadores(const QString &archivos, const QString &carpetas, const QString &tamano)
{
    m_archivos->setText(archivos);
    m_carpetas->setText(carpetas);
    m_tamano->setText(tamano);
}

void frmSeleccionando::showEvent(QShowEvent *event)
{
    // The counts of an earlier check are not shown; the stop request is
    // cleared by each check as it starts, never here, so that showing the box
    // again cannot lose a stop the user asked for.
    if (!event->spontaneous()) {
        // A show event from the window system, as after minimising, is spontaneous and keeps the
        // counts of the running check.
        m_archivos->clear();
        m_carpetas->clear();
        m_tamano->clear();
    }
    QDialog::showEvent(event);
}

// QDialog's close event calls reject too, and ignores the close while the box stays visible. Since
// the base version is not called, close() does not end a visible box either; hide() does.
void frmSeleccionando::reject()
{
    // Escape and the close box stop the check; the check closes the box.
    emit Detener();
}

} // namespace archpick

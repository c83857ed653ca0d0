/*
 * Builds a fixed-size splash window round a read-only text box; each call to show it replaces the
 * text and centres the window on its screen. Nothing here waits or closes the window: the caller
 * has to keep events running while the message is up and hide it afterwards.
 */
#include "tray/frmErrorDiscreto.h"

#include <QFont>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// 6810 x 1065 twips at 15 twips to the pixel.
constexpr int Ancho = 454;
constexpr int Alto = 71;
} // namespace

frmErrorDiscreto::frmErrorDiscreto(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmErrorDiscreto"));
    setFixedSize(Ancho, Alto);

    m_texto = new QPlainTextEdit(this);
    m_texto->setObjectName(QStringLiteral("Text1"));
    m_texto->setReadOnly(true);
    m_texto->setFrameShape(QFrame::NoFrame);
    m_texto->setFocusPolicy(Qt::NoFocus);
    QFont letra(QStringLiteral("Verdana"));
    letra.setPointSizeF(8.25);
    m_texto->setFont(letra);
    QPalette colores = m_texto->palette();
    // The box paints its background with Base, so Base takes the button colour too, or the text
    // would sit on an edit field's background.
    const QColor fondo = colores.color(QPalette::Button);
    colores.setColor(QPalette::Base, fondo);
    colores.setColor(QPalette::Window, fondo);
    colores.setColor(QPalette::Text, QColor(0xC0, 0x00, 0x00));
    m_texto->setPalette(colores);
    setPalette(colores);
    setAutoFillBackground(true);

    auto *caja = new QVBoxLayout(this);
    caja->setContentsMargins(0, 0, 0, 0);
    caja->addWidget(m_texto);
}

QString frmErrorDiscreto::Texto() const
{
    return m_texto->toPlainText();
}

void frmErrorDiscreto::Mostrar(const QString &texto)
{
    m_texto->setPlainText(texto);
    if (const QScreen *pantalla = screen()) {
        // On a 1920 x 1040 area at the origin the centre is (959, 519), which puts the top left
        // corner at (733, 484). Without a screen the window keeps its position.
        QRect zona(QPoint(), size());
        zona.moveCenter(pantalla->availableGeometry().center());
        move(zona.topLeft());
    }
    show();
    raise();
}

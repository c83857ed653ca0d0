/*
 * Shows a small main window with the logged-on user in its status bar and saves the program's
 * state on closing.
 */
#include "client/core/VentanaProvisional.h"

#include "client/core/MainMod.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>

VentanaProvisional::VentanaProvisional(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frm_Principal"));
    setWindowTitle(QStringLiteral("Salvix"));
    // With no settings object the name is simply empty, and the window still opens.
    const QString usuario = MainMod::objConfig ? MainMod::objConfig->Usuario().trimmed() : QString();
    auto *estado = new QLabel(QStringLiteral("Sesión iniciada como %1").arg(usuario), this);
    estado->setObjectName(QStringLiteral("lblEstado"));
    estado->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(estado);
    resize(640, 420);
}

void VentanaProvisional::closeEvent(QCloseEvent *evento)
{
    MainMod::GuardarAlSalir();
    evento->accept();
}

/*
 * Builds the dialog that changes the service password and passes its four texts to
 * CambioClaveServicio, which decides the outcome. The accept button and Enter in a password box
 * both lead to Aceptar. The dialog closes as accepted only when the logic returns true; otherwise
 * it stays open with the typed texts untouched.
 */
#include "client/core/frmCambiarClaveServicio.h"

#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

frmCambiarClaveServicio::frmCambiarClaveServicio(SesionBqz &sesion, QWidget *parent)
    : QDialog(parent)
    , m_logica(sesion, MainMod::CarpetaProgramas())
{
    setObjectName(QStringLiteral("frmCambiarClaveServicio"));
    setWindowTitle(QStringLiteral("Modificar clave de servicio"));
    setModal(true);

    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("Text2"));
    m_usuario->setReadOnly(true);
    // The read-only box takes the button colour as its background, so it looks different from the
    // boxes that can be edited.
    QPalette gris = m_usuario->palette();
    gris.setColor(QPalette::Base, gris.color(QPalette::Button));
    m_usuario->setPalette(gris);
    m_actual = new TxtBoxPwd(this);
    m_actual->setObjectName(QStringLiteral("TxtBoxPwd1"));
    m_nueva = new TxtBoxPwd(this);
    m_nueva->setObjectName(QStringLiteral("TxtBoxPwd2"));
    m_confirmacion = new TxtBoxPwd(this);
    m_confirmacion->setObjectName(QStringLiteral("TxtBoxPwd3"));
    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("Command1"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then click
    // one of them in addition to the KeyPress handling below.
    m_aceptar->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);

    auto *rejilla = new QGridLayout(this);
    rejilla->addWidget(new QLabel(QStringLiteral("Usuario:"), this), 0, 0);
    rejilla->addWidget(m_usuario, 0, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Clave actual:"), this), 1, 0);
    rejilla->addWidget(m_actual, 1, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Nueva clave"), this), 2, 0);
    rejilla->addWidget(m_nueva, 2, 1, 1, 2);
    rejilla->addWidget(new QLabel(QStringLiteral("Confirmación de la clave"), this), 3, 0);
    rejilla->addWidget(m_confirmacion, 3, 1, 1, 2);
    rejilla->addWidget(m_aceptar, 4, 1);
    rejilla->addWidget(m_cancelar, 4, 2);
    // The dialog follows the layout's size hint and cannot be resized by the user.
    rejilla->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_aceptar, &QPushButton::clicked, this, &frmCambiarClaveServicio::Aceptar);
    // Enter in any of the password boxes accepts, as in the log-on dialog.
    for (TxtBoxPwd *caja : {m_actual, m_nueva, m_confirmacion}) {
        // Code 13 is the carriage return; other keys pass through unchanged.
        connect(caja, &TxtBoxPwd::KeyPress, this, [this](int &codigo) {
            if (codigo == 13)
                Aceptar();
        });
    }
    // Cancel, Escape and the close box change nothing: QDialog's reject.
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    if (sesion.objConfig)
        m_usuario->setText(sesion.objConfig->Usuario());
}

void frmCambiarClaveServicio::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    m_actual->setFocus();
}

void frmCambiarClaveServicio::Aceptar()
{
    // Enter calls this slot without going through the button, so the disabled state has to be
    // checked here as well. It also stops a second run while the logic holds the button disabled.
    if (!m_aceptar->isEnabled())
        return;
    if (m_logica.Aceptar(m_usuario->text(), m_actual->Texto(), m_nueva->Texto(), m_confirmacion->Texto(),
            [this](bool si) { m_aceptar->setEnabled(si); }))
        accept();
}

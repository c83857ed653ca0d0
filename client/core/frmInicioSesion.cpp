/*
 * Runs the log-on at start-up: it collects user and password, lets InicioSesion attempt the
 * connection, and closes as accepted only when the result is Conectado. After any other result the
 * dialog stays open for another try. The cancel button, Escape and a window close all pass through
 * Cancelar, which calls MainMod::Terminar before rejecting.
 */
#include "client/core/frmInicioSesion.h"

#include "client/controls/CajaImagen.h"
#include "client/core/ImagenDialogo.h"
#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

frmInicioSesion::frmInicioSesion(SesionBqz &sesion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_logica(sesion, MainMod::CarpetaProgramas())
{
    setObjectName(QStringLiteral("frmInicioSesion"));
    setWindowTitle(QStringLiteral("Inicio de sesión en Salvix"));
    setModal(true);

    m_imagen = new controles::CajaImagen(this);
    m_imagen->setObjectName(QStringLiteral("Picture1"));
    m_imagen->setFixedSize(64, 64);
    auto *explicacion = new QLabel(QStringLiteral("Introduzca un código de usuario de Salvix y su contraseña de "
                                                  "validación para iniciar sesión en el servicio"),
        this);
    explicacion->setObjectName(QStringLiteral("Label1"));
    explicacion->setWordWrap(true);
    explicacion->setTextFormat(Qt::PlainText);
    auto *etiquetaUsuario = new QLabel(QStringLiteral("Usuario:"), this);
    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("Text2"));
    auto *etiquetaClave = new QLabel(QStringLiteral("Contraseña:"), this);
    m_clave = new TxtBoxPwd(this);
    m_clave->setObjectName(QStringLiteral("text1"));
    m_conectar = new QPushButton(QStringLiteral("Conectar"), this);
    m_conectar->setObjectName(QStringLiteral("Command1"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command2"));
    // Enter belongs to the boxes, not to a default button.
    m_conectar->setAutoDefault(false);
    // With auto-default left on, Enter in a box could also click one of the buttons, on top of the
    // connections made below.
    m_cancelar->setAutoDefault(false);

    auto *rejilla = new QGridLayout(this);
    rejilla->addWidget(m_imagen, 0, 0, 3, 1, Qt::AlignTop);
    rejilla->addWidget(explicacion, 0, 1, 1, 3);
    rejilla->addWidget(etiquetaUsuario, 1, 1);
    rejilla->addWidget(m_usuario, 1, 2, 1, 2);
    rejilla->addWidget(etiquetaClave, 2, 1);
    rejilla->addWidget(m_clave, 2, 2, 1, 2);
    rejilla->addWidget(m_conectar, 3, 2);
    rejilla->addWidget(m_cancelar, 3, 3);
    rejilla->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_conectar, &QPushButton::clicked, this, &frmInicioSesion::Conectar);
    connect(m_cancelar, &QPushButton::clicked, this, &frmInicioSesion::Cancelar);
    // The two boxes report Enter differently: the plain line edit has its own signal, while
    // TxtBoxPwd passes the key code, 13 for Enter.
    connect(m_usuario, &QLineEdit::returnPressed, this, &frmInicioSesion::Conectar);
    connect(m_clave, &TxtBoxPwd::KeyPress, this, [this](int &codigo) {
        if (codigo == 13)
            Conectar();
    });

    // The user code from the settings is only a suggestion; the box stays editable, and Conectar
    // reads whatever it holds then.
    if (sesion.objConfig)
        m_usuario->setText(sesion.objConfig->Usuario());
    CargarImagenClave(m_cargador, *m_imagen, MainMod::CarpetaProgramas());
}

frmInicioSesion::~frmInicioSesion() = default;

void frmInicioSesion::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    // The user is normally filled in already, so typing starts at the password.
    m_clave->setFocus();
}

void frmInicioSesion::Conectar()
{
    // Enter in either box arrives here even while the button is disabled, so this check keeps a
    // second attempt from starting during one in progress.
    if (!m_conectar->isEnabled())
        return;
    const auto resultado
        = m_logica.Conectar(m_usuario->text(), m_clave->Texto(), [this](bool si) { m_conectar->setEnabled(si); });
    switch (resultado) {
    case InicioSesion::Resultado::Conectado:
        accept();
        break;
    // Only a failed connection empties the password box; the remaining results leave both boxes as
    // typed.
    case InicioSesion::Resultado::FalloConexion:
        m_clave->setTexto(QString());
        break;
    default:
        break;
    }
}

void frmInicioSesion::Cancelar()
{
    // Set before Terminar, so that a close event raised while the program is ending does not enter
    // Cancelar a second time.
    m_terminando = true;
    MainMod::Terminar(0);
    reject();
}

void frmInicioSesion::closeEvent(QCloseEvent *evento)
{
    // An accepted dialog may also receive a close event, and that one must not end the process.
    // The result is Rejected until accept() runs, so closing an unanswered dialog takes this
    // branch.
    if (!m_terminando && result() != QDialog::Accepted) {
        Cancelar();
        evento->accept();
        return;
    }
    QDialog::closeEvent(evento);
}

void frmInicioSesion::keyPressEvent(QKeyEvent *evento)
{
    // Left to QDialog, Escape would only reject the dialog and skip the call to Terminar.
    if (evento->key() == Qt::Key_Escape) {
        Cancelar();
        return;
    }
    QDialog::keyPressEvent(evento);
}

/*
 * Asks for a password and leaves the outcome in MainMod::ResultadoClave when the dialog closes.
 * Aceptar has ComprobacionClavePaso judge the typed text: a right password or the last allowed
 * failure closes the dialog, while any other failure keeps it open for another try. The cancel
 * paths store their own value. Each show event restarts the check, so set the request text and the
 * comparison password before opening the prompt.
 */
#include "client/core/frmClavePaso.h"

#include "client/controls/CajaImagen.h"
#include "client/core/ImagenDialogo.h"
#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"

#include "common/Utilidades.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>

// The customised flags ask for a title bar only, without requesting a close button or system menu.
frmClavePaso::frmClavePaso(const SesionBqz &sesion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmClavePaso"));
    setWindowTitle(QStringLiteral("Clave de paso"));
    setModal(true);

    m_imagen = new controles::CajaImagen(this);
    m_imagen->setObjectName(QStringLiteral("Picture1"));
    m_imagen->setFixedSize(64, 64);
    m_peticion = new QLabel(this);
    m_peticion->setObjectName(QStringLiteral("Label1"));
    m_peticion->setWordWrap(true);
    m_peticion->setTextFormat(Qt::PlainText);
    m_usuario = new QLineEdit(this);
    m_usuario->setObjectName(QStringLiteral("Text2"));
    m_usuario->setReadOnly(true);
    QPalette gris = m_usuario->palette();
    gris.setColor(QPalette::Base, gris.color(QPalette::Button));
    m_usuario->setPalette(gris);
    m_clave = new TxtBoxPwd(this);
    m_clave->setObjectName(QStringLiteral("text1"));
    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("Command1"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command2"));
    m_aceptar->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);

    auto *rejilla = new QGridLayout(this);
    rejilla->addWidget(m_imagen, 0, 0, 3, 1, Qt::AlignTop);
    rejilla->addWidget(m_peticion, 0, 1, 1, 2);
    rejilla->addWidget(m_usuario, 1, 1, 1, 2);
    rejilla->addWidget(m_clave, 2, 1, 1, 2);
    rejilla->addWidget(m_aceptar, 3, 1);
    rejilla->addWidget(m_cancelar, 3, 2);
    rejilla->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_aceptar, &QPushButton::clicked, this, &frmClavePaso::Aceptar);
    connect(m_cancelar, &QPushButton::clicked, this, &frmClavePaso::Cancelar);
    connect(m_clave, &TxtBoxPwd::KeyPress, this, [this](int &codigo) {
        if (codigo == 13)
            Aceptar();
    });

    if (sesion.objConfig)
        m_usuario->setText(sesion.objConfig->Usuario());
    CargarImagenClave(m_cargador, *m_imagen, MainMod::CarpetaProgramas());
}

frmClavePaso::~frmClavePaso() = default;

void frmClavePaso::setTxtPeticion(const QString &texto)
{
    // The text is kept apart from the label because showEvent writes it there again.
    m_txtPeticion = texto;
    m_peticion->setText(texto);
}

void frmClavePaso::showEvent(QShowEvent *evento)
{
    QDialog::showEvent(evento);
    m_comprobacion.Reiniciar();
    m_peticion->setText(m_txtPeticion);
    m_clave->setFocus();
}

void frmClavePaso::Aceptar()
{
    // A hidden prompt has already given its answer, so a late call must neither use up an attempt
    // nor overwrite that answer.
    if (!isVisible())
        return;
    switch (m_comprobacion.Comprobar(m_clave->Texto())) {
    case ComprobacionClavePaso::Resultado::Correcta:
        // The answer is stored before accept(), so it is in place once the dialog's modal run
        // ends.
        MainMod::ResultadoClave = MainMod::ClaveCorrecta;
        accept();
        break;
    case ComprobacionClavePaso::Resultado::Agotada:
        // This ends in reject() just like a cancellation, so the dialog's return code cannot tell
        // the two apart; ResultadoClave can.
        MainMod::ResultadoClave = MainMod::ClaveIntentosAgotados;
        reject();
        break;
    case ComprobacionClavePaso::Resultado::Reintentar:
        Utilidades::MostrarMensaje(QStringLiteral("La clave no es correcta. Vuelva a intentarlo."),
            Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
        // The wrong text is removed and the focus returned so that the next attempt starts from an
        // empty box.
        m_clave->setTexto(QString());
        m_clave->setFocus();
        break;
    }
}

void frmClavePaso::Cancelar()
{
    MainMod::ResultadoClave = MainMod::ClaveCancelada;
    reject();
}

void frmClavePaso::closeEvent(QCloseEvent *evento)
{
    // Only a close of the visible prompt counts as a cancellation. A close event that arrives once
    // accept() or reject() has hidden it leaves the stored answer alone.
    if (isVisible())
        MainMod::ResultadoClave = MainMod::ClaveCancelada;
    QDialog::closeEvent(evento);
}

void frmClavePaso::keyPressEvent(QKeyEvent *evento)
{
    // QDialog's own Escape handling calls reject() directly, which would close the prompt with an
    // old value left in ResultadoClave.
    if (evento->key() == Qt::Key_Escape) {
        Cancelar();
        return;
    }
    QDialog::keyPressEvent(evento);
}

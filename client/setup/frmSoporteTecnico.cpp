/*
 * Shows a modal form for contact data and remarks, checks what was typed and sends it as a support
 * request. The constructor lays out the controls and connects the two buttons; the boxes are
 * emptied in showEvent, so one instance can be shown again and again. The send button runs Enviar,
 * which takes a single copy of the input through Campos, has ConsultaSoporte check it and send it,
 * and closes the dialog once the send succeeds. The session is held by reference and read at the
 * send, so it must outlive the dialog.
 */
#include "client/setup/frmSoporteTecnico.h"

#include "client/core/MainMod.h"
#include "client/core/MostrarErrorPeticion.h"
#include "client/core/Puntero.h"
#include "common/Utilidades.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

QLabel *Titulo(const QString &texto, QWidget *padre)
{
    auto *etiqueta = new QLabel(texto, padre);
    QFont negrita = etiqueta->font();
    negrita.setBold(true);
    etiqueta->setFont(negrita);
    return etiqueta;
}

// The object name lets findChild reach the box from outside; it goes through fromLatin1, so keep
// it to plain Latin-1 text.
QLineEdit *Caja(const char *nombre, QWidget *padre)
{
    auto *caja = new QLineEdit(padre);
    caja->setObjectName(QString::fromLatin1(nombre));
    return caja;
}

} // namespace

frmSoporteTecnico::frmSoporteTecnico(const SesionBqz &sesion, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("frmSoporteTecnico"));
    setWindowTitle(QStringLiteral("Obtener soporte técnico"));
    setModal(true);
    QFont fuente(QStringLiteral("Tahoma"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);

    auto *marco = new QGroupBox(QStringLiteral("Rellene el siguiente formulario para obtener soporte técnico"), this);
    // The style sheet below selects by this object name, so the two must change together.
    marco->setObjectName(QStringLiteral("Frame1"));
    // Only the caption takes the highlight colour, not the labels inside.
    marco->setStyleSheet(QStringLiteral("QGroupBox#Frame1::title { color: palette(highlight); }"));

    m_telefono = Caja("Text1", marco);
    m_fax = Caja("Text5", marco);
    m_email = Caja("Text2", marco);
    m_departamento = Caja("Text3", marco);
    m_atencion = Caja("Text4", marco);
    m_observaciones = new QPlainTextEdit(marco);
    m_observaciones->setObjectName(QStringLiteral("Text6"));
    m_observaciones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the buttons instead of putting a tab character in the text.
    m_observaciones->setTabChangesFocus(true);
    m_observaciones->setMinimumHeight(110);

    auto *contacto = Titulo(QStringLiteral("Información de contacto"), marco);
    auto *usuario = Titulo(QStringLiteral("Observaciones del usuario"), marco);
    auto *indique = new QLabel(
        QStringLiteral("Indique detalladamente sus dudas o el problema exacto que está experimentando:"), marco);
    indique->setWordWrap(true);

    auto *rejilla = new QGridLayout;
    rejilla->addWidget(new QLabel(QStringLiteral("Teléfono:"), marco), 0, 0);
    rejilla->addWidget(m_telefono, 0, 1);
    rejilla->addWidget(new QLabel(QStringLiteral("Fax:"), marco), 0, 2);
    rejilla->addWidget(m_fax, 0, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("E-mail:"), marco), 1, 0);
    rejilla->addWidget(m_email, 1, 1, 1, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("Departamento:"), marco), 2, 0);
    rejilla->addWidget(m_departamento, 2, 1, 1, 3);
    rejilla->addWidget(new QLabel(QStringLiteral("A la atención de:"), marco), 3, 0);
    rejilla->addWidget(m_atencion, 3, 1, 1, 3);
    rejilla->setColumnStretch(1, 1);
    rejilla->setColumnStretch(3, 1);

    auto *capaMarco = new QVBoxLayout(marco);
    capaMarco->addWidget(contacto);
    capaMarco->addLayout(rejilla);
    capaMarco->addSpacing(6);
    capaMarco->addWidget(usuario);
    capaMarco->addWidget(indique);
    capaMarco->addWidget(m_observaciones);

    m_enviar = new QPushButton(QStringLiteral("Enviar consulta"), this);
    m_enviar->setObjectName(QStringLiteral("Command2"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command1"));
    // Esc cancels (QDialog's reject). Neither button is the default, so
    // Enter in a box sends nothing; Space presses the focused button.
    m_enviar->setAutoDefault(false);
    m_cancelar->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(m_enviar);
    botones->addWidget(m_cancelar);

    auto *capa = new QVBoxLayout(this);
    capa->addWidget(marco);
    capa->addLayout(botones);
    // Runs last because sizeHint comes from the finished layout. expandedTo takes the larger value
    // in each direction: a hint of 450x400 gives 480x400, one of 520x400 stays 520x400.
    setFixedSize(QSize(480, sizeHint().height()).expandedTo(sizeHint()));

    connect(m_enviar, &QPushButton::clicked, this, &frmSoporteTecnico::Enviar);
    connect(m_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

ConsultaSoporte::Campos frmSoporteTecnico::Campos() const
{
    // toPlainText() would turn non-breaking spaces into plain ones; the
    // observations go out exactly as typed, each line break as "\n".
    QString observaciones = m_observaciones->document()->toRawText();
    // The raw text marks the end of a paragraph with U+2029 and a line break inside one
    // (Shift+Enter) with U+2028; both have to become "\n".
    observaciones.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    observaciones.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return {
        m_telefono->text(), m_fax->text(), m_email->text(), m_departamento->text(), m_atencion->text(), observaciones};
}

void frmSoporteTecnico::showEvent(QShowEvent *evento)
{
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; clearing then would wipe a half-written request.
    if (!evento->spontaneous()) {
        for (QLineEdit *caja : {m_telefono, m_fax, m_email, m_departamento, m_atencion})
            caja->clear();
        m_observaciones->clear();
        m_telefono->setFocus();
    }
    QDialog::showEvent(evento);
}

void frmSoporteTecnico::Enviar()
{
    const ConsultaSoporte::Campos campos = Campos();
    // An empty text means the input passed. Otherwise it is the message to show, and the early
    // return leaves the dialog open with the input in place.
    const QString fallo = ConsultaSoporte::Comprobar(campos);
    if (!fallo.isEmpty()) {
        Utilidades::MostrarMensaje(fallo, Utilidades::Indicadores::IconoAviso);
        return;
    }
    // The client of the main window; without one (no log-on yet) a client
    // with no endpoint answers the send with its own connection error.
    const nuvex::ClientePeticionesPtr cliente
        = m_sesion.objCom ? m_sesion.objCom : std::make_shared<nuvex::ClientePeticiones>();
    // Both ways out below end with Normal; a new return path after this line needs the same call.
    Puntero::Ocupado();
    // The local shared pointer keeps the client alive through the send and the error report, even
    // if the session gets another one meanwhile.
    if (ConsultaSoporte::Enviar(*cliente, campos)) {
        Utilidades::MostrarMensaje(ConsultaSoporte::MensajeEnviada, Utilidades::Indicadores::IconoInformacion);
        Puntero::Normal();
        accept();
        return;
    }
    MostrarErrorPeticion(*cliente, ConsultaSoporte::TitularError);
    Puntero::Normal();
}

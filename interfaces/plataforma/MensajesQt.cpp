/*
 * Shows a message as a modal Qt box and turns the button pressed back into a Respuesta. Mostrar
 * maps the icon and each answer of the button set to their Qt counterparts, then remembers which
 * button stands for which answer. After the box closes, that record, not Qt's result code, decides
 * what the caller gets. The three helpers are plain mappings that keep no state.
 */
#include "plataforma/MensajesQt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace plataforma {

namespace {

// Passing a standard button lets QMessageBox assign the role by which it arranges the row; only
// the caption is replaced afterwards. Ninguna, or a number outside the enum, gives NoButton.
QMessageBox::StandardButton BotonQt(Mensajes::Respuesta r)
{
    switch (r) {
    case Mensajes::Respuesta::Aceptar:
        return QMessageBox::Ok;
    case Mensajes::Respuesta::Cancelar:
        return QMessageBox::Cancel;
    case Mensajes::Respuesta::Anular:
        return QMessageBox::Abort;
    case Mensajes::Respuesta::Reintentar:
        return QMessageBox::Retry;
    case Mensajes::Respuesta::Omitir:
        return QMessageBox::Ignore;
    case Mensajes::Respuesta::Si:
        return QMessageBox::Yes;
    case Mensajes::Respuesta::No:
        return QMessageBox::No;
    case Mensajes::Respuesta::Ninguna:
        break;
    }
    return QMessageBox::NoButton;
}

QMessageBox::Icon IconoQt(Mensajes::Icono i)
{
    switch (i) {
    case Mensajes::Icono::Error:
        return QMessageBox::Critical;
    case Mensajes::Icono::Pregunta:
        return QMessageBox::Question;
    case Mensajes::Icono::Aviso:
        return QMessageBox::Warning;
    case Mensajes::Icono::Informacion:
        return QMessageBox::Information;
    case Mensajes::Icono::Ninguno:
        break;
    }
    return QMessageBox::NoIcon;
}

QString TextoBoton(Mensajes::Respuesta r)
{
    switch (r) {
    case Mensajes::Respuesta::Aceptar:
        return QStringLiteral("Aceptar");
    case Mensajes::Respuesta::Cancelar:
        return QStringLiteral("Cancelar");
    case Mensajes::Respuesta::Anular:
        return QStringLiteral("Anular");
    case Mensajes::Respuesta::Reintentar:
        return QStringLiteral("Reintentar");
    case Mensajes::Respuesta::Omitir:
        return QStringLiteral("Omitir");
    case Mensajes::Respuesta::Si:
        return QStringLiteral("Sí");
    case Mensajes::Respuesta::No:
        return QStringLiteral("No");
    case Mensajes::Respuesta::Ninguna:
        break;
    }
    return QString();
}

} // namespace

Mensajes::Respuesta MensajesQt::Mostrar(const Mensaje &mensaje)
{
    QMessageBox caja(QApplication::activeWindow());
    caja.setTextFormat(Qt::PlainText);
    caja.setText(mensaje.texto);
    caja.setWindowTitle(mensaje.titulo);
    caja.setIcon(IconoQt(mensaje.icono));
    const QList<Respuesta> respuestas = RespuestasDe(mensaje.botones);
    // Pairs each button with its answer in the order of RespuestasDe, for the loops before and
    // after exec. The box owns the buttons, so these pointers hold only while caja lives.
    QList<std::pair<QAbstractButton *, Respuesta>> botones;
    for (const Respuesta r : respuestas) {
        QPushButton *b = caja.addButton(BotonQt(r));
        b->setText(TextoBoton(r)); // the programs speak Spanish whatever the system's language
        botones.append({b, r});
    }
    // An index out of range already comes back as the first answer, so one button of the set
    // matches.
    const Respuesta porDefecto = RespuestaPorDefecto(mensaje);
    for (const auto &[boton, r] : std::as_const(botones)) {
        if (r == porDefecto)
            caja.setDefaultButton(static_cast<QPushButton *>(boton));
        // Esc answers Cancel where there is one, and OK on a lone OK button.
        if (r == Respuesta::Cancelar || respuestas.size() == 1)
            caja.setEscapeButton(boton);
    }
    caja.exec();
    for (const auto &[boton, r] : std::as_const(botones)) {
        if (caja.clickedButton() == boton)
            return r;
    }
    // Reached when no recorded button was clicked: a set with Cancelar counts as cancelled, any
    // other answers its default.
    return respuestas.contains(Respuesta::Cancelar) ? Respuesta::Cancelar : porDefecto;
}

} // namespace plataforma

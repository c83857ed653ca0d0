#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace plataforma {

// The one message box of the programs. Icons, button sets and answers carry
// the numbers of the standard message-box flags and answer codes, so callers
// that hold such flags convert them with DesdeIndicadores. Texts are always
// shown as plain text. The instance in place without a display writes the
// message to standard error and answers the default button; programs with a
// display put a MensajesQt in place, tests a fake that answers for the user.
class Mensajes
{
public:
    enum class Icono { Ninguno = 0, Error = 16, Pregunta = 32, Aviso = 48, Informacion = 64 };
    enum class Botones {
        Aceptar = 0,
        AceptarCancelar = 1,
        AnularReintentarOmitir = 2,
        SiNoCancelar = 3,
        SiNo = 4,
        ReintentarCancelar = 5,
    };
    enum class Respuesta {
        Ninguna = 0,
        Aceptar = 1,
        Cancelar = 2,
        Anular = 3,
        Reintentar = 4,
        Omitir = 5,
        Si = 6,
        No = 7
    };

    struct Mensaje
    {
        QString texto;
        QString titulo;
        Icono icono = Icono::Ninguno;
        Botones botones = Botones::Aceptar;
        int botonPorDefecto = 0; // index into RespuestasDe(botones)
    };

    virtual ~Mensajes();
    // Shows the message modally and answers the button pressed.
    virtual Respuesta Mostrar(const Mensaje &mensaje) = 0;

    // The answers of a button set, in the order the buttons stand.
    static QList<Respuesta> RespuestasDe(Botones botones);
    // The answer of the message's default button (the first one when the
    // index is out of range).
    static Respuesta RespuestaPorDefecto(const Mensaje &mensaje);
    // Reads standard message-box flags: buttons in the low four bits, the icon
    // in the next four, the default button (0, 1 or 2) in bits 8 to 11.
    // Unknown button or icon values fall back to Aceptar and no icon.
    static Mensaje DesdeIndicadores(const QString &texto, quint32 indicadores, const QString &titulo);

    static std::shared_ptr<Mensajes> Actual();
    // nullptr puts the display-free instance back.
    static void Establecer(std::shared_ptr<Mensajes> mensajes);
};

} // namespace plataforma

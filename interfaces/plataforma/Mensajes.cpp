/*
 * Translates message requests into sets of buttons, icons and default answers, and keeps the
 * replaceable instance that shows them. The ordered list of answers for a button set is the common
 * base: a default button is an index into it, both when flags are decoded and when an unattended
 * answer is picked. The console instance prints the message and returns that default at once.
 */
#include "plataforma/Mensajes.h"

#include "plataforma/Costura.h"

#include <cstdio>

namespace plataforma {

namespace {

// Without a display nobody can answer: the message is kept on standard error
// and the default button is taken, as an unattended program needs.
class MensajesConsola : public Mensajes
{
public:
    Respuesta Mostrar(const Mensaje &mensaje) override
    {
        const QByteArray texto = QStringLiteral("[%1] %2\n").arg(mensaje.titulo, mensaje.texto).toUtf8();
        std::fwrite(texto.constData(), 1, static_cast<size_t>(texto.size()), stderr);
        std::fflush(stderr);
        return RespuestaPorDefecto(mensaje);
    }
};

Costura<Mensajes> &Holder()
{
    static Costura<Mensajes> costura([] { return std::make_shared<MensajesConsola>(); });
    return costura;
}

} // namespace

Mensajes::~Mensajes() = default;

QList<Mensajes::Respuesta> Mensajes::RespuestasDe(Botones botones)
{
    switch (botones) {
    case Botones::Aceptar:
        return {Respuesta::Aceptar};
    case Botones::AceptarCancelar:
        return {Respuesta::Aceptar, Respuesta::Cancelar};
    case Botones::AnularReintentarOmitir:
        return {Respuesta::Anular, Respuesta::Reintentar, Respuesta::Omitir};
    case Botones::SiNoCancelar:
        return {Respuesta::Si, Respuesta::No, Respuesta::Cancelar};
    case Botones::SiNo:
        return {Respuesta::Si, Respuesta::No};
    case Botones::ReintentarCancelar:
        return {Respuesta::Reintentar, Respuesta::Cancelar};
    }
    // Reached only by a value outside the cases above; it keeps the list from being empty, which
    // the first() in RespuestaPorDefecto relies on.
    return {Respuesta::Aceptar};
}

Mensajes::Respuesta Mensajes::RespuestaPorDefecto(const Mensaje &mensaje)
{
    const QList<Respuesta> respuestas = RespuestasDe(mensaje.botones);
    // A message filled in by hand may carry any index: with SiNo, 1 gives No, while 2 or -1 falls
    // back to Si.
    if (mensaje.botonPorDefecto < 0 || mensaje.botonPorDefecto >= respuestas.size())
        return respuestas.first();
    return respuestas.at(mensaje.botonPorDefecto);
}

Mensajes::Mensaje Mensajes::DesdeIndicadores(const QString &texto, quint32 indicadores, const QString &titulo)
{
    Mensaje m;
    m.texto = texto;
    m.titulo = titulo;
    // The flags pack three fields of four bits: buttons lowest, then icon, then default button.
    // For example 0x134 gives button set 4, icon 0x30 (48, Aviso) and default index 1.
    const quint32 botones = indicadores & 0xFu;
    m.botones = botones <= 5 ? static_cast<Botones>(botones) : Botones::Aceptar;
    switch (indicadores & 0xF0u) {
    case 16:
        m.icono = Icono::Error;
        break;
    case 32:
        m.icono = Icono::Pregunta;
        break;
    case 48:
        m.icono = Icono::Aviso;
        break;
    case 64:
        m.icono = Icono::Informacion;
        break;
    default:
        m.icono = Icono::Ninguno;
        break;
    }
    m.botonPorDefecto = static_cast<int>((indicadores >> 8) & 0xFu);
    // Needs `botones` decoded first, as the list's length depends on it. No set has more than
    // three answers, so an index of 3 always becomes 0.
    if (m.botonPorDefecto >= RespuestasDe(m.botones).size())
        m.botonPorDefecto = 0;
    return m;
}

std::shared_ptr<Mensajes> Mensajes::Actual()
{
    return Holder().Actual();
}

void Mensajes::Establecer(std::shared_ptr<Mensajes> mensajes)
{
    Holder().Establecer(std::move(mensajes));
}

} // namespace plataforma

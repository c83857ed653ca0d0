/*
 * Answers, from the role and the page number alone, where the wizard goes next or back, what its
 * header says and which buttons are enabled. It keeps no state: the caller holds the current page
 * and passes it in each time. The order of the walk is written twice, as arrays for the step
 * captions and as switches for the moves, so a change to one needs the same change in the other.
 */
#include "client/setup/PasosAsistente.h"

#include <array>

namespace {

constexpr std::array<int, 7> RecorridoPrimero = {0, 6, 1, 2, 3, 4, 5};
constexpr std::array<int, 2> RecorridoAgregado = {0, 5};

template <std::size_t N> int Posicion(const std::array<int, N> &recorrido, int pagina)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (recorrido[i] == pagina)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// Pages 1 to 4 follow one another by number, so the default adds one; the contract, numbered 6,
// has to jump back to 1. The final page returns itself. With no role chosen, page 0 leads to the
// final page, but BotonesDe keeps "Siguiente" disabled there.
int PasosAsistente::Siguiente(Rol rol, int pagina)
{
    switch (pagina) {
    case PaginaRol:
        return rol == Rol::Primero ? PaginaContrato : PaginaFinal;
    case PaginaContrato:
        return PaginaCuenta;
    case PaginaFinal:
        return PaginaFinal;
    default:
        return pagina + 1;
    }
}

// Mirrors Siguiente: the default covers pages 2 to 4, and the final page goes back to 4 or 0
// depending on the role.
int PasosAsistente::Anterior(Rol rol, int pagina)
{
    switch (pagina) {
    case PaginaCuenta:
        return PaginaContrato;
    case PaginaContrato:
        return PaginaRol;
    case PaginaFinal:
        return rol == Rol::Primero ? PaginaNotificaciones : PaginaRol;
    case PaginaRol:
        return PaginaRol;
    default:
        return pagina - 1;
    }
}

QString PasosAsistente::Titulo(Rol rol, int pagina)
{
    int posicion = -1;
    int total = 0;
    if (rol == Rol::Primero) {
        posicion = Posicion(RecorridoPrimero, pagina);
        total = static_cast<int>(RecorridoPrimero.size());
    } else if (rol == Rol::Agregado) {
        posicion = Posicion(RecorridoAgregado, pagina);
        total = static_cast<int>(RecorridoAgregado.size());
    }
    // The position is -1 when no role is chosen or the page is not in the role's walk; page 3 of
    // an added workstation, for example, gets an empty caption.
    if (posicion < 0)
        return pagina == PaginaRol ? QStringLiteral("Paso Inicial") : QString();
    // Positions count from zero: for a first workstation page 1 is at position 2, which gives
    // "Paso 3 de 7".
    return QStringLiteral("Paso %1 de %2").arg(posicion + 1).arg(total);
}

QString PasosAsistente::Explicacion(int pagina)
{
    switch (pagina) {
    case PaginaRol:
        return QStringLiteral("Escoja si desea configurar un puesto de trabajo inicial o agregar un nuevo puesto.");
    case PaginaContrato:
        return QStringLiteral("Lea cuidadosamente el acuerdo de licencia siguiente.");
    case PaginaCuenta:
        return QStringLiteral("Validación en el servicio. Indique su código de usuario y la clave de validación.");
    case PaginaCarpeta:
        return QStringLiteral("Configurar una carpeta de trabajo común.");
    case PaginaClave:
        return QStringLiteral("Seguridad y privacidad. Escoja una clave criptográfica y un método para el cifrado de "
                              "información.");
    case PaginaNotificaciones:
        return QStringLiteral("Notificaciones. Indique qué direcciones de email deberían recibir mensajes "
                              "informativos o alertas acerca de incidencias en copias de seguridad.");
    case PaginaFinal:
        return QStringLiteral("Final del asistente de configuración.");
    default:
        return QString();
    }
}

PasosAsistente::Botones PasosAsistente::BotonesDe(Rol rol, int pagina, const Condiciones &condiciones)
{
    // All three buttons start disabled, so each case names only those it may enable. The final
    // page therefore never offers "Siguiente", and page 0 never offers "Anterior".
    Botones b;
    switch (pagina) {
    case PaginaRol:
        b.siguiente = rol == Rol::Primero || (rol == Rol::Agregado && condiciones.rutaComunValida);
        break;
    case PaginaContrato:
        b.anterior = true;
        b.siguiente = condiciones.contratoAceptado;
        break;
    case PaginaCuenta:
        b.anterior = true;
        b.siguiente = condiciones.cuentaValidada;
        break;
    case PaginaFinal:
        b.finalizar = true;
        b.anterior = true;
        break;
    default:
        b.anterior = true;
        b.siguiente = true;
        break;
    }
    return b;
}

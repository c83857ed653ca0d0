// The one message box of the programs.
#include "common/Utilidades.h"

#include "plataforma/Mensajes.h"

namespace Utilidades {

int MostrarMensaje(const QString &mensaje, quint32 indicadores, const QString &titulo)
{
    // An exception from the box ends as 0, the same answer as having no current Mensajes, so a
    // caller reporting an error does not get a second one thrown at it.
    try {
        const auto mensajes = plataforma::Mensajes::Actual();
        if (!mensajes)
            return 0;
        const QString tituloMostrado = titulo.isEmpty() ? QString(NombreProducto) : titulo;
        return static_cast<int>(
            mensajes->Mostrar(plataforma::Mensajes::DesdeIndicadores(mensaje, indicadores, tituloMostrado)));
    } catch (...) {
        return 0;
    }
}

} // namespace Utilidades

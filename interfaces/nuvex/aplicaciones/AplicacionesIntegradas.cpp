/*
 * Keeps the applications in one shared collection and finds them by data folder, its key, or by
 * program folder, which needs a scan.
 */
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"

namespace nuvex {

AplicacionesIntegradas::AplicacionesIntegradas()
    : m_aplicaciones(std::make_shared<ColeccionAplicaciones>())
{
}

AplicacionIntegradaPtr AplicacionesIntegradas::Aplicacion(const QString &rutaDatos) const
{
    if (m_aplicaciones->Existe(rutaDatos))
        return m_aplicaciones->Elemento(rutaDatos);
    // With "/datos" as key, a request for "/datos/" succeeds here; a second miss raises from
    // Elemento.
    return m_aplicaciones->Elemento(AplicacionIntegrada::SinSeparadorFinal(rutaDatos));
}

AplicacionIntegradaPtr AplicacionesIntegradas::ObtenerAplicacion(const QString &ruta) const
{
    const QString buscada = AplicacionIntegrada::SinSeparadorFinal(ruta);
    for (int i = 0; i < m_aplicaciones->Cantidad(); ++i) {
        AplicacionIntegradaPtr a = m_aplicaciones->En(i);
        // Agregar refuses null applications, so `a` is dereferenced unchecked.
        if (AplicacionIntegrada::SinSeparadorFinal(a->Ruta()) == buscada)
            return a;
    }
    return nullptr;
}

} // namespace nuvex

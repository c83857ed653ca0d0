#pragma once

#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/ColeccionAplicaciones.h"

#include <QString>

#include <memory>

namespace nuvex {

// The holder of the registered integrated applications. Callers add each
// application to Aplicaciones under its data folder (RutaDatos) and read them
// back in that order.
class AplicacionesIntegradas
{
public:
    AplicacionesIntegradas();

    // The very collection the holder keeps: what a caller adds to it stays.
    ColeccionAplicacionesPtr Aplicaciones() const { return m_aplicaciones; }

    // The application kept under the data folder `rutaDatos` (taken as given,
    // else without one trailing "/"); raises nuvex::Error when there is none.
    AplicacionIntegradaPtr Aplicacion(const QString &rutaDatos) const;
    // The first application whose program folder (Ruta) is `ruta`, both taken
    // without one trailing "/"; nullptr when there is none.
    AplicacionIntegradaPtr ObtenerAplicacion(const QString &ruta) const;

private:
    ColeccionAplicacionesPtr m_aplicaciones;
};

using AplicacionesIntegradasPtr = std::shared_ptr<AplicacionesIntegradas>;

} // namespace nuvex

/*
 * Judges each typed password and counts the wrong ones against a limit kept between 1 and 255.
 */
#include "client/core/ComprobacionClavePaso.h"

#include <algorithm>

void ComprobacionClavePaso::setMaxIntentos(int maximo)
{
    m_maxIntentos = std::clamp(maximo, 1, 255);
}

ComprobacionClavePaso::Resultado ComprobacionClavePaso::Comprobar(const QString &texto)
{
    if (!texto.trimmed().isEmpty() && texto == m_claveCompara)
        return Resultado::Correcta;
    m_intentos = std::min(m_intentos + 1, 255);
    // With the default limit of 3, two wrong texts give Reintentar and the third gives Agotada.
    return m_intentos >= m_maxIntentos ? Resultado::Agotada : Resultado::Reintentar;
}

/*
 * Converts twips to whole pixels by dividing by the twips one pixel covers, worked out for each
 * axis on every call. The resolution is the one fixed through EstablecerPuntosPorPulgada, else the
 * primary screen's, else 96.
 */
#include "common/Twips.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

constexpr double kTwipsPorPulgada = 1440.0;
constexpr double kPuntosPredeterminados = 96.0;

struct Resolucion
{
    std::optional<double> x;
    std::optional<double> y;
};

// Set by tests only, from the user-interface thread.
Resolucion &Fijada()
{
    static Resolucion resolucion;
    return resolucion;
}

double Puntos(const std::optional<double> &fijados, bool horizontal)
{
    // A fixed value of zero or less counts as not fixed, so the callers never divide by zero.
    if (fijados && *fijados > 0)
        return *fijados;
    const QScreen *pantalla = QGuiApplication::primaryScreen();
    if (pantalla == nullptr)
        return kPuntosPredeterminados;
    const double puntos = horizontal ? pantalla->logicalDotsPerInchX() : pantalla->logicalDotsPerInchY();
    return puntos > 0 ? puntos : kPuntosPredeterminados;
}

} // namespace

double Twips::PorPixelX()
{
    return kTwipsPorPulgada / Puntos(Fijada().x, true);
}

double Twips::PorPixelY()
{
    return kTwipsPorPulgada / Puntos(Fijada().y, false);
}

int Twips::APixelesX(double twips)
{
    return static_cast<int>(std::lround(twips / PorPixelX()));
}

int Twips::APixelesY(double twips)
{
    return static_cast<int>(std::lround(twips / PorPixelY()));
}

QRect Twips::APixeles(double izquierda, double arriba, double ancho, double alto)
{
    // Position and size are rounded separately: at 96 dpi, left 8 and width 8 give 1 and 1, a
    // right edge of 2, though 16 twips alone round to 1.
    return {APixelesX(izquierda), APixelesY(arriba), APixelesX(ancho), APixelesY(alto)};
}

void Twips::EstablecerPuntosPorPulgada(std::optional<double> x, std::optional<double> y)
{
    Fijada() = {x, y};
}

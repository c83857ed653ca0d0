#pragma once

#include <QRect>

#include <optional>

// Twips (1440 to the inch) and pixels: the one conversion of the windows,
// through the screen's logical resolution (15 twips to a pixel at 96 dpi).
// A test fixes the resolution with EstablecerPuntosPorPulgada, since the
// offscreen and virtual displays all report 96 dpi.
class Twips
{
public:
    // The screen's twips per pixel; 15 without a screen.
    static double PorPixelX();
    static double PorPixelY();
    // Nearest pixel (halves away from zero).
    static int APixelesX(double twips);
    static int APixelesY(double twips);
    static double DesdePixelesX(int pixeles) { return pixeles * PorPixelX(); }
    static double DesdePixelesY(int pixeles) { return pixeles * PorPixelY(); }
    // A rectangle given in twips, in pixels.
    static QRect APixeles(double izquierda, double arriba, double ancho, double alto);

    // std::nullopt goes back to the screen's resolution.
    static void EstablecerPuntosPorPulgada(std::optional<double> x, std::optional<double> y);
};

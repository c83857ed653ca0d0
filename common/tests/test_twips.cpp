#include "common/Twips.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

class TwipsRedondeo : public testing::Test
{
protected:
    void TearDown() override { Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt); }
};

// Every window lays itself out through this one conversion, so its rounding
// is the windows' rounding: nearest pixel, halves away from zero, each axis
// at its own resolution.
TEST_F(TwipsRedondeo, AlPixelMasCercanoPorEje)
{
    struct Caso
    {
        double dpiX, dpiY;
        double twips;
        int x, y;
    };
    const Caso casos[] = {
        {96, 96, 0, 0, 0},
        {96, 96, 1500, 100, 100},
        {96, 96, 7, 0, 0}, // under half a pixel
        {96, 96, 7.5, 1, 1}, // half a pixel goes up
        {96, 96, 1600, 107, 107}, // 106.67
        {96, 96, 6800, 453, 453}, // 453.33
        {96, 96, 5865, 391, 391},
        {96, 96, -7.5, -1, -1}, // and down below zero
        {96, 96, -22, -1, -1},
        {120, 96, 1440, 120, 96}, // an inch at each axis's resolution
        {120, 96, 6, 1, 0}, // half a pixel at 12 twips, under half at 15
        {144, 72, 1000, 100, 50},
    };
    for (const Caso &c : casos) {
        Twips::EstablecerPuntosPorPulgada(c.dpiX, c.dpiY);
        EXPECT_EQ(Twips::APixelesX(c.twips), c.x) << c.twips << " twips at " << c.dpiX;
        EXPECT_EQ(Twips::APixelesY(c.twips), c.y) << c.twips << " twips at " << c.dpiY;
    }
}

TEST_F(TwipsRedondeo, RectanguloYVuelta)
{
    Twips::EstablecerPuntosPorPulgada(96, 120);
    EXPECT_EQ(Twips::APixeles(2400, 30, 645, 615), QRect(160, 3, 43, 51));
    EXPECT_DOUBLE_EQ(Twips::DesdePixelesX(43), 645.0);
    EXPECT_DOUBLE_EQ(Twips::DesdePixelesY(51), 612.0);
}

TEST_F(TwipsRedondeo, SinResolucionFijadaLaDeLaPantallaOQuince)
{
    // A resolution of zero or below is none: the screen's counts (96 dpi on
    // the test platform), and 15 twips to a pixel without a screen.
    Twips::EstablecerPuntosPorPulgada(0, -3);
    EXPECT_DOUBLE_EQ(Twips::PorPixelX(), 15.0);
    EXPECT_DOUBLE_EQ(Twips::PorPixelY(), 15.0);
    Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
    EXPECT_EQ(Twips::APixelesX(5925), 395);
}

} // namespace

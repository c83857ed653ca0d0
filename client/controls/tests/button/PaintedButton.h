/*
 * Gives button tests their pictures, property bags and a ready-made button. DeBolsa ties a model
 * to a recording host and a fixed-metrics text engine; a test sets the state with Estado, paints
 * with Pintar, then reads pixels with P or inspects the members directly.
 */
#pragma once

#include "FakeTextEngine.h"
#include "RecordingHost.h"

#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/ButtonPainter.h"

#include <initializer_list>
#include <utility>

namespace controles::pruebas {

inline ButtonPicture Cuadrado(int lado, uint32_t color)
{
    ButtonPicture p;
    p.kind = ButtonPicture::Kind::Bitmap;
    p.width = p.height = lado;
    p.pixels.assign(static_cast<size_t>(lado * lado), color);
    return p;
}

inline PropertyBag Bolsa(std::initializer_list<std::pair<const char *, QVariant>> valores)
{
    PropertyBag b;
    for (const auto &[n, v] : valores)
        b.Set(QString::fromLatin1(n), v);
    return b;
}

// A button read from `bolsa`, sized, driven through its behaviour and painted with the fixed-metrics text, at
// `escala` device pixels a logical pixel.
struct DeBolsa
{
    DeBolsa(const PropertyBag &bolsa, int ancho, int alto, double escala = 1.0)
        : superficie(ButtonCanvas::DeviceLength(ancho, escala), ButtonCanvas::DeviceLength(alto, escala))
        , ancho(ancho)
        , alto(alto)
        , escala(escala)
    {
        // The model is sized in logical pixels while the surface is in device pixels: 90 x 30 at
        // scale 2 paints on 180 x 60.
        modelo.ReadProperties(bolsa);
        modelo.OnResize(ancho, alto);
    }
    BufferPixeles &Pintar(IThemeEngine *tema = nullptr)
    {
        if (escala == 1.0) {
            pintor.Paint(superficie, texto, tema);
        } else {
            ButtonCanvas lienzo(superficie, ancho, alto, escala);
            pintor.Paint(lienzo, texto, tema);
        }
        return superficie;
    }
    uint32_t P(int x, int y) const { return superficie.Pixel(x, y); }
    // 0 normal, 1 hot, 2 pressed.
    void Estado(int e)
    {
        // Pressed goes through hot: 2 runs both steps.
        if (e >= 1)
            modelo.OnMouseMove(true);
        if (e == 2)
            modelo.OnMouseDown(1, 0, 5, 5);
    }

    // Members are initialised in declaration order, so colores and host must stay above modelo,
    // and modelo above pintor.
    SystemColours colores;
    RecordingHost host;
    ButtonModel modelo {host, colores};
    ButtonPainter pintor {modelo};
    FakeTextEngine texto;
    BufferPixeles superficie;
    int ancho;
    int alto;
    double escala;
};

} // namespace controles::pruebas

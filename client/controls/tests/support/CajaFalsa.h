#pragma once

#include "client/controls/ICajaImagen.h"

#include <QStringList>

#include <vector>

namespace controles::prueba {

// A display-free picture box for the tests: it keeps its background colour, its own picture and its drawing as
// real pixels, as the widget does, and records what the loader asked of it.
class CajaFalsa : public ICajaImagen
{
public:
    CajaFalsa(QSize exterior, uint32_t fondo, int borde = 0);

    void Cls() override;
    QSize TamanoExterior() const override { return m_exterior; }
    void FijarTamanoExterior(QSize tamano) override;
    QSize TamanoInterior() const override;
    QSize TwipsPorPixel() const override { return {15, 15}; }
    std::optional<BufferPixeles> CapturarPixeles(QRect zona) const override;
    void PintarMapa(const BufferPixeles &mapa, QRect destino) override;
    void ConservarDibujo() override;

    // What the box shows inside its border.
    BufferPixeles Imagen() const;

    bool capturaPosible = true;
    // Outer size at each capture, and the destination of each drawing.
    mutable std::vector<QSize> tamanosCaptura;
    std::vector<QRect> destinos;
    int conservaciones = 0;
    int borrados = 0;

private:
    BufferPixeles Base() const;

    QSize m_exterior;
    uint32_t m_fondo;
    int m_borde;
    BufferPixeles m_picture;
    BufferPixeles m_dibujo;
};

} // namespace controles::prueba

#pragma once

#include "client/controls/ICajaImagen.h"

namespace controles::fuzz {

// A picture box over a pixel buffer for the fuzz targets: it sizes, clears, gives and takes pixels as a real box
// does, and counts the drawings.
class CajaMemoria : public ICajaImagen
{
public:
    void Cls() override { m_dibujo = Fondo(); }
    QSize TamanoExterior() const override { return m_tamano; }
    void FijarTamanoExterior(QSize tamano) override;
    QSize TamanoInterior() const override { return m_tamano; }
    QSize TwipsPorPixel() const override { return {15, 15}; }
    std::optional<BufferPixeles> CapturarPixeles(QRect zona) const override;
    void PintarMapa(const BufferPixeles &mapa, QRect destino) override;
    void ConservarDibujo() override { }

    int Dibujos() const { return m_dibujos; }

private:
    BufferPixeles Fondo() const { return BufferPixeles(m_tamano.width(), m_tamano.height(), 0x00C0FFFF); }

    QSize m_tamano {20, 20};
    BufferPixeles m_dibujo {20, 20, 0x00C0FFFF};
    int m_dibujos = 0;
};

} // namespace controles::fuzz

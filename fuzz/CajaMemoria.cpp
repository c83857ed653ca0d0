/*
 * Keeps a drawing in memory: fixing the size resets it, captures copy a zone of it pixel by pixel,
 * and painted maps are counted and written onto it.
 */
#include "CajaMemoria.h"

namespace controles::fuzz {

void CajaMemoria::FijarTamanoExterior(QSize tamano)
{
    m_tamano = tamano;
    m_dibujo = Fondo();
}

std::optional<BufferPixeles> CajaMemoria::CapturarPixeles(QRect zona) const
{
    BufferPixeles captura(zona.width(), zona.height());
    for (int y = 0; y < captura.Alto(); ++y)
        for (int x = 0; x < captura.Ancho(); ++x)
            captura.FijarPixel(x, y, m_dibujo.Pixel(zona.x() + x, zona.y() + y));
    return captura;
}

void CajaMemoria::PintarMapa(const BufferPixeles &mapa, QRect destino)
{
    ++m_dibujos;
    // The smaller of map and destination sets the limit; nothing is stretched.
    for (int y = 0; y < destino.height() && y < mapa.Alto(); ++y)
        for (int x = 0; x < destino.width() && x < mapa.Ancho(); ++x)
            m_dibujo.FijarPixel(destino.x() + x, destino.y() + y, mapa.Pixel(x, y));
}

} // namespace controles::fuzz

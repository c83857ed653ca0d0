/*
 * Keeps a picture box as two pixel layers, a lasting picture over the background colour and a
 * drawing on top, and works out the visible image from them on request. PintarMapa and
 * FijarTamanoExterior rebuild the drawing, Cls drops it, and ConservarDibujo turns what is visible
 * into the lasting picture, which a later Cls leaves in place.
 */
#include "CajaFalsa.h"

#include <algorithm>

namespace controles::prueba {

CajaFalsa::CajaFalsa(QSize exterior, uint32_t fondo, int borde)
    : m_exterior(exterior)
    , m_fondo(fondo)
    , m_borde(borde)
{
}

QSize CajaFalsa::TamanoInterior() const
{
    return QSize(std::max(0, m_exterior.width() - 2 * m_borde), std::max(0, m_exterior.height() - 2 * m_borde));
}

BufferPixeles CajaFalsa::Base() const
{
    const QSize interior = TamanoInterior();
    BufferPixeles base(interior.width(), interior.height(), m_fondo);
    for (int y = 0; y < m_picture.Alto(); ++y)
        for (int x = 0; x < m_picture.Ancho(); ++x)
            base.FijarPixel(x, y, m_picture.Pixel(x, y));
    return base;
}

BufferPixeles CajaFalsa::Imagen() const
{
    const QSize interior = TamanoInterior();
    // A drawing that does not match the interior size is ignored, so whoever changes the size must
    // rebuild it.
    if (!m_dibujo.Vacio() && m_dibujo.Ancho() == interior.width() && m_dibujo.Alto() == interior.height())
        return m_dibujo;
    return Base();
}

void CajaFalsa::Cls()
{
    m_dibujo = BufferPixeles();
    ++borrados;
}

void CajaFalsa::FijarTamanoExterior(QSize tamano)
{
    const BufferPixeles anterior = m_dibujo;
    // Must come before Base(), which measures the new interior; the old drawing is then copied
    // over that base from the top left.
    m_exterior = tamano;
    if (!anterior.Vacio()) {
        m_dibujo = Base();
        for (int y = 0; y < anterior.Alto(); ++y)
            for (int x = 0; x < anterior.Ancho(); ++x)
                m_dibujo.FijarPixel(x, y, anterior.Pixel(x, y));
    }
}

std::optional<BufferPixeles> CajaFalsa::CapturarPixeles(QRect zona) const
{
    // Recorded before the check below, so a refused capture is logged too.
    tamanosCaptura.push_back(m_exterior);
    if (!capturaPosible)
        return std::nullopt;
    const BufferPixeles visible = Imagen();
    BufferPixeles captura(zona.width(), zona.height(), 0);
    for (int y = 0; y < zona.height(); ++y)
        for (int x = 0; x < zona.width(); ++x) {
            const int xs = zona.x() + x, ys = zona.y() + y;
            // Points of the zone outside the visible image keep the initial 0.
            if (xs >= 0 && ys >= 0 && xs < visible.Ancho() && ys < visible.Alto())
                captura.FijarPixel(x, y, visible.Pixel(xs, ys));
        }
    return captura;
}

void CajaFalsa::PintarMapa(const BufferPixeles &mapa, QRect destino)
{
    destinos.push_back(destino);
    // Starts from the visible pixels, so earlier content outside the destination stays. A map 2
    // wide stretched to 5 reads columns 0, 0, 0, 1, 1.
    m_dibujo = Imagen();
    // Nearest-pixel stretching, as a plain stretch blit does.
    for (int y = 0; y < destino.height(); ++y)
        for (int x = 0; x < destino.width(); ++x)
            m_dibujo.FijarPixel(destino.x() + x, destino.y() + y,
                mapa.Pixel(x * mapa.Ancho() / destino.width(), y * mapa.Alto() / destino.height()));
}

void CajaFalsa::ConservarDibujo()
{
    m_picture = Imagen();
    ++conservaciones;
}

} // namespace controles::prueba

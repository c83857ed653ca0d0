/*
 * Turns rows of 1, 4, 8, 24 or 32 bits per pixel into a display-free picture and hands it to a
 * picture box. The palette methods write into one description per depth, and Crear resolves
 * indices through the description of its depth, so a palette has to be set before the rows are
 * converted; a later palette change does not reach a picture already made. The result waits in
 * m_pendiente, where a new successful creation replaces it, until DrawBitmap paints it and empties
 * the slot.
 */
#include "CBitmap.h"

#include "client/controls/MuestrasPNG.h"

#include <algorithm>
#include <cstdlib>

namespace controles {

namespace {

// Divides with halves going to the even neighbour, in whole numbers: the doubled remainder is
// compared with the divisor. 5 / 2 has quotient 2 and doubled remainder 2, a tie on an even
// quotient, so it stays 2; 7 / 2 ties on 3 and becomes 4. The sign is put back at the end, so -7 /
// 2 gives -4.
int RedondearDivision(int64_t numerador, int64_t divisor)
{
    // A zero or negative divisor, such as a box that reports no twips per pixel, answers 0 instead
    // of dividing.
    if (divisor <= 0)
        return 0;
    const bool negativo = numerador < 0;
    const int64_t n = negativo ? -numerador : numerador;
    int64_t q = n / divisor;
    const int64_t r2 = 2 * (n % divisor);
    if (r2 > divisor || (r2 == divisor && q % 2 == 1))
        ++q;
    return static_cast<int>(negativo ? -q : q);
}

} // namespace

// The palettes get their full size here, once: SetMonoPalette and GreyPalette write into them
// without checking the size.
CBitmap::CBitmap()
{
    m_bits1.bmiColors.resize(2);
    m_bits4.bmiColors.resize(16);
    m_bits8.bmiColors.resize(256);
    m_bits1.bmiHeader.biBitCount = 1;
    m_bits4.bmiHeader.biBitCount = 4;
    m_bits8.bmiHeader.biBitCount = 8;
    m_bits24.bmiHeader.biBitCount = 24;
    m_bits32.bmiHeader.biBitCount = 32;
}

// Any depth not listed lands on the 32-bit description, so callers have to reject unknown depths
// themselves.
DescripcionBitmap &CBitmap::DescripcionDe(int bits)
{
    switch (bits) {
    case 1:
        return m_bits1;
    case 4:
        return m_bits4;
    case 8:
        return m_bits8;
    case 24:
        return m_bits24;
    default:
        return m_bits32;
    }
}

const DescripcionBitmap &CBitmap::Descripcion(int bits) const
{
    // The cast only shares the switch above; DescripcionDe picks a member and changes nothing.
    return const_cast<CBitmap *>(this)->DescripcionDe(bits);
}

std::vector<uint8_t> CBitmap::GreyPalette(int profundidad, bool marca)
{
    if (profundidad != 16 && (profundidad < 1 || profundidad > 8))
        return {};
    // Comes after the depth check, so a rejected depth leaves the palette alone. Levels copied
    // below fill only the first entries and the rest stay black.
    std::fill(m_bits8.bmiColors.begin(), m_bits8.bmiColors.end(), CuadroRGB {});
    const int niveles = profundidad == 16 ? 256 : 1 << profundidad;
    // The step is 255, 85, 17 or 1 for depths 1, 2, 4 and 8, so the last level is exactly 255.
    const int paso = RedondearDivision(255, niveles - 1);
    std::vector<uint8_t> triples(static_cast<size_t>(niveles) * 3);
    std::vector<CuadroRGB> cuadros(static_cast<size_t>(niveles));
    for (int i = 0; i < niveles; ++i) {
        const uint8_t v = static_cast<uint8_t>(std::min(255, i * paso));
        triples[3 * static_cast<size_t>(i)] = triples[3 * static_cast<size_t>(i) + 1]
            = triples[3 * static_cast<size_t>(i) + 2] = v;
        cuadros[static_cast<size_t>(i)] = CuadroRGB {v, v, v, 0};
    }
    // Depth 2, and depths 1 and 4 when `marca` is set, use the 256-entry palette because their
    // pixels are looked up as whole bytes. Depth 1 without `marca` and depth 16 copy into no
    // palette and only return their triples.
    std::vector<CuadroRGB> *destino = nullptr;
    if ((profundidad == 1 && marca) || profundidad == 2 || (profundidad == 4 && marca) || profundidad == 8)
        destino = &m_bits8.bmiColors;
    else if (profundidad == 4)
        destino = &m_bits4.bmiColors;
    if (destino)
        std::copy(cuadros.begin(), cuadros.end(), destino->begin());
    return triples;
}

void CBitmap::SetMonoPalette(int modo)
{
    const CuadroRGB negro {0, 0, 0, 0};
    const CuadroRGB blanco {255, 255, 255, 0};
    m_bits1.bmiColors[0] = modo == 0 ? blanco : negro;
    m_bits1.bmiColors[1] = modo == 1 ? blanco : negro;
}

// The triples come red first while an entry stores blue first, hence the reversed order. An
// incomplete triple counts as missing: 7 bytes fill entries 0 and 1, and the others turn black.
// Surplus triples are ignored.
void CBitmap::Copiar(std::vector<CuadroRGB> &destino, const std::vector<uint8_t> &paleta)
{
    for (size_t i = 0; i < destino.size(); ++i)
        destino[i] = 3 * i + 2 < paleta.size() ? CuadroRGB {paleta[3 * i + 2], paleta[3 * i + 1], paleta[3 * i], 0}
                                               : CuadroRGB {};
}

void CBitmap::SetMonoPaletteFromPLTE(const std::vector<uint8_t> &paleta)
{
    Copiar(m_bits1.bmiColors, paleta);
}

void CBitmap::SetPalette16(const std::vector<uint8_t> &paleta)
{
    Copiar(m_bits4.bmiColors, paleta);
}

void CBitmap::SetPalette256(const std::vector<uint8_t> &paleta)
{
    Copiar(m_bits8.bmiColors, paleta);
}

DescripcionBitmap &CBitmap::FijarCabecera(int bits, int ancho, int alto, bool arribaPrimero, int entradas)
{
    DescripcionBitmap &d = DescripcionDe(bits);
    d.bmiHeader.biWidth = ancho;
    // In a device-independent bitmap a negative height marks rows stored from the top down.
    d.bmiHeader.biHeight = arribaPrimero ? -alto : alto;
    d.bmiHeader.biBitCount = static_cast<int16_t>(bits);
    d.bmiHeader.biClrUsed = bits <= 8 ? static_cast<uint32_t>(std::max(entradas, 0)) : 0;
    return d;
}

bool CBitmap::AdoptarBitmapRGB(BufferPixeles mapa, int bits, bool arribaPrimero)
{
    if (mapa.Vacio() || (bits != 24 && bits != 32))
        return false;
    // The size is read before the picture is moved away. `arribaPrimero` only marks the header
    // here, as a BufferPixeles already has its top row first.
    FijarCabecera(bits, mapa.Ancho(), mapa.Alto(), arribaPrimero, 0);
    m_pendiente = std::move(mapa);
    return true;
}

bool CBitmap::Crear(int bits, const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas)
{
    if (ancho < 1 || alto < 1)
        return false;
    // Both checks come before anything is stored, so a failure keeps the earlier header and
    // pending bitmap.
    const int64_t stride = MuestrasPNG::Stride(bits, ancho);
    if (static_cast<int64_t>(filas.size()) < stride * alto)
        return false;

    const DescripcionBitmap &d = FijarCabecera(bits, ancho, alto, arribaPrimero, entradas);

    // Entries that may be looked up: with 4 bits and `entradas` 3, indices 3 to 15 come out black;
    // with 0 all 16 count.
    size_t usadas = d.bmiColors.size();
    if (d.bmiHeader.biClrUsed > 0)
        usadas = std::min<size_t>(usadas, d.bmiHeader.biClrUsed);

    BufferPixeles mapa(ancho, alto);
    for (int y = 0; y < alto; ++y) {
        // For bottom-up rows the source is read from its end: with 3 rows, picture row 0 is source
        // row 2.
        const uint8_t *fila = filas.data() + (arribaPrimero ? y : alto - 1 - y) * stride;
        for (int x = 0; x < ancho; ++x) {
            uint32_t color = 0;
            if (bits <= 8) {
                size_t indice = 0;
                // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is byte 1 shifted
                // right by 5; at 4 bits, x = 3 is the low half of byte 1.
                if (bits == 1)
                    indice = (fila[x / 8] >> (7 - x % 8)) & 1;
                else if (bits == 4)
                    indice = x % 2 == 0 ? fila[x / 2] >> 4 : fila[x / 2] & 0x0F;
                else
                    indice = fila[x];
                if (indice < usadas)
                    color = d.bmiColors[indice].Color();
            } else {
                // The bytes are blue, green, red; at 32 bits the step is 4 and the fourth byte is
                // never read.
                const uint8_t *p = fila + static_cast<int64_t>(x) * (bits / 8);
                color = p[2] | (uint32_t {p[1]} << 8) | (uint32_t {p[0]} << 16);
            }
            mapa.FijarPixel(x, y, color);
        }
    }
    m_pendiente = std::move(mapa);
    return true;
}

bool CBitmap::CreateBitmap1(const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas)
{
    return Crear(1, filas, ancho, alto, arribaPrimero, entradas);
}

bool CBitmap::CreateBitmap4(const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas)
{
    return Crear(4, filas, ancho, alto, arribaPrimero, entradas);
}

bool CBitmap::CreateBitmap8(const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int entradas)
{
    return Crear(8, filas, ancho, alto, arribaPrimero, entradas);
}

bool CBitmap::CreateBitmapRGB(
    const std::vector<uint8_t> &filas, int ancho, int alto, bool arribaPrimero, int conmutador)
{
    if (conmutador == 1)
        return Crear(24, filas, ancho, alto, arribaPrimero, 0);
    if (conmutador == 0)
        return Crear(32, filas, ancho, alto, arribaPrimero, 0);
    // A bitmap already pending stays pending.
    return true;
}

bool CBitmap::DrawBitmap(int ancho, int alto, ICajaImagen *caja, bool redimensionar, int x, int y, bool setToBG)
{
    // Without a box the pending bitmap is dropped too, so it cannot turn up in a later drawing.
    if (!caja) {
        m_pendiente.reset();
        return false;
    }
    caja->Cls();
    const QSize tpp = caja->TwipsPorPixel();
    // With 15 twips per pixel a width of 100 becomes 1500 twips and comes back as 100.
    if (redimensionar && !setToBG)
        caja->FijarTamanoExterior(TwipsToPixels(PixelsToTwips(QSize(ancho, alto), tpp), tpp));

    QSize destino;
    if (setToBG) {
        destino = QSize(ancho, alto);
    } else {
        // Read after the resizing above. For an outer size of 100 x 80 and an inner one of 96 x
        // 76, the bitmap is drawn at 100 x 80 and the box grows to 104 x 84. Without resizing, the
        // bitmap takes the size the box already has.
        const QSize exterior = caja->TamanoExterior();
        const QSize interior = caja->TamanoInterior();
        if (interior.height() != exterior.height()) {
            // A border: the outer size is the picture's, and the box grows by its border.
            destino = exterior;
            caja->FijarTamanoExterior(QSize(exterior.width() + exterior.width() - interior.width(),
                exterior.height() + exterior.height() - interior.height()));
        } else {
            destino = interior;
        }
    }
    if (m_pendiente) {
        caja->PintarMapa(*m_pendiente, QRect(QPoint(x, y), destino));
        m_pendiente.reset();
    }
    // Runs even when nothing was pending, so the box then keeps its cleared state.
    caja->ConservarDibujo();
    return true;
}

QSize CBitmap::PixelsToTwips(QSize pixeles, QSize twipsPorPixel)
{
    return QSize(pixeles.width() * twipsPorPixel.width(), pixeles.height() * twipsPorPixel.height());
}

QSize CBitmap::TwipsToPixels(QSize twips, QSize twipsPorPixel)
{
    return QSize(RedondearDivision(twips.width(), twipsPorPixel.width()),
        RedondearDivision(twips.height(), twipsPorPixel.height()));
}

} // namespace controles

// The bitmap stage: grey and image palettes, bitmaps from device-independent rows, and drawing into a box.
#include "client/controls/CBitmap.h"

#include "CajaFalsa.h"
#include "Impresion.h"

#include <gtest/gtest.h>

#include <string>

using controles::BufferPixeles;
using controles::CBitmap;
using controles::CuadroRGB;
using controles::prueba::CajaFalsa;

namespace {

// Consecutive byte values, so a swapped channel or a shifted entry shows: PaletaDe(2, 10) is 10,
// 11, 12, 13, 14, 15. The cast wraps at 256, which the 768 bytes of PaletaDe(256, 0) rely on.
std::vector<uint8_t> PaletaDe(int entradas, int base)
{
    std::vector<uint8_t> p;
    for (int i = 0; i < entradas; ++i)
        for (int c = 0; c < 3; ++c)
            p.push_back(static_cast<uint8_t>(base + 3 * i + c));
    return p;
}

// Turns red, green, blue triples into the blue-first order of CuadroRGB: the triple 40, 41, 42
// becomes {42, 41, 40, 0}. Entries without a complete triple keep their initial value, so a short
// palette can be compared with a full table.
std::vector<CuadroRGB> Cuadros(const std::vector<uint8_t> &triples, size_t entradas)
{
    std::vector<CuadroRGB> c(entradas);
    for (size_t i = 0; i < entradas && 3 * i + 2 < triples.size(); ++i)
        c[i] = {triples[3 * i + 2], triples[3 * i + 1], triples[3 * i], 0};
    return c;
}

// Marks every palette so that a test sees which ones an operation wrote.
void Marcar(CBitmap &b)
{
    // The three marks differ: white then black, 0x22 bytes for 16 entries and 0x11 bytes for 256.
    b.SetMonoPalette(0);
    b.SetPalette16(std::vector<uint8_t>(48, 0x22));
    b.SetPalette256(std::vector<uint8_t>(768, 0x11));
}

} // namespace

TEST(PngBitmapPaletas, NivelesDeGrisYDondeSeCopian)
{
    // The step is 255 / (niveles - 1), as in 255 / 3 = 85 and 255 / 15 = 17, so the last level is
    // full white. The flag sends the levels of depths 1 and 4 to the 256-entry palette. Depth 16
    // returns 256 levels but stores none.
    struct Caso
    {
        int profundidad;
        bool marca;
        int niveles, paso;
        // Which palette takes the levels: 0 none, 2, 16 or 256 entries.
        int destino;
    } casos[] = {
        {1, false, 2, 255, 0},
        {1, true, 2, 255, 256},
        {2, false, 4, 85, 256},
        {2, true, 4, 85, 256},
        {4, false, 16, 17, 16},
        {4, true, 16, 17, 256},
        {8, false, 256, 1, 256},
        {16, false, 256, 1, 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE("profundidad " + std::to_string(caso.profundidad) + (caso.marca ? " con marca" : ""));
        CBitmap b;
        Marcar(b);
        // Taken after Marcar and before GreyPalette, so a palette that should stay untouched is
        // compared with its marks.
        const auto mono = b.Descripcion(1).bmiColors;
        const auto dieciseis = b.Descripcion(4).bmiColors;
        const std::vector<uint8_t> niveles = b.GreyPalette(caso.profundidad, caso.marca);

        std::vector<uint8_t> esperados;
        std::vector<CuadroRGB> cuadros;
        for (int i = 0; i < caso.niveles; ++i) {
            const uint8_t v = static_cast<uint8_t>(i * caso.paso);
            esperados.insert(esperados.end(), {v, v, v});
            cuadros.push_back({v, v, v, 0});
        }
        EXPECT_EQ(niveles, esperados);
        EXPECT_EQ(niveles.back(), 255);

        // The 256-entry palette is always cleared first.
        std::vector<CuadroRGB> ocho(256);
        // For the other targets ocho stays black, so a 0x11 mark left in the 256-entry palette
        // fails the test.
        if (caso.destino == 256)
            std::copy(cuadros.begin(), cuadros.end(), ocho.begin());
        EXPECT_EQ(b.Descripcion(8).bmiColors, ocho);
        EXPECT_EQ(b.Descripcion(4).bmiColors, caso.destino == 16 ? cuadros : dieciseis);
        // No case names the 2-entry palette as its target, so it must keep its marks throughout.
        EXPECT_EQ(b.Descripcion(1).bmiColors, mono);
    }
}

TEST(PngBitmapPaletas, PaletasDeLaImagen)
{
    CBitmap b;
    const CuadroRGB negro {0, 0, 0, 0};
    const CuadroRGB blanco {255, 255, 255, 0};

    b.SetMonoPalette(1);
    EXPECT_EQ(b.Descripcion(1).bmiColors, (std::vector<CuadroRGB> {negro, blanco}));
    b.SetMonoPalette(0);
    EXPECT_EQ(b.Descripcion(1).bmiColors, (std::vector<CuadroRGB> {blanco, negro}));
    // A value that is neither 0 nor 1 is accepted and gives two black entries.
    b.SetMonoPalette(7);
    EXPECT_EQ(b.Descripcion(1).bmiColors, (std::vector<CuadroRGB> {negro, negro}));

    // A 1-bit picture keeps its own colours, also with a single palette entry.
    b.SetMonoPaletteFromPLTE(PaletaDe(2, 10));
    EXPECT_EQ(b.Descripcion(1).bmiColors, Cuadros(PaletaDe(2, 10), 2));
    b.SetMonoPaletteFromPLTE(PaletaDe(1, 40));
    // The second entry must turn black instead of keeping the colour that the two-entry call
    // before it stored.
    EXPECT_EQ(b.Descripcion(1).bmiColors, (std::vector<CuadroRGB> {CuadroRGB {42, 41, 40, 0}, negro}));

    // Entries the picture's palette does not reach are black.
    b.SetPalette16(std::vector<uint8_t>(48, 0x33));
    // The 0x33 fill comes first so that entries 5 to 15 would show it if the shorter palette left
    // them alone.
    b.SetPalette16(PaletaDe(5, 1));
    EXPECT_EQ(b.Descripcion(4).bmiColors, Cuadros(PaletaDe(5, 1), 16));
    EXPECT_EQ(b.Descripcion(4).bmiColors[5], negro);

    // 900 bytes are 300 entries; the last 44 do not fit in the 256-entry palette and must be
    // ignored.
    std::vector<uint8_t> trescientas(900);
    for (size_t i = 0; i < trescientas.size(); ++i)
        trescientas[i] = static_cast<uint8_t>(i * 7);
    b.SetPalette256(trescientas);
    EXPECT_EQ(b.Descripcion(8).bmiColors, Cuadros(trescientas, 256));
}

namespace {

// Rows of `bits` per pixel for pixel values v(x, y), padding bytes set to 0xAA, top row first or not.
std::vector<uint8_t> FilasDib(int bits, int ancho, int alto, bool arribaPrimero, uint32_t (*valor)(int, int))
{
    // DIB rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words,
    // 16 bytes.
    const int stride = (bits * ancho + 31) / 32 * 4;
    std::vector<uint8_t> filas(static_cast<size_t>(stride * alto), 0xAA);
    for (int y = 0; y < alto; ++y) {
        // Bottom-up rows put y = 0 last, so both orders describe the same picture and share their
        // expected pixels.
        uint8_t *fila = filas.data() + (arribaPrimero ? y : alto - 1 - y) * stride;
        const int empaquetada = (bits * ancho + 7) / 8;
        // Clearing just the packed bytes lets the |= below build on zeros and leaves 0xAA in the
        // padding, where a reader with a wrong stride would meet it. A 1-bit row of 33 pixels
        // packs into 5 bytes and keeps 3 of padding.
        std::fill(fila, fila + empaquetada, 0);
        for (int x = 0; x < ancho; ++x) {
            const uint32_t v = valor(x, y);
            if (bits < 8) {
                // The leftmost pixel takes the highest bits. With 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0; with 1 bit, x = 10 falls in byte 1 and shifts by 5.
                fila[x * bits / 8] |= static_cast<uint8_t>(v << (8 - bits - (x * bits) % 8));
            } else {
                // Lowest byte first, so the low byte of the value lands at the pixel's first
                // address as blue.
                for (int c = 0; c < bits / 8; ++c)
                    fila[x * bits / 8 + c] = static_cast<uint8_t>(v >> (8 * c));
            }
        }
    }
    return filas;
}

uint32_t Indice1(int x, int y)
{
    // The index functions stay below 2^bits, since FilasDib shifts the value without masking it
    // and a larger one would spill into its neighbours. Both x and y affect the result, so swapped
    // axes or rows show up.
    return static_cast<uint32_t>((x + y) % 2);
}
uint32_t Indice4(int x, int y)
{
    return static_cast<uint32_t>((x * 3 + y) % 16);
}
uint32_t Indice8(int x, int y)
{
    return static_cast<uint32_t>((x * 29 + y * 7) % 256);
}
// Blue, green, red (and for 32 bits a fourth byte that must be ignored).
uint32_t Color24(int x, int y)
{
    // With x up to 32 and y up to 4, the products reach 160 and 36, so neither channel overflows
    // into the next.
    return static_cast<uint32_t>(x * 5) | (static_cast<uint32_t>(y * 9) << 8) | (0x40u << 16);
}
uint32_t Color32(int x, int y)
{
    return Color24(x, y) | 0x77000000u;
}

} // namespace

TEST(PngBitmapCreacion, FilasDeCadaProfundidadDanLosPixelesDeLaDescripcion)
{
    struct Caso
    {
        int bits;
        uint32_t (*valor)(int, int);
    } casos[] = {{1, Indice1}, {4, Indice4}, {8, Indice8}, {24, Color24}, {32, Color32}};
    // The widths cover rows that end inside a byte, rows that need padding and, at 33 pixels of 1
    // bit, a row that runs one bit into a second 32-bit word.
    for (const Caso &caso : casos)
        for (bool arribaPrimero : {true, false})
            for (int ancho : {1, 3, 10, 33}) {
                SCOPED_TRACE(std::to_string(caso.bits) + " bits, ancho " + std::to_string(ancho)
                    + (arribaPrimero ? ", de arriba abajo" : ", de abajo arriba"));
                const int alto = 5;
                CBitmap b;
                // The palettes are set before the bitmap is created, and the expected pixels of
                // the indexed depths are read back from them.
                b.SetMonoPalette(1);
                b.SetPalette16(PaletaDe(16, 3));
                b.SetPalette256(PaletaDe(256, 0));
                const auto filas = FilasDib(caso.bits, ancho, alto, arribaPrimero, caso.valor);
                bool creado = false;
                switch (caso.bits) {
                case 1:
                    creado = b.CreateBitmap1(filas, ancho, alto, arribaPrimero, 0);
                    break;
                case 4:
                    creado = b.CreateBitmap4(filas, ancho, alto, arribaPrimero, 0);
                    break;
                case 8:
                    creado = b.CreateBitmap8(filas, ancho, alto, arribaPrimero, 0);
                    break;
                default:
                    // The last argument chooses the layout: 1 for 24 bits, 0 for 32.
                    creado = b.CreateBitmapRGB(filas, ancho, alto, arribaPrimero, caso.bits == 24 ? 1 : 0);
                    break;
                }
                ASSERT_TRUE(creado);
                const auto &cabecera = b.Descripcion(caso.bits).bmiHeader;
                EXPECT_EQ(cabecera.biSize, 40);
                EXPECT_EQ(cabecera.biWidth, ancho);
                // A DIB header marks top-down rows with a negative height; the pixel map's own
                // height stays positive.
                EXPECT_EQ(cabecera.biHeight, arribaPrimero ? -alto : alto);
                EXPECT_EQ(cabecera.biPlanes, 1);
                EXPECT_EQ(cabecera.biBitCount, caso.bits);
                EXPECT_EQ(cabecera.biClrUsed, 0u);
                ASSERT_TRUE(b.Pendiente());
                const BufferPixeles &mapa = *b.Pendiente();
                ASSERT_EQ(mapa.Ancho(), ancho);
                ASSERT_EQ(mapa.Alto(), alto);
                for (int y = 0; y < alto; ++y)
                    for (int x = 0; x < ancho; ++x) {
                        // Indexed depths look the colour up. The others swap red and blue:
                        // Color24(1, 1) is 0x400905 and is expected as 0x050940. The masks also
                        // drop the 0x77 byte of the 32-bit values.
                        uint32_t esperado = 0;
                        const uint32_t v = caso.valor(x, y);
                        if (caso.bits <= 8)
                            esperado = b.Descripcion(caso.bits).bmiColors[v].Color();
                        else
                            esperado = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
                        ASSERT_EQ(mapa.Pixel(x, y), esperado) << "x " << x << " y " << y;
                    }
            }
}

TEST(PngBitmapCreacion, FilasCortasYConmutadoresDesconocidosNoCreanNada)
{
    CBitmap b;
    const auto filas = FilasDib(24, 5, 4, true, Color24);
    // Rows take 16 bytes for 15 of pixels, so the missing byte is just the last row's padding, and
    // the call must still fail.
    EXPECT_FALSE(b.CreateBitmapRGB(std::vector<uint8_t>(filas.begin(), filas.end() - 1), 5, 4, true, 1));
    // Three rows of 3 pixels need 4 bytes each, 12 in all, and 7 are given.
    EXPECT_FALSE(b.CreateBitmap8(std::vector<uint8_t>(7, 0), 3, 3, true, 0));
    EXPECT_FALSE(b.CreateBitmap1(filas, 0, 4, true, 0));
    EXPECT_FALSE(b.Pendiente());
    // An unknown layout switch reports success yet leaves no pending bitmap, so the return value
    // alone does not tell whether there is one to draw.
    EXPECT_TRUE(b.CreateBitmapRGB(filas, 5, 4, true, 2));
    EXPECT_FALSE(b.Pendiente());
}

TEST(PngBitmapCreacion, UnaPaletaLimitadaDejaEnNegroLosIndicesDeMas)
{
    CBitmap b;
    b.SetPalette256(PaletaDe(256, 0));
    // The pixel at x holds index x, and the last argument limits the palette to 2 colours. Index 5
    // must come out black although the 256-entry palette has a colour there.
    ASSERT_TRUE(
        b.CreateBitmap8(FilasDib(8, 8, 1, true, [](int x, int) { return static_cast<uint32_t>(x); }), 8, 1, true, 2));
    EXPECT_EQ(b.Descripcion(8).bmiHeader.biClrUsed, 2u);
    EXPECT_EQ(b.Pendiente()->Pixel(1, 0), b.Descripcion(8).bmiColors[1].Color());
    EXPECT_EQ(b.Pendiente()->Pixel(5, 0), 0u);
}

TEST(PngBitmapDibujo, LaCajaTomaElTamanoDeLaImagenSalvoConSetToBG)
{
    // The outer size is the picture plus the border on both sides: 7 + 2 * 2 = 11 and 4 + 2 * 2 =
    // 8. The drawing rectangle does not depend on the border.
    struct Caso
    {
        const char *nombre;
        int borde;
        bool setToBG;
        QSize exterior;
        QRect destino;
    } casos[] = {
        {"sin borde", 0, false, QSize(7, 4), QRect(2, 3, 7, 4)},
        {"con borde crece con el borde", 2, false, QSize(11, 8), QRect(2, 3, 7, 4)},
        {"SetToBG conserva el tamano", 0, true, QSize(50, 40), QRect(2, 3, 7, 4)},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        CBitmap b;
        ASSERT_TRUE(b.CreateBitmapRGB(FilasDib(24, 7, 4, true, Color24), 7, 4, true, 1));
        // A copy, because DrawBitmap gives up the pending bitmap and the pixels are compared
        // afterwards.
        const BufferPixeles mapa = *b.Pendiente();
        CajaFalsa caja(QSize(50, 40), 0x00C0FFFF, caso.borde);
        ASSERT_TRUE(b.DrawBitmap(7, 4, &caja, true, 2, 3, caso.setToBG));
        EXPECT_EQ(caja.TamanoExterior(), caso.exterior);
        ASSERT_EQ(caja.destinos.size(), 1u);
        EXPECT_EQ(caja.destinos[0], caso.destino);
        EXPECT_EQ(caja.borrados, 1);
        EXPECT_EQ(caja.conservaciones, 1);
        EXPECT_FALSE(b.Pendiente());
        // The picture lands unscaled at the offset, clipped by the box.
        const BufferPixeles imagen = caja.Imagen();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x)
                if (x + 2 < imagen.Ancho() && y + 3 < imagen.Alto()) {
                    ASSERT_EQ(imagen.Pixel(x + 2, y + 3), mapa.Pixel(x, y));
                }
        // Here the box is larger than the picture and (0, 0) lies outside the offset, so the
        // background must still show.
        if (caso.setToBG) {
            EXPECT_EQ(imagen.Pixel(0, 0), 0x00C0FFFFu);
        }
    }
}

TEST(PngBitmapDibujo, SinMapaPendienteSeBorraSeDimensionaYSeConserva)
{
    CBitmap b;
    CajaFalsa caja(QSize(30, 30), 0x00102030);
    // Without a bitmap the box still takes the 6 by 5 size and the call succeeds; just the drawing
    // step is left out.
    ASSERT_TRUE(b.DrawBitmap(6, 5, &caja, true, 0, 0, false));
    EXPECT_EQ(caja.TamanoExterior(), QSize(6, 5));
    EXPECT_TRUE(caja.destinos.empty());
    EXPECT_EQ(caja.borrados, 1);
    EXPECT_EQ(caja.conservaciones, 1);

    ASSERT_TRUE(b.CreateBitmapRGB(FilasDib(24, 2, 2, true, Color24), 2, 2, true, 1));
    // A null box makes the call fail, but the pending bitmap is dropped all the same, so a retry
    // would have nothing to draw.
    EXPECT_FALSE(b.DrawBitmap(2, 2, nullptr, true, 0, 0, false));
    EXPECT_FALSE(b.Pendiente());
}

TEST(PngBitmapDibujo, ConversionesEntreTwipsYPixeles)
{
    // tpp is twips per pixel for each axis. The 12 by 15 case shows that the axes are scaled
    // apart: 3 * 12 = 36 and 4 * 15 = 60.
    struct Caso
    {
        QSize entrada, tpp, twips, vuelta;
    } casos[] = {
        {QSize(10, 20), QSize(15, 15), QSize(150, 300), QSize(10, 20)},
        {QSize(3, 4), QSize(12, 15), QSize(36, 60), QSize(3, 4)},
    };
    for (const Caso &caso : casos) {
        EXPECT_EQ(CBitmap::PixelsToTwips(caso.entrada, caso.tpp), caso.twips);
        EXPECT_EQ(CBitmap::TwipsToPixels(caso.twips, caso.tpp), caso.vuelta);
    }
    // Rounding to the nearest pixel, halves to even.
    EXPECT_EQ(CBitmap::TwipsToPixels(QSize(250, 97), QSize(15, 15)), QSize(17, 6));
    // 250 / 15 = 16.67 gives 17 and 97 / 15 = 6.47 gives 6 above; here 2.5 goes down to 2 and 3.5
    // up to 4.
    EXPECT_EQ(CBitmap::TwipsToPixels(QSize(5, 7), QSize(2, 2)), QSize(2, 4));
}

TEST(PngBitmapMemoria, LosBufferesGrandesSeUsanEnterosMientrasOtrosVanYVienen)
{
    // Sizes about and above the one from which a buffer gets pages of its own, none a whole number of pages: each
    // keeps every word written to it, its last one included, while the others are made and freed.
    const size_t tamanos[]
        = {(size_t {4} << 20) / 4 - 1, (size_t {4} << 20) / 4, (size_t {4} << 20) / 4 + 1027, 5'000'001};
    std::vector<BufferPixeles::Almacen> bufferes;
    // Each buffer starts its count at a different value, so a word that came from another buffer
    // or another index is noticed. The cast keeps the low 32 bits.
    const auto valor = [](size_t buffer, size_t i) { return static_cast<uint32_t>(buffer * 0x9E3779B1u + i); };
    for (size_t b = 0; b < std::size(tamanos); ++b) {
        bufferes.emplace_back(tamanos[b]);
        for (size_t i = 0; i < tamanos[b]; ++i)
            bufferes[b][i] = valor(b, i);
    }
    // Empties one buffer while its neighbours live, then asks for a larger one, so that freed
    // memory can be reused next to data that must survive.
    bufferes[1] = {};
    bufferes[1].resize(tamanos[3]);
    // Copying over a buffer of another size must give it the new length and contents of its own,
    // equal to those of buffer 3.
    bufferes[2] = bufferes[3];
    // Buffer 1 is left out: after the resize it no longer holds the pattern. Reading starts once
    // all the changes are done, so damage from any of them shows here.
    for (size_t b : {size_t {0}, size_t {2}, size_t {3}}) {
        // Buffer 2 now carries the size and pattern of buffer 3.
        const size_t origen = b == 2 ? 3 : b;
        ASSERT_EQ(bufferes[b].size(), tamanos[origen]);
        for (size_t i = 0; i < tamanos[origen]; ++i)
            ASSERT_EQ(bufferes[b][i], valor(origen, i)) << "buffer " << b << " word " << i;
    }
}

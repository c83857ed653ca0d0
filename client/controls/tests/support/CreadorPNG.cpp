/*
 * Builds PNG files in memory from generated samples and works out the pixels a decoder should
 * return for them. Generar makes the samples, Lineas packs and filters them into scanlines,
 * Comprimir deflates the result, and PngConDatos wraps the stream in chunks; Png chains the last
 * three. Esperado goes straight from samples to colours without touching the encoded bytes, so it
 * can serve as an independent reference. Nothing is kept between calls, and the pseudo-random
 * parts depend only on the seeds passed in.
 */
#include "CreadorPNG.h"

#include "EscritorBits.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <stdexcept>

namespace controles::prueba {

namespace {

void AnadirU32(QByteArray &destino, uint32_t v)
{
    destino.append(static_cast<char>(v >> 24));
    destino.append(static_cast<char>(v >> 16));
    destino.append(static_cast<char>(v >> 8));
    destino.append(static_cast<char>(v));
}

// First column and column step, then first row and row step, of one interlace pass.
struct Pasada
{
    int x0, dx, y0, dy;
};
constexpr std::array<Pasada, 7> Adam7
    = {{{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}}};

// Linear congruential step modulo 2^32. The low 8 bits are dropped because in such a generator
// they repeat with very short periods, which would show up in the small remainders taken by the
// callers.
uint32_t Siguiente(uint32_t &estado)
{
    estado = estado * 1664525u + 1013904223u;
    return estado >> 8;
}

// Picks the neighbour (left, above, above left) closest to a + b - c. With a = 10, b = 20, c = 12
// the estimate is 18, the distances are 8, 2 and 6, and the result is 20. Ties must resolve in the
// order a, b, c, or a decoder would rebuild different bytes.
int Paeth(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

// Packs the pixels at `xs` of row `y` into bytes.
QByteArray Empaquetar(const ImagenPrueba &imagen, int y, const std::vector<int> &xs)
{
    const int d = imagen.profundidad;
    const int canales = imagen.Canales();
    QByteArray fila;
    if (d >= 8) {
        for (int x : xs)
            for (int c = 0; c < canales; ++c) {
                const uint16_t v = imagen.Muestra(x, y, c);
                // 16-bit samples are stored high byte first.
                if (d == 16)
                    fila.append(static_cast<char>(v >> 8));
                fila.append(static_cast<char>(v & 0xFF));
            }
        return fila;
    }
    // Depths under 8 have a single channel, and 1, 2 and 4 divide 8, so the count hits 8 exactly
    // and no sample straddles two bytes.
    int acumulado = 0, bits = 0;
    for (int x : xs) {
        acumulado = (acumulado << d) | imagen.Muestra(x, y, 0);
        bits += d;
        if (bits == 8) {
            fila.append(static_cast<char>(acumulado));
            acumulado = bits = 0;
        }
    }
    // The last partial byte is filled from the high end. At depth 2, samples 1, 2, 3 give 27 in 6
    // bits, shifted by 2 to 108.
    if (bits > 0)
        fila.append(static_cast<char>(acumulado << (8 - bits)));
    return fila;
}

// Predicts from the unfiltered bytes of this row and the one above, which must be at least as long
// as this one. The result is one byte longer than the row because the filter type goes first; a
// type outside 1 to 4 leaves the data bytes unchanged.
QByteArray Filtrar(const QByteArray &fila, const QByteArray &anterior, int tipo, int bpp)
{
    QByteArray salida(1, static_cast<char>(tipo));
    for (int i = 0; i < fila.size(); ++i) {
        const int x = static_cast<uint8_t>(fila[i]);
        // The neighbour is bpp bytes back, the same byte of the previous pixel; before the row's
        // start it counts as 0.
        const int a = i >= bpp ? static_cast<uint8_t>(fila[i - bpp]) : 0;
        const int b = static_cast<uint8_t>(anterior[i]);
        const int c = i >= bpp ? static_cast<uint8_t>(anterior[i - bpp]) : 0;
        int prediccion = 0;
        switch (tipo) {
        case 1:
            prediccion = a;
            break;
        case 2:
            prediccion = b;
            break;
        case 3:
            // The sum is taken as int, so 200 and 100 average to 150 instead of wrapping at 256
            // first.
            prediccion = (a + b) / 2;
            break;
        case 4:
            prediccion = Paeth(a, b, c);
            break;
        default:
            break;
        }
        // Differences wrap modulo 256: 5 predicted as 10 is stored as 251, and adding 10 back
        // gives 5.
        salida.append(static_cast<char>((x - prediccion) & 0xFF));
    }
    return salida;
}

} // namespace

QByteArray CreadorPNG::Firma()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8);
}

QByteArray CreadorPNG::Fragmento(const QByteArray &tipo, const QByteArray &datos)
{
    QByteArray fragmento;
    // The length counts the data alone, while the CRC below covers type and data together.
    AnadirU32(fragmento, static_cast<uint32_t>(datos.size()));
    const QByteArray cuerpo = tipo.left(4) + datos;
    fragmento += cuerpo;
    AnadirU32(fragmento,
        static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef *>(cuerpo.constData()), static_cast<uInt>(cuerpo.size()))));
    return fragmento;
}

// Values are written without checks, so headers with impossible fields can be made too. Sizes keep
// their low 32 bits: 4294967296 is written as 0.
QByteArray CreadorPNG::Cabecera(
    int64_t ancho, int64_t alto, int profundidad, int tipo, int entrelazado, int compresion, int filtro)
{
    QByteArray datos;
    AnadirU32(datos, static_cast<uint32_t>(ancho));
    AnadirU32(datos, static_cast<uint32_t>(alto));
    datos.append(static_cast<char>(profundidad));
    datos.append(static_cast<char>(tipo));
    datos.append(static_cast<char>(compresion));
    datos.append(static_cast<char>(filtro));
    datos.append(static_cast<char>(entrelazado));
    return Fragmento("IHDR", datos);
}

QByteArray CreadorPNG::Comprimir(const QByteArray &datos, int nivel, int estrategia, int bitsVentana, int memoria)
{
    z_stream z {};
    if (deflateInit2(&z, nivel, Z_DEFLATED, bitsVentana, memoria, estrategia) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can end the
    // stream; any other outcome throws.
    QByteArray salida(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(datos.size())) + 64), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(datos.constData()));
    z.avail_in = static_cast<uInt>(datos.size());
    z.next_out = reinterpret_cast<Bytef *>(salida.data());
    z.avail_out = static_cast<uInt>(salida.size());
    const int r = deflate(&z, Z_FINISH);
    // Released before the result is tested, so the throw below does not leak the zlib state.
    // total_out is a plain field of z and can still be read afterwards.
    deflateEnd(&z);
    if (r != Z_STREAM_END)
        throw std::runtime_error("deflate");
    salida.resize(static_cast<qsizetype>(z.total_out));
    return salida;
}

QByteArray CreadorPNG::Lineas(const ImagenPrueba &imagen, const OpcionesPNG &opciones)
{
    const int bitsPixel = imagen.profundidad * imagen.Canales();
    // Filters work on whole bytes, so pixels smaller than a byte use a distance of 1; three 16-bit
    // channels give 6.
    const int bpp = std::max(1, bitsPixel / 8);
    QByteArray lineas;
    // Counts rows across all passes, so the filter cycle carries on from one pass to the next.
    int fila = 0;
    const auto pasada = [&](int x0, int dx, int y0, int dy) {
        std::vector<int> xs;
        for (int x = x0; x < imagen.ancho; x += dx)
            xs.push_back(x);
        // A narrow picture has no columns in some passes, and those must not emit even a filter
        // byte. A picture 3 wide skips the second pass, which starts at column 4.
        if (xs.empty())
            return;
        QByteArray anterior;
        for (int y = y0; y < imagen.alto; y += dy) {
            const QByteArray empaquetada = Empaquetar(imagen, y, xs);
            // The first row of each pass is predicted from zeros, never from the last row of the
            // pass before, whose width may differ.
            if (anterior.isEmpty())
                anterior = QByteArray(empaquetada.size(), '\0');
            // Without a fixed filter the five types rotate: starting at 3, the rows use 3, 4, 0,
            // 1, 2.
            const int tipo = opciones.filtroFijo >= 0 ? opciones.filtroFijo : (opciones.filtroInicial + fila) % 5;
            lineas += Filtrar(empaquetada, anterior, tipo, bpp);
            anterior = empaquetada;
            ++fila;
        }
    };
    if (opciones.entrelazado)
        for (const Pasada &p : Adam7)
            pasada(p.x0, p.dx, p.y0, p.dy);
    else
        pasada(0, 1, 0, 1);
    return lineas;
}

QByteArray CreadorPNG::PngConTablaMala()
{
    EscritorBits e;
    e.Bloque(true, 2);
    // Three count fields of 5, 5 and 4 bits, all at their minimum. The last one then announces
    // four code lengths, which are the four 3-bit values that follow.
    e.Bits(0, 14);
    for (int longitud : {1, 0, 0, 0})
        e.Bits(static_cast<uint32_t>(longitud), 3);
    QByteArray flujo("\x78\x9c", 2);
    for (uint8_t b : e.Bytes())
        flujo.append(static_cast<char>(b));
    // The generated samples are never encoded here; the picture just supplies the header fields.
    return PngConDatos(Generar(3, 3, 8, 0, 1), {}, flujo);
}

QByteArray CreadorPNG::PngConDatos(const ImagenPrueba &imagen, const OpcionesPNG &opciones, const QByteArray &zlib)
{
    QByteArray png
        = Firma() + Cabecera(imagen.ancho, imagen.alto, imagen.profundidad, imagen.tipo, opciones.entrelazado ? 1 : 0);
    for (const auto &f : opciones.tras)
        png += Fragmento(f.first, f.second);
    // Tests for null rather than empty, so an empty but non-null array still writes a chunk of
    // length zero. PLTE has to stay ahead of tRNS and bKGD, which refer to it in palette pictures.
    if (!opciones.plte.isNull())
        png += Fragmento("PLTE", opciones.plte);
    if (!opciones.trns.isNull())
        png += Fragmento("tRNS", opciones.trns);
    if (!opciones.bkgd.isNull())
        png += Fragmento("bKGD", opciones.bkgd);
    const int trozo
        = opciones.trozoIdat > 0 ? opciones.trozoIdat : static_cast<int>(std::max<qsizetype>(zlib.size(), 1));
    // With pieces of 17, a 40-byte stream becomes chunks of 17, 17 and 6. An empty stream writes
    // no IDAT at all.
    for (qsizetype i = 0; i < zlib.size(); i += trozo) {
        // The extra chunks go between two pieces, so a stream that fits in one IDAT gets none of
        // them.
        if (i > 0)
            for (const auto &f : opciones.entreIdat)
                png += Fragmento(f.first, f.second);
        png += Fragmento("IDAT", zlib.mid(i, trozo));
    }
    return png + Fin();
}

QByteArray CreadorPNG::Png(const ImagenPrueba &imagen, const OpcionesPNG &opciones)
{
    return PngConDatos(imagen, opciones, Comprimir(Lineas(imagen, opciones), opciones.nivel));
}

ImagenPrueba CreadorPNG::Generar(int ancho, int alto, int profundidad, int tipo, uint32_t semilla, int entradasPaleta)
{
    ImagenPrueba imagen {ancho, alto, profundidad, tipo, {}};
    const int canales = imagen.Canales();
    // Exclusive upper bound of a sample. Palette pictures need entradasPaleta above 0, since it is
    // the divisor of the remainder below.
    const uint32_t limite = tipo == 3 ? static_cast<uint32_t>(entradasPaleta) : (1u << profundidad);
    uint32_t estado = semilla * 2654435761u + 12345u;
    imagen.muestras.resize(static_cast<size_t>(ancho) * static_cast<size_t>(alto) * static_cast<size_t>(canales));
    for (size_t i = 0; i < imagen.muestras.size(); ++i) {
        // Runs of repeated pixels mixed with noise, so that copies and literals both occur.
        const size_t pixel = i / static_cast<size_t>(canales);
        // Decided per sample, so one channel may repeat while its neighbours change. The first
        // pixel has nothing to copy and draws no number for the choice; altering the number of
        // draws changes every later sample.
        if (pixel > 0 && Siguiente(estado) % 4 == 0)
            imagen.muestras[i] = imagen.muestras[i - static_cast<size_t>(canales)];
        else
            imagen.muestras[i] = static_cast<uint16_t>(Siguiente(estado) % limite);
    }
    return imagen;
}

QByteArray CreadorPNG::Paleta(int entradas, uint32_t semilla)
{
    QByteArray paleta;
    uint32_t estado = semilla + 77u;
    for (int i = 0; i < 3 * entradas; ++i)
        paleta.append(static_cast<char>(Siguiente(estado) & 0xFF));
    return paleta;
}

std::vector<Rgba> CreadorPNG::Esperado(const ImagenPrueba &imagen, const QByteArray &plte, const QByteArray &trns)
{
    const int d = imagen.profundidad;
    const int maximo = (1 << d) - 1;
    // Scales the full range to 0..255: at depth 2 the samples 0 to 3 become 0, 85, 170, 255.
    const auto ocho = [&](uint16_t v) { return static_cast<uint8_t>(d == 16 ? v >> 8 : v * 255 / maximo); };
    // Reads the i-th transparent key value, stored as two bytes with the high one first.
    const auto clave = [&](int i) {
        return static_cast<uint16_t>((static_cast<uint8_t>(trns[2 * i]) << 8) | static_cast<uint8_t>(trns[2 * i + 1]));
    };
    std::vector<Rgba> pixeles;
    for (int y = 0; y < imagen.alto; ++y)
        for (int x = 0; x < imagen.ancho; ++x) {
            Rgba c;
            switch (imagen.tipo) {
            case 0: {
                const uint16_t v = imagen.Muestra(x, y, 0);
                c.r = c.g = c.b = ocho(v);
                // The key is compared with the raw sample, not the 8-bit value; otherwise 16-bit
                // samples sharing a high byte would all turn transparent.
                if (trns.size() >= 2 && v == clave(0))
                    c.a = 0;
                break;
            }
            case 2: {
                const uint16_t r = imagen.Muestra(x, y, 0), g = imagen.Muestra(x, y, 1), b = imagen.Muestra(x, y, 2);
                c = {ocho(r), ocho(g), ocho(b), 255};
                if (trns.size() >= 6 && r == clave(0) && g == clave(1) && b == clave(2))
                    c.a = 0;
                break;
            }
            case 3: {
                const int i = imagen.Muestra(x, y, 0);
                if (3 * i + 2 < plte.size())
                    c = {static_cast<uint8_t>(plte[3 * i]), static_cast<uint8_t>(plte[3 * i + 1]),
                        static_cast<uint8_t>(plte[3 * i + 2]), 255};
                // tRNS may be shorter than the palette; indices past its end keep the alpha set
                // above.
                if (i < trns.size())
                    c.a = static_cast<uint8_t>(trns[i]);
                break;
            }
            case 4:
                c.r = c.g = c.b = ocho(imagen.Muestra(x, y, 0));
                c.a = ocho(imagen.Muestra(x, y, 1));
                break;
            case 6:
                c = {ocho(imagen.Muestra(x, y, 0)), ocho(imagen.Muestra(x, y, 1)), ocho(imagen.Muestra(x, y, 2)),
                    ocho(imagen.Muestra(x, y, 3))};
                break;
            default:
                break;
            }
            pixeles.push_back(c);
        }
    return pixeles;
}

// Crosses 15 type and depth pairs with both interlace settings, giving 30 files. At 11 x 6 all
// seven interlace passes hold pixels, and rows of 1 or 2 bits per pixel end in a partial byte.
std::vector<std::pair<QString, QByteArray>> CreadorPNG::Muestrario()
{
    struct Combinacion
    {
        int tipo, profundidad;
    };
    const Combinacion combinaciones[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1}, {3, 2},
        {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    std::vector<std::pair<QString, QByteArray>> archivos;
    uint32_t semilla = 1;
    for (const auto &c : combinaciones)
        for (int entrelazado = 0; entrelazado < 2; ++entrelazado) {
            // At most 6 colours, and no more than the depth can index: 2, 4, 6 and 6 for depths 1,
            // 2, 4 and 8.
            const int entradas = c.tipo == 3 ? std::min(1 << c.profundidad, 6) : 0;
            const ImagenPrueba imagen = CreadorPNG::Generar(11, 6, c.profundidad, c.tipo, semilla++, entradas);
            OpcionesPNG opciones;
            opciones.entrelazado = entrelazado == 1;
            // The seed was already advanced above, so the first file starts at filter 2 and each
            // following file one type further on.
            opciones.filtroInicial = static_cast<int>(semilla % 5);
            opciones.trozoIdat = 17;
            if (c.tipo == 3) {
                opciones.plte = Paleta(entradas, semilla);
                // The explicit length matters here and below: the literals contain zero bytes, at
                // which the array would otherwise end.
                opciones.trns = QByteArray("\x00\x80\xff", 3);
                opciones.bkgd = QByteArray(1, '\x01');
            } else if (c.tipo == 0) {
                opciones.trns = QByteArray("\x00\x01", 2);
                opciones.bkgd = QByteArray("\x00\x01", 2);
            } else if (c.tipo == 2) {
                opciones.trns = QByteArray("\x00\x01\x00\x02\x00\x03", 6);
                opciones.bkgd = QByteArray("\x00\x10\x00\x20\x00\x30", 6);
            }
            opciones.tras = {{"gAMA", QByteArray("\x00\x00\xb1\x8f", 4)},
                {"tIME", QByteArray("\x07\xd9\x07\x05\x0e\x03\x09", 7)}, {"tEXt", QByteArray("Title\0Salvix", 12)}};
            // Keyword, zero separator and compression method 0, followed by the zlib stream of the
            // text.
            opciones.entreIdat = {{"zTXt", QByteArray("Comment\0\0", 9) + Comprimir("texto comprimido")}};
            const QString nombre = QStringLiteral("tipo%1-bits%2%3.png")
                                       .arg(c.tipo)
                                       .arg(c.profundidad)
                                       .arg(entrelazado ? QStringLiteral("-adam7") : QString());
            archivos.emplace_back(nombre, Png(imagen, opciones));
        }
    return archivos;
}

} // namespace controles::prueba

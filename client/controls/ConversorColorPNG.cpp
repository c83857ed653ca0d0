#include "ConversorColorPNG.h"

#include "client/controls/DesfiltradoPNG.h"
#include "client/controls/TransparenciaPNG.h"

namespace controles {

namespace {

constexpr uint32_t Color(uint32_t rojo, uint32_t verde, uint32_t azul)
{
    return rojo | (verde << 8) | (azul << 16);
}

uint32_t Mezclar(uint8_t rojo, uint8_t verde, uint8_t azul, uint8_t alfa, uint32_t fondo)
{
    return Color(TransparenciaPNG::MezclarCanal(rojo, static_cast<uint8_t>(fondo), alfa),
        TransparenciaPNG::MezclarCanal(verde, static_cast<uint8_t>(fondo >> 8), alfa),
        TransparenciaPNG::MezclarCanal(azul, static_cast<uint8_t>(fondo >> 16), alfa));
}

// One row; the sample layout is fixed at compile time so that the pixel loop holds no test of it.
template <int Canales, int Bytes>
void ConvertirFila(const uint8_t *origen, uint32_t *destino, int ancho, ConversorColorPNG::Modo modo,
    const uint32_t *fondoFila, uint32_t fondoColor, std::span<const uint16_t> clave)
{
    constexpr int PasoPixel = Canales * Bytes;
    const auto fondo = [&](int x) { return (fondoFila ? fondoFila[x] : fondoColor) & 0xFFFFFFu; };
    for (int x = 0; x < ancho; ++x, origen += PasoPixel) {
        const uint8_t rojo = origen[0];
        const uint8_t verde = Canales >= 3 ? origen[Bytes] : rojo;
        const uint8_t azul = Canales >= 3 ? origen[2 * Bytes] : rojo;
        switch (modo) {
        case ConversorColorPNG::Modo::Opaco:
            destino[x] = Color(rojo, verde, azul);
            break;
        case ConversorColorPNG::Modo::Clave: {
            bool igual = clave.size() >= Canales;
            for (int c = 0; c < Canales && igual; ++c) {
                const uint8_t *m = origen + c * Bytes;
                const uint16_t valor = Bytes == 2 ? static_cast<uint16_t>((m[0] << 8) | m[1]) : m[0];
                igual = valor == clave[static_cast<size_t>(c)];
            }
            destino[x] = igual ? fondo(x) : Color(rojo, verde, azul);
            break;
        }
        case ConversorColorPNG::Modo::Mezcla: {
            const uint8_t alfa = origen[(Canales - 1) * Bytes];
            destino[x] = alfa == 255 ? Color(rojo, verde, azul)
                : alfa == 0          ? fondo(x)
                                     : Mezclar(rojo, verde, azul, alfa, fondo(x));
            break;
        }
        }
    }
}

template <int Canales, int Bytes>
void ConvertirTodo(const uint8_t *muestras, BufferPixeles &mapa, ConversorColorPNG::Modo modo,
    const ConversorColorPNG::Fondo &fondo, std::span<const uint16_t> clave)
{
    const int64_t linea = int64_t {mapa.Ancho()} * Canales * Bytes;
    for (int y = 0; y < mapa.Alto(); ++y) {
        const uint32_t *fondoFila
            = fondo.captura ? fondo.captura->Pixeles().data() + int64_t {y} * mapa.Ancho() : nullptr;
        ConvertirFila<Canales, Bytes>(
            muestras + y * linea, mapa.Fila(y).data(), mapa.Ancho(), modo, fondoFila, fondo.color, clave);
    }
}

} // namespace

bool ConversorColorPNG::Admite(int tipoColor)
{
    return tipoColor == 2 || tipoColor == 4 || tipoColor == 6;
}

std::optional<BufferPixeles> ConversorColorPNG::Convertir(std::span<const uint8_t> muestras, int ancho, int alto,
    int tipoColor, int profundidad, Modo modo, const Fondo &fondo, std::span<const uint16_t> clave)
{
    if (!Admite(tipoColor) || (profundidad != 8 && profundidad != 16) || ancho < 1 || alto < 1)
        return std::nullopt;
    if ((modo == Modo::Clave && tipoColor != 2) || (modo == Modo::Mezcla && tipoColor == 2))
        return std::nullopt;
    const int64_t bytes = int64_t {ancho} * alto * DesfiltradoPNG::Canales(tipoColor) * (profundidad / 8);
    if (static_cast<int64_t>(muestras.size()) < bytes)
        return std::nullopt;
    if (fondo.captura && (fondo.captura->Ancho() != ancho || fondo.captura->Alto() != alto))
        return std::nullopt;

    BufferPixeles mapa(ancho, alto);
    const uint8_t *datos = muestras.data();
    const bool ancha = profundidad == 16;
    switch (tipoColor) {
    case 2:
        ancha ? ConvertirTodo<3, 2>(datos, mapa, modo, fondo, clave)
              : ConvertirTodo<3, 1>(datos, mapa, modo, fondo, clave);
        break;
    case 4:
        ancha ? ConvertirTodo<2, 2>(datos, mapa, modo, fondo, clave)
              : ConvertirTodo<2, 1>(datos, mapa, modo, fondo, clave);
        break;
    default:
        ancha ? ConvertirTodo<4, 2>(datos, mapa, modo, fondo, clave)
              : ConvertirTodo<4, 1>(datos, mapa, modo, fondo, clave);
        break;
    }
    return mapa;
}

} // namespace controles

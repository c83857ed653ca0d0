/*
 * Builds a deflate stream bit by bit: the helpers for headers, codes and bytes all end in Bits,
 * which fills m_acumulado from bit 0 up and moves it to m_bytes at eight bits. They append at the
 * current position, so they must be called in stream order. Canonicos writes nothing; its codes
 * are meant for Codigo.
 */
#include "EscritorBits.h"

#include <array>
#include <cstddef>

namespace controles::prueba {

namespace {
// Deflate sends the code-length lengths in this order, not by symbol.
constexpr std::array<int, 19> Orden = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
}

void EscritorBits::Bits(uint32_t valor, int n)
{
    for (int i = 0; i < n; ++i) {
        m_acumulado |= ((valor >> i) & 1u) << m_bits;
        if (++m_bits == 8) {
            m_bytes.push_back(static_cast<uint8_t>(m_acumulado));
            m_acumulado = 0;
            m_bits = 0;
        }
    }
}

void EscritorBits::Codigo(uint32_t codigo, int n)
{
    // Codigo(6, 3) writes 1, 1, 0, which an empty byte holds as 011.
    for (int i = n - 1; i >= 0; --i)
        Bits((codigo >> i) & 1u, 1);
}

void EscritorBits::AlinearByte()
{
    if (m_bits > 0)
        Bits(0, 8 - m_bits);
}

void EscritorBits::Byte(uint8_t valor)
{
    Bits(valor, 8);
}

std::vector<uint8_t> EscritorBits::Bytes() const
{
    std::vector<uint8_t> bytes = m_bytes;
    // A partial byte goes out with zero high bits; the writer is unchanged, so later writes
    // continue it.
    if (m_bits > 0)
        bytes.push_back(static_cast<uint8_t>(m_acumulado));
    return bytes;
}

void EscritorBits::Bloque(bool final, int tipo)
{
    Bits(final ? 1 : 0, 1);
    Bits(static_cast<uint32_t>(tipo), 2);
}

void EscritorBits::LiteralFijo(int s)
{
    // Symbol 144 gives 0x190 in 9 bits; symbol 256 gives 0 in 7.
    if (s < 144)
        Codigo(0x30u + static_cast<uint32_t>(s), 8);
    else if (s < 256)
        Codigo(0x190u + static_cast<uint32_t>(s - 144), 9);
    else if (s < 280)
        Codigo(static_cast<uint32_t>(s - 256), 7);
    else
        Codigo(0xC0u + static_cast<uint32_t>(s - 280), 8);
}

void EscritorBits::DistanciaFija(int distancia)
{
    Codigo(static_cast<uint32_t>(distancia), 5);
}

void EscritorBits::Almacenado(bool final, uint16_t len, uint16_t nlen, const std::vector<uint8_t> &bytes)
{
    Bloque(final, 0);
    // A stored block's lengths start on a byte boundary; after 3 header bits alone, 5 zeros
    // follow.
    AlinearByte();
    Bits(len, 16);
    Bits(nlen, 16);
    for (uint8_t b : bytes)
        Byte(b);
}

std::vector<std::pair<uint32_t, int>> EscritorBits::Canonicos(const std::vector<int> &longitudes)
{
    // Lengths must not exceed 16, the last index here.
    std::array<int, 17> cuenta {};
    for (int l : longitudes)
        if (l > 0)
            ++cuenta[static_cast<size_t>(l)];
    std::array<uint32_t, 17> siguiente {};
    uint32_t codigo = 0;
    for (size_t n = 1; n < 17; ++n) {
        // Lengths {2, 1, 3, 3} start at 0, 2 and 6 for 1, 2 and 3 bits, giving codes 10, 0, 110
        // and 111.
        codigo = (codigo + static_cast<uint32_t>(cuenta[n - 1])) << 1;
        siguiente[n] = codigo;
    }
    std::vector<std::pair<uint32_t, int>> codigos(longitudes.size(), {0, 0});
    for (size_t s = 0; s < longitudes.size(); ++s)
        if (longitudes[s] > 0)
            codigos[s] = {siguiente[static_cast<size_t>(longitudes[s])]++, longitudes[s]};
    return codigos;
}

std::vector<std::pair<uint32_t, int>> EscritorBits::CabeceraDinamicaParcial(
    int hlit, int hdist, const std::vector<int> &longitudesCL, bool final)
{
    Bloque(final, 2);
    Bits(static_cast<uint32_t>(hlit - 257), 5);
    Bits(static_cast<uint32_t>(hdist - 1), 5);
    Bits(19 - 4, 4);
    for (int s : Orden)
        Bits(static_cast<uint32_t>(longitudesCL[static_cast<size_t>(s)]), 3);
    return Canonicos(longitudesCL);
}

void EscritorBits::CabeceraDinamica(const std::vector<int> &literales, const std::vector<int> &distancias,
    const std::vector<int> &longitudesCL, bool final)
{
    const auto cl = CabeceraDinamicaParcial(
        static_cast<int>(literales.size()), static_cast<int>(distancias.size()), longitudesCL, final);
    // longitudesCL must give a code to each length used: one of 0 bits would write nothing.
    for (int l : literales)
        Codigo(cl[static_cast<size_t>(l)].first, cl[static_cast<size_t>(l)].second);
    for (int l : distancias)
        Codigo(cl[static_cast<size_t>(l)].first, cl[static_cast<size_t>(l)].second);
}

} // namespace controles::prueba

/*
 * Builds the decoding tables of a canonical prefix code from its code lengths alone. The lengths
 * are counted and checked for completeness, then codes are assigned in order of length and symbol,
 * stored at their bit-reversed index and spread over the look-up table that Decodificar reads.
 */
#include "TablaCodigos.h"

#include <array>

namespace controles {

namespace {
constexpr int LongitudMaxima = 15;
}

uint32_t TablaCodigos::ReverseBits(uint32_t v, int n)
{
    uint32_t r = 0;
    for (int i = 0; i < n; ++i) {
        r = (r << 1) | (v & 1);
        v >>= 1;
    }
    return r;
}

int TablaCodigos::BuildCodeTable(std::span<const uint8_t> longitudes)
{
    m_longitud.clear();
    m_simbolo.clear();
    m_busqueda.clear();
    m_minima = 0;
    m_maxima = 0;

    std::array<int, LongitudMaxima + 2> cuenta {};
    int maxima = 0;
    int minima = 16;
    for (uint8_t l : longitudes) {
        if (l > LongitudMaxima)
            return -1;
        ++cuenta[l];
        if (l > maxima)
            maxima = l;
        if (l >= 1 && l < minima)
            minima = l;
    }

    // Kraft sum: every code must be used exactly once.
    int restantes = 1;
    // `restantes` is the number of codes of length n still free. Lengths 1, 2, 2 give 2 - 1 = 1,
    // then 2 - 2 = 0, complete; without any code it stays 1, incomplete.
    for (int n = 1; n <= maxima; ++n) {
        restantes = 2 * restantes - cuenta[n];
        if (restantes < 0)
            return restantes;
    }
    if (restantes != 0)
        return restantes;

    const size_t entradas = size_t {1} << maxima;
    m_longitud.assign(entradas, 0);
    m_simbolo.assign(entradas, 0);

    std::array<uint32_t, LongitudMaxima + 2> siguiente {};
    // Symbols without a code were counted here too and would shift the first code of length 1.
    cuenta[0] = 0;
    uint32_t codigo = 0;
    for (int n = 1; n <= maxima; ++n) {
        codigo = (codigo + static_cast<uint32_t>(cuenta[n - 1])) << 1;
        siguiente[n] = codigo;
    }
    for (size_t s = 0; s < longitudes.size(); ++s) {
        const int n = longitudes[s];
        if (n == 0)
            continue;
        // Codes are numbered from their most significant bit, but the look-up takes the first
        // stream bit as the lowest: code 110 is stored at index 011.
        const uint32_t indice = ReverseBits(siguiente[n]++, n);
        m_longitud[indice] = static_cast<uint8_t>(n);
        m_simbolo[indice] = static_cast<uint16_t>(s);
    }
    m_busqueda.assign(entradas, 0);
    for (size_t indice = 0; indice < entradas; ++indice) {
        const int n = m_longitud[indice];
        if (n == 0)
            continue;
        const uint16_t entrada = static_cast<uint16_t>((n << 12) | m_simbolo[indice]);
        // Steps over every value of the bits after the code: with a longest length of 3, a 1-bit
        // code at index 0 fills 0, 2, 4 and 6.
        for (size_t i = indice; i < entradas; i += size_t {1} << n)
            m_busqueda[i] = entrada;
    }
    // Set only on success: after an early return m_maxima is still 0, which makes Decodificar
    // answer NoValido.
    m_minima = minima;
    m_maxima = maxima;
    return 0;
}

} // namespace controles

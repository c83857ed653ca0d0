#pragma once

#include "client/controls/LectorBits.h"

#include <cstdint>
#include <span>
#include <vector>

namespace controles {

// The code table of one canonical prefix code of deflate: 2^L entries for a longest code length L, each code stored
// once, at the index made of its bits in stream order. A symbol is found with one look-up of the next L bits in a
// second table where each code fills every index that begins with it.
class TablaCodigos
{
public:
    enum class Lectura { Simbolo, Truncado, NoValido };

    // Builds the table for the code lengths of symbols 0 to n - 1 (each 0 to 15, 0 = no code). Answers 0 when the
    // code is exactly complete, a negative number when it is over-subscribed and a positive one when it is
    // incomplete; only 0 leaves a usable table.
    int BuildCodeTable(std::span<const uint8_t> longitudes);
    // Decodes the next symbol. Inline, as the decoder calls it for every symbol.
    Lectura Decodificar(LectorBits &lector, int &simbolo) const
    {
        if (m_maxima == 0)
            return Lectura::NoValido;
        lector.NeedBits(m_maxima);
        const uint16_t entrada = m_busqueda[lector.Ventana() & ((uint32_t {1} << m_maxima) - 1)];
        if (entrada == 0)
            return Lectura::NoValido;
        simbolo = entrada & 0x0FFF;
        // The code was found among bits that may lie past the end of the input: taking it fails then.
        return lector.DropBits(entrada >> 12) ? Lectura::Simbolo : Lectura::Truncado;
    }

    int Minima() const { return m_minima; }
    int Maxima() const { return m_maxima; }
    // The code length and symbol stored at `indice` (length 0 = no code there).
    int LongitudEn(size_t indice) const { return indice < m_longitud.size() ? m_longitud[indice] : 0; }
    int SimboloEn(size_t indice) const { return indice < m_simbolo.size() ? m_simbolo[indice] : 0; }

    // `v`'s lowest `n` bits in reverse order.
    static uint32_t ReverseBits(uint32_t v, int n);

private:
    std::vector<uint8_t> m_longitud;
    std::vector<uint16_t> m_simbolo;
    // The same codes for decoding at one look-up: every index whose low bits are a code holds that code's length
    // (high 4 bits) and symbol (low 12 bits); 0 where no code fits.
    std::vector<uint16_t> m_busqueda;
    int m_minima = 0;
    int m_maxima = 0;
};

} // namespace controles

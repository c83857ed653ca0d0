#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace controles::prueba {

// Writes deflate bit streams by hand: plain values least significant bit first, Huffman codes most significant bit
// first, as RFC 1951 orders them.
class EscritorBits
{
public:
    void Bits(uint32_t valor, int n);
    void Codigo(uint32_t codigo, int n);
    void AlinearByte();
    void Byte(uint8_t valor);
    std::vector<uint8_t> Bytes() const;

    // A block header.
    void Bloque(bool final, int tipo);
    // The fixed literal/length code of `simbolo` (0 to 287) and the fixed distance code of `distancia` (0 to 31).
    void LiteralFijo(int simbolo);
    void DistanciaFija(int distancia);
    // A stored block with `len`, `nlen` and the bytes.
    void Almacenado(bool final, uint16_t len, uint16_t nlen, const std::vector<uint8_t> &bytes);

    // The canonical codes (code, length) of a set of code lengths; length 0 gives no code.
    static std::vector<std::pair<uint32_t, int>> Canonicos(const std::vector<int> &longitudes);
    // A dynamic block header: code-length code `longitudesCL` (19 entries, in symbol order), then the literal and
    // distance lengths written one symbol each (no repeats).
    void CabeceraDinamica(const std::vector<int> &literales, const std::vector<int> &distancias,
        const std::vector<int> &longitudesCL, bool final = true);
    // The same header up to the code-length code; the caller writes the code-length symbols.
    std::vector<std::pair<uint32_t, int>> CabeceraDinamicaParcial(
        int hlit, int hdist, const std::vector<int> &longitudesCL, bool final = true);

private:
    std::vector<uint8_t> m_bytes;
    uint32_t m_acumulado = 0;
    int m_bits = 0;
};

} // namespace controles::prueba

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace controles {

// The bit reader of the deflate decoder: bits are taken least significant first. Peeking may look past the end of
// the input (the missing bits read as zeros), but consuming a bit that the input does not hold is a failure, so a
// stream that runs out can never make the decoder spin.
class LectorBits
{
public:
    explicit LectorBits(std::span<const uint8_t> entrada)
        : m_entrada(entrada)
    {
    }

    // Loads whole bytes until `n` bits are ready or the input is spent.
    void NeedBits(int n);
    // Takes the next `n` bits (0 to 16); false when the input holds fewer.
    [[nodiscard]] bool GetBits(int n, uint32_t &valor);
    // Drops `n` bits that NeedBits loaded; false when fewer were loaded.
    [[nodiscard]] bool DropBits(int n);
    // The loaded bits, the next one in bit 0, zeros above them.
    uint32_t Ventana() const { return static_cast<uint32_t>(m_buffer); }
    int Cuenta() const { return m_cuenta; }

    // Gives back the whole bytes that the bit buffer holds and skips the rest of a partly used byte, so that reading
    // goes on at a byte boundary.
    void AlinearAByte();
    size_t Posicion() const { return m_posicion; }
    void Avanzar(size_t bytes) { m_posicion += bytes; }
    std::span<const uint8_t> Entrada() const { return m_entrada; }
    size_t Restantes() const { return m_posicion < m_entrada.size() ? m_entrada.size() - m_posicion : 0; }

private:
    std::span<const uint8_t> m_entrada;
    size_t m_posicion = 0;
    uint64_t m_buffer = 0;
    int m_cuenta = 0;
};

} // namespace controles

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

    // Loads whole bytes until at least `n` bits (up to 32) are ready or the input is spent; away from the end of the
    // input it loads up to 56 at once. Inline, as the decoder calls it for every symbol.
    void NeedBits(int n)
    {
        if (m_cuenta >= n)
            return;
        if (m_posicion <= m_entrada.size() && m_entrada.size() - m_posicion >= sizeof(uint64_t)) {
            uint64_t palabra = 0;
            for (size_t i = 0; i < sizeof(uint64_t); ++i)
                palabra |= uint64_t {m_entrada[m_posicion + i]} << (8 * i);
            m_buffer |= palabra << m_cuenta;
            const int bytes = (63 - m_cuenta) / 8;
            m_posicion += static_cast<size_t>(bytes);
            m_cuenta += 8 * bytes;
            // The bits above the whole bytes taken stay zero, as the window promises.
            m_buffer &= m_cuenta >= 64 ? ~uint64_t {0} : (uint64_t {1} << m_cuenta) - 1;
            return;
        }
        while (m_cuenta < n && m_posicion < m_entrada.size()) {
            m_buffer |= uint64_t {m_entrada[m_posicion]} << m_cuenta;
            m_cuenta += 8;
            ++m_posicion;
        }
    }
    // Takes the next `n` bits (0 to 16); false when the input holds fewer.
    [[nodiscard]] bool GetBits(int n, uint32_t &valor)
    {
        NeedBits(n);
        if (m_cuenta < n)
            return false;
        valor = static_cast<uint32_t>(m_buffer & ((uint64_t {1} << n) - 1));
        m_buffer >>= n;
        m_cuenta -= n;
        return true;
    }
    // Drops `n` bits that NeedBits loaded; false when fewer were loaded.
    [[nodiscard]] bool DropBits(int n)
    {
        if (m_cuenta < n)
            return false;
        m_buffer >>= n;
        m_cuenta -= n;
        return true;
    }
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

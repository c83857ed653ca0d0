#include "LectorBits.h"

namespace controles {

void LectorBits::NeedBits(int n)
{
    while (m_cuenta < n && m_posicion < m_entrada.size()) {
        m_buffer |= uint64_t {m_entrada[m_posicion]} << m_cuenta;
        m_cuenta += 8;
        ++m_posicion;
    }
}

bool LectorBits::GetBits(int n, uint32_t &valor)
{
    NeedBits(n);
    if (m_cuenta < n)
        return false;
    valor = static_cast<uint32_t>(m_buffer & ((uint64_t {1} << n) - 1));
    m_buffer >>= n;
    m_cuenta -= n;
    return true;
}

bool LectorBits::DropBits(int n)
{
    if (m_cuenta < n)
        return false;
    m_buffer >>= n;
    m_cuenta -= n;
    return true;
}

void LectorBits::AlinearAByte()
{
    while (m_cuenta >= 8) {
        --m_posicion;
        m_cuenta -= 8;
    }
    m_buffer = 0;
    m_cuenta = 0;
}

} // namespace controles

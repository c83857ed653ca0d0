/*
 * Gives back unread whole bytes and discards the remaining odd bits.
 */
#include "LectorBits.h"

namespace controles {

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

/*
 * Keeps secret bytes in a vector and overwrites them with OPENSSL_cleanse, which is not optimised
 * away as a plain memset before a free can be.
 */
#include "nuvex/datos/BytesSecretos.h"

#include <openssl/crypto.h>

#include <cstring>

namespace nuvex {

BytesSecretos::BytesSecretos(std::size_t tamano)
    : m_bytes(tamano, 0)
{
}

BytesSecretos::BytesSecretos(QByteArrayView datos)
    : m_bytes(datos.begin(), datos.end())
{
}

BytesSecretos::~BytesSecretos()
{
    Borrar();
}

BytesSecretos::BytesSecretos(BytesSecretos &&otro) noexcept
    : m_bytes(std::move(otro.m_bytes))
{
    otro.m_bytes.clear();
}

BytesSecretos &BytesSecretos::operator=(BytesSecretos &&otro) noexcept
{
    if (this != &otro) {
        // Moving into the vector would release its old block unwiped, so the wipe comes first.
        Borrar();
        m_bytes = std::move(otro.m_bytes);
        otro.m_bytes.clear();
    }
    return *this;
}

void BytesSecretos::Borrar()
{
    if (!m_bytes.empty())
        OPENSSL_cleanse(m_bytes.data(), m_bytes.size());
    m_bytes.clear();
}

} // namespace nuvex

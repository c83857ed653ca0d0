#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <vector>

namespace nuvex {

// A buffer of key material that is wiped when it goes (and when it is moved
// from), so derived keys never linger in freed memory. Not copyable: a secret
// has one owner.
class BytesSecretos
{
public:
    BytesSecretos() = default;
    explicit BytesSecretos(std::size_t tamano);
    explicit BytesSecretos(QByteArrayView datos);
    ~BytesSecretos();

    BytesSecretos(const BytesSecretos &) = delete;
    BytesSecretos &operator=(const BytesSecretos &) = delete;
    BytesSecretos(BytesSecretos &&otro) noexcept;
    BytesSecretos &operator=(BytesSecretos &&otro) noexcept;

    unsigned char *data() { return m_bytes.data(); }
    const unsigned char *data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    QByteArrayView vista() const { return QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size())); }

    // Wipes and empties the buffer.
    void Borrar();

private:
    std::vector<unsigned char> m_bytes;
};

} // namespace nuvex

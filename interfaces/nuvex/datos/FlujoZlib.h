#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

namespace nuvex {

// A zlib stream (RFC 1950) compressed or inflated in parts, with bounded
// buffers whatever the size of the whole. A damaged, truncated or overlong
// stream raises nuvex::Error (ErroresDatos::Compresion); nothing past the
// end of a stream is accepted.
class FlujoZlib
{
public:
    enum class Sentido { Comprimir, Descomprimir };
    using Salida = std::function<void(QByteArrayView)>;

    // `nivel` 0..9, or -1 for zlib's default; used only when compressing.
    explicit FlujoZlib(Sentido sentido, int nivel = -1);
    ~FlujoZlib();
    FlujoZlib(const FlujoZlib &) = delete;
    FlujoZlib &operator=(const FlujoZlib &) = delete;

    // Feeds `entrada` and hands every output block to `salida`; `fin` marks
    // the last part. Inflating raises when `fin` comes before the stream's end.
    void Procesar(QByteArrayView entrada, bool fin, const Salida &salida);
    // True once an inflated stream reached its end.
    bool Terminado() const { return m_terminado; }

    // One buffer as a whole zlib stream.
    static QByteArray ComprimirBloque(QByteArrayView datos, int nivel = -1);
    // One buffer as a whole zlib stream at `nivel` (1..9), except for the
    // stretches a small sample shows will not shrink (data already compressed
    // or enciphered): those are stored as they are, which costs little more
    // than a copy. The result is an ordinary stream for any inflater.
    static QByteArray ComprimirAdaptable(QByteArrayView datos, int nivel = 1);
    // One whole zlib stream; raises when it would inflate past `maximo` bytes.
    static QByteArray DescomprimirBloque(QByteArrayView comprimido, qsizetype maximo);

private:
    struct Estado;
    std::unique_ptr<Estado> m_estado;
    Sentido m_sentido;
    bool m_terminado = false;
};

} // namespace nuvex

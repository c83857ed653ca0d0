#pragma once

#include "client/controls/LectorBits.h"
#include "client/controls/TablaCodigos.h"

#include <cstdint>
#include <span>
#include <vector>

namespace controles {

// The picture loader's own decoder of deflate streams (RFC 1951), whole and in memory. It reads no zlib header and
// checks no checksum; whatever follows the final block is never looked at. The output room is fixed at the start of
// a call from the size the caller expects (plus 100 bytes) and never grows. The fixed code tables are made once per
// decoder and kept.
class DecodificadorDeflate
{
public:
    // Results of Inflate.
    static constexpr int Decodificado = 0;
    static constexpr int Fallido = -1;
    static constexpr int LongitudAlmacenadaErronea = -2;

    enum class Fallo {
        Ninguno,
        // A code table could not be built (over-subscribed or incomplete code, a bad repeat); the data array is left
        // as it was.
        CreacionArbol,
        // A stored block that does not fit in the input or the room, or the reserved block type; the bytes decoded
        // before it are handed back.
        BloqueNoValido,
        // The failures below end the decoding with the data array left as it was, and the caller's whole load with
        // them: the stream ends before its final block ends, it uses a length or distance symbol that deflate does
        // not define (286, 287, 30, 31), a distance reaches before the first byte, or a literal finds no room.
        DatosTruncados,
        SimboloNoValido,
        DistanciaNoValida,
        SinEspacio,
    };

    // What a literal does when the room is full: fail (image data, whose size is known) or end the decoding as a
    // copy does (texts, whose size is not).
    enum class AlLlenarse { Fallar, Cortar };

    // Decodes the stream in `datos` and puts the decoded bytes in its place (see Fallo for when it does not).
    // Answers Decodificado, Fallido, or LongitudAlmacenadaErronea when a stored block failed its length check and
    // nothing failed after it.
    int Inflate(std::vector<uint8_t> &datos, int64_t tamanoEsperado, AlLlenarse alLlenarse = AlLlenarse::Fallar);
    // The same for a stream that stays where it is (a picture's image data, which is large): the decoded bytes go
    // to `salida`, which is left as it was where the other form leaves the data array.
    int Inflate(std::span<const uint8_t> entrada, std::vector<uint8_t> &salida, int64_t tamanoEsperado,
        AlLlenarse alLlenarse = AlLlenarse::Fallar);
    // The same into room the caller holds (a picture's own buffer, so that the decoded bytes need no copy): they are
    // written from the start of `destino`, and `escritos` gives how many are handed back, or -1 where the other forms
    // leave the data array as it was. Room of Capacidad bytes decodes as the other forms do; less room fills sooner.
    int Inflate(std::span<const uint8_t> entrada, std::span<uint8_t> destino, int64_t &escritos, int64_t tamanoEsperado,
        AlLlenarse alLlenarse = AlLlenarse::Fallar);
    // The room the decoder uses for a stream of `bytesEntrada` bytes that should give `tamanoEsperado` bytes.
    static int64_t Capacidad(int64_t bytesEntrada, int64_t tamanoEsperado);

    Fallo UltimoFallo() const { return m_fallo; }
    // True for the failures that end the caller's load.
    static bool EsFalloElevado(Fallo fallo);
    // True once the fixed code tables have been made.
    bool TieneTablasFijas() const { return m_hayFijas; }

private:
    // Outcome of one block: go on with the next block, end the decoding (the bytes are handed back) or end it with
    // the data array left as it was.
    enum class Paso { Seguir, Terminar, Abortar };

    // Sets up a call: the input, the room, the output buffer and the positions.
    void InitInflate(std::span<const uint8_t> entrada, int64_t room, std::span<uint8_t> destino);
    Paso BloqueAlmacenado();
    Paso BloqueComprimido(const TablaCodigos &literales, const TablaCodigos &distancias);
    int BuildFixedTables();
    int BuildDynamicTables(TablaCodigos &literales, TablaCodigos &distancias);
    bool LeerSimbolo(const TablaCodigos &tabla, int &simbolo);
    bool LeerBits(int n, uint32_t &valor);

    TablaCodigos m_fijaLiterales;
    TablaCodigos m_fijaDistancias;
    bool m_hayFijas = false;
    Fallo m_fallo = Fallo::Ninguno;

    // State of the call under way.
    LectorBits m_lector {{}};
    uint8_t *m_destino = nullptr;
    int64_t m_escritos = 0;
    int64_t m_room = 0;
    int64_t m_capacidad = 0;
    int m_resultado = Decodificado;
    AlLlenarse m_alLlenarse = AlLlenarse::Fallar;
};

} // namespace controles

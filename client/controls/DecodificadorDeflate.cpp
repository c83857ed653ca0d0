/*
 * Decodes a raw deflate stream into a buffer of fixed size. The central Inflate resets the state
 * and then reads block after block, handing each to BloqueAlmacenado or BloqueComprimido. Their
 * Paso decides what follows: Seguir reads the next block, Terminar ends with the output kept, and
 * Abortar ends with the output given up. The reading helpers note the reason in m_fallo before
 * they answer false, so callers only pass the stop on. All blocks share m_escritos, which lets a
 * copy reach back into the output of earlier blocks.
 */
#include "DecodificadorDeflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace controles {

namespace {

// Symbols 257 to 285 of RFC 1951 section 3.2.5; 286 and 287 have no length.
constexpr std::array<uint16_t, 29> BaseLongitud = {
    3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Extra bits added to the base length: symbol 266 is index 9, base 13 with 1 extra bit, so a
// length of 13 or 14.
constexpr std::array<uint8_t, 29> ExtraLongitud
    = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// Distance symbols 0 to 29; 30 and 31 have no distance.
constexpr std::array<uint16_t, 30> BaseDistancia = {1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385,
    513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// Distance symbol 10 has base 33 and 4 extra bits, so it covers 33 to 48.
constexpr std::array<uint8_t, 30> ExtraDistancia
    = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block sends the lengths of its code-length codes; a block may stop
// early, leaving the ones at the end at 0.
constexpr std::array<uint8_t, 19> OrdenLongitudes = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// No deflate stream yields more than 1032 bytes per input byte (a 258-byte copy costs at least two bits), so a room
// beyond that can never fill; it is not allocated.
constexpr int64_t ExpansionMaxima = 1032;
// Slack on top of the expected size: 1000 expected bytes give a room of 1100.
constexpr int64_t MargenRoom = 100;

} // namespace

// An invalid block and a table that cannot be built answer false, as does no failure.
bool DecodificadorDeflate::EsFalloElevado(Fallo fallo)
{
    switch (fallo) {
    case Fallo::DatosTruncados:
    case Fallo::SimboloNoValido:
    case Fallo::DistanciaNoValida:
    case Fallo::SinEspacio:
        return true;
    default:
        return false;
    }
}

// On false, m_fallo tells input that ran out from bits that match no code.
bool DecodificadorDeflate::LeerSimbolo(const TablaCodigos &tabla, int &simbolo)
{
    switch (tabla.Decodificar(m_lector, simbolo)) {
    case TablaCodigos::Lectura::Simbolo:
        return true;
    case TablaCodigos::Lectura::Truncado:
        m_fallo = Fallo::DatosTruncados;
        return false;
    case TablaCodigos::Lectura::NoValido:
        break;
    }
    m_fallo = Fallo::SimboloNoValido;
    return false;
}

bool DecodificadorDeflate::LeerBits(int n, uint32_t &valor)
{
    if (m_lector.GetBits(n, valor))
        return true;
    m_fallo = Fallo::DatosTruncados;
    return false;
}

int DecodificadorDeflate::BuildFixedTables()
{
    // The fixed tables outlive a call and are built once per decoder. The flag is set only after
    // both succeed, so a failed build is tried again.
    if (m_hayFijas)
        return 0;
    // The code lengths the format fixes. Symbols 286 and 287 take part although they stand for no
    // length, because codes are assigned over all 288; the same goes for distances 30 and 31.
    std::array<uint8_t, 288> literales {};
    std::fill(literales.begin(), literales.begin() + 144, uint8_t {8});
    std::fill(literales.begin() + 144, literales.begin() + 256, uint8_t {9});
    std::fill(literales.begin() + 256, literales.begin() + 280, uint8_t {7});
    std::fill(literales.begin() + 280, literales.end(), uint8_t {8});
    if (m_fijaLiterales.BuildCodeTable(literales) != 0)
        return -1;
    std::array<uint8_t, 32> distancias {};
    distancias.fill(5);
    const int estado = m_fijaDistancias.BuildCodeTable(distancias);
    if (estado == 0)
        m_hayFijas = true;
    return estado;
}

// Reads the code lengths of a block and builds its two tables. It also returns 0 when the input
// fails, with the reason in m_fallo, so the caller has to look at m_fallo before the returned
// state.
int DecodificadorDeflate::BuildDynamicTables(TablaCodigos &literales, TablaCodigos &distancias)
{
    uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!LeerBits(5, hlit) || !LeerBits(5, hdist) || !LeerBits(4, hclen))
        return 0;
    const int numLiterales = static_cast<int>(hlit) + 257;
    const int numDistancias = static_cast<int>(hdist) + 1;
    const int numLongitudes = static_cast<int>(hclen) + 4;

    // Lengths the block does not send stay 0, which means the symbol is unused.
    std::array<uint8_t, 19> longitudesLongitudes {};
    for (int i = 0; i < numLongitudes; ++i) {
        uint32_t l = 0;
        if (!LeerBits(3, l))
            return 0;
        longitudesLongitudes[OrdenLongitudes[static_cast<size_t>(i)]] = static_cast<uint8_t>(l);
    }
    TablaCodigos tablaLongitudes;
    if (tablaLongitudes.BuildCodeTable(longitudesLongitudes) != 0)
        return -1;

    // Literal and distance lengths form one sequence, so a repeat may run across the border
    // between them; they are split only after all are read.
    const int total = numLiterales + numDistancias;
    std::vector<uint8_t> longitudes(static_cast<size_t>(total), 0);
    int i = 0;
    while (i < total) {
        int simbolo = 0;
        if (!LeerSimbolo(tablaLongitudes, simbolo))
            return 0;
        // Symbols below 16 are lengths themselves. 16 repeats the previous length 3 to 6 times, 17
        // writes 3 to 10 zeros and 18 writes 11 to 138.
        if (simbolo < 16) {
            longitudes[static_cast<size_t>(i++)] = static_cast<uint8_t>(simbolo);
            continue;
        }
        uint8_t valor = 0;
        uint32_t extra = 0;
        int repeticiones = 0;
        if (simbolo == 16) {
            // There is no previous length to repeat at the very start.
            if (i == 0)
                return -5;
            valor = longitudes[static_cast<size_t>(i - 1)];
            if (!LeerBits(2, extra))
                return 0;
            repeticiones = 3 + static_cast<int>(extra);
        } else if (simbolo == 17) {
            if (!LeerBits(3, extra))
                return 0;
            repeticiones = 3 + static_cast<int>(extra);
        } else {
            if (!LeerBits(7, extra))
                return 0;
            repeticiones = 11 + static_cast<int>(extra);
        }
        // Checked before the fill, which would otherwise write past the end of the vector.
        if (i + repeticiones > total)
            return -6;
        std::fill_n(longitudes.begin() + i, repeticiones, valor);
        i += repeticiones;
    }

    const std::span<const uint8_t> todas(longitudes);
    if (literales.BuildCodeTable(todas.first(static_cast<size_t>(numLiterales))) != 0)
        return -1;
    return distancias.BuildCodeTable(todas.subspan(static_cast<size_t>(numLiterales)));
}

int64_t DecodificadorDeflate::Capacidad(int64_t bytesEntrada, int64_t tamanoEsperado)
{
    const int64_t room = std::max<int64_t>(tamanoEsperado, 0) + MargenRoom;
    // The extra byte is there because a literal is still accepted when exactly the room is filled.
    // The second term limits what a short input can claim: 10 bytes with 1,000,000 expected get
    // 1032 x 11 = 11352.
    return std::min<int64_t>(room + 1, ExpansionMaxima * std::max<int64_t>(bytesEntrada, 0) + ExpansionMaxima);
}

// Prepares a new decoding but keeps the fixed tables. The decoder only points into `destino`,
// which has to stay in place until Inflate ends.
void DecodificadorDeflate::InitInflate(std::span<const uint8_t> entrada, int64_t room, std::span<uint8_t> destino)
{
    m_lector = LectorBits(entrada);
    m_room = room;
    // Bytes are written through their position and read back only after they were written.
    m_destino = destino.data();
    // Capacidad adds the margin itself, so it is taken off here first. A shorter `destino` lowers
    // the limit further.
    m_capacidad = std::min<int64_t>(
        Capacidad(static_cast<int64_t>(entrada.size()), room - MargenRoom), static_cast<int64_t>(destino.size()));
    m_escritos = 0;
    m_resultado = Decodificado;
    m_fallo = Fallo::Ninguno;
}

DecodificadorDeflate::Paso DecodificadorDeflate::BloqueAlmacenado()
{
    // A stored block continues at the next whole byte; the bits left over after its header carry
    // nothing.
    m_lector.AlinearAByte();
    if (m_lector.Restantes() < 4) {
        m_fallo = Fallo::BloqueNoValido;
        m_resultado = Fallido;
        return Paso::Terminar;
    }
    const auto entrada = m_lector.Entrada();
    const size_t p = m_lector.Posicion();
    // Both numbers are little-endian, and the second is the complement of the first: 05 00 FA FF
    // gives 5 and 0xFFFA, whose complement in 16 bits is 5.
    const uint32_t len = entrada[p] | (uint32_t {entrada[p + 1]} << 8);
    const uint32_t nlen = entrada[p + 2] | (uint32_t {entrada[p + 3]} << 8);
    m_lector.Avanzar(4);
    // A mismatch only marks the result; the bytes are still copied and decoding goes on.
    if (len != (~nlen & 0xFFFFu))
        m_resultado = LongitudAlmacenadaErronea;
    const int64_t pos = m_escritos;
    // The block has to fit whole in the input and the output, or none of it is copied. The output
    // of earlier blocks is kept, with the result set to Fallido.
    if (len > m_lector.Restantes() || pos + static_cast<int64_t>(len) - 1 > m_room
        || pos + static_cast<int64_t>(len) > m_capacidad) {
        m_fallo = Fallo::BloqueNoValido;
        m_resultado = Fallido;
        return Paso::Terminar;
    }
    const auto desde = entrada.begin() + static_cast<std::ptrdiff_t>(m_lector.Posicion());
    std::copy(desde, desde + len, m_destino + pos);
    m_escritos += len;
    m_lector.Avanzar(len);
    return Paso::Seguir;
}

DecodificadorDeflate::Paso DecodificadorDeflate::BloqueComprimido(
    const TablaCodigos &literales, const TablaCodigos &distancias)
{
    // Output positions past the room: a copy, or a literal in Cortar mode, ends the decoding with the room full.
    const auto lleno = [this]() { return m_escritos > m_room || m_escritos >= m_capacidad; };
    // Cuts off the one byte that may lie beyond the room: with a room of 1100, 1101 written bytes
    // become 1100.
    const auto terminarLleno = [this]() {
        if (m_escritos > m_room)
            m_escritos = m_room;
        return Paso::Terminar;
    };
    for (;;) {
        int simbolo = 0;
        if (!LeerSimbolo(literales, simbolo))
            return Paso::Abortar;
        if (simbolo < 256) {
            // Only a literal depends on the mode: unless it is Cortar, a literal without room
            // gives up the whole output.
            if (lleno()) {
                if (m_alLlenarse == AlLlenarse::Cortar)
                    return terminarLleno();
                m_fallo = Fallo::SinEspacio;
                return Paso::Abortar;
            }
            m_destino[m_escritos++] = static_cast<uint8_t>(simbolo);
            continue;
        }
        if (simbolo == 256)
            return Paso::Seguir;
        // Symbols up to 256 are dealt with above, so the subtraction cannot go below zero.
        const size_t i = static_cast<size_t>(simbolo - 257);
        if (i >= BaseLongitud.size()) {
            m_fallo = Fallo::SimboloNoValido;
            return Paso::Abortar;
        }
        uint32_t extra = 0;
        if (!LeerBits(ExtraLongitud[i], extra))
            return Paso::Abortar;
        const int64_t longitud = BaseLongitud[i] + extra;
        int d = 0;
        if (!LeerSimbolo(distancias, d))
            return Paso::Abortar;
        if (static_cast<size_t>(d) >= BaseDistancia.size()) {
            m_fallo = Fallo::SimboloNoValido;
            return Paso::Abortar;
        }
        if (!LeerBits(ExtraDistancia[static_cast<size_t>(d)], extra))
            return Paso::Abortar;
        const int64_t distancia = BaseDistancia[static_cast<size_t>(d)] + extra;
        const int64_t inicio = m_escritos;
        // The distance is tested first so that the source never starts before the output. Copies
        // that fail any test go to the slower loop below, which finds out whether the room or the
        // distance is at fault.
        if (distancia <= inicio && inicio + longitud <= m_room && inicio + longitud <= m_capacidad) {
            // The whole copy fits: in one go. A copy shorter in distance than in length repeats the last bytes, so it
            // goes byte by byte forward; any other copy reads only bytes it does not write.
            m_escritos = inicio + longitud;
            uint8_t *destino = m_destino + inicio;
            const uint8_t *origen = destino - distancia;
            if (distancia >= longitud) {
                std::memcpy(destino, origen, static_cast<size_t>(longitud));
            } else {
                // With distance 1 and length 5 after an "a", each step reads the byte just written
                // and five more follow.
                for (int64_t k = 0; k < longitud; ++k)
                    destino[k] = origen[k];
            }
            continue;
        }
        // Byte by byte, so that a copy shorter in distance than in length repeats the last bytes.
        for (int64_t k = 0; k < longitud; ++k) {
            // Fullness is tested before the distance, so a copy that starts with the output full
            // ends the decoding normally even if its distance reaches too far back.
            if (lleno())
                return terminarLleno();
            const int64_t pos = m_escritos;
            if (distancia > pos) {
                m_fallo = Fallo::DistanciaNoValida;
                return Paso::Abortar;
            }
            m_destino[pos] = m_destino[pos - distancia];
            ++m_escritos;
        }
    }
}

int DecodificadorDeflate::Inflate(std::vector<uint8_t> &datos, int64_t tamanoEsperado, AlLlenarse alLlenarse)
{
    // The input is read whole before the output takes its place.
    return Inflate(std::span<const uint8_t>(datos), datos, tamanoEsperado, alLlenarse);
}

int DecodificadorDeflate::Inflate(
    std::span<const uint8_t> entrada, std::vector<uint8_t> &salida, int64_t tamanoEsperado, AlLlenarse alLlenarse)
{
    // Room sized once and never grown, cut to what was written.
    std::vector<uint8_t> room(static_cast<size_t>(Capacidad(static_cast<int64_t>(entrada.size()), tamanoEsperado)));
    int64_t escritos = 0;
    const int resultado = Inflate(entrada, room, escritos, tamanoEsperado, alLlenarse);
    // A negative count means the decoding was aborted, and `salida` stays as it was. A decoding
    // that ended early with its output kept replaces it even when the result is Fallido.
    if (escritos >= 0) {
        room.resize(static_cast<size_t>(escritos));
        salida = std::move(room);
    }
    return resultado;
}

// Decodes into memory of the caller. `escritos` is the number of bytes kept, or -1 if the decoding
// was aborted, so it has to be read together with the result.
int DecodificadorDeflate::Inflate(std::span<const uint8_t> entrada, std::span<uint8_t> destino, int64_t &escritos,
    int64_t tamanoEsperado, AlLlenarse alLlenarse)
{
    escritos = -1;
    InitInflate(entrada, std::max<int64_t>(tamanoEsperado, 0) + MargenRoom, destino);
    m_alLlenarse = alLlenarse;
    TablaCodigos dinLiterales;
    TablaCodigos dinDistancias;

    Paso paso = Paso::Seguir;
    while (paso == Paso::Seguir) {
        uint32_t final = 0, tipo = 0;
        // Each block opens with one bit that marks the last block and two bits of type: 0 stored,
        // 1 fixed tables, 2 tables of its own, 3 not valid.
        if (!LeerBits(1, final) || !LeerBits(2, tipo)) {
            paso = Paso::Abortar;
            break;
        }
        if (tipo == 0) {
            paso = BloqueAlmacenado();
        } else if (tipo == 3) {
            // Ends rather than aborts, so the output of the blocks before it is kept.
            m_fallo = Fallo::BloqueNoValido;
            m_resultado = Fallido;
            paso = Paso::Terminar;
        } else {
            const int estado = tipo == 1 ? BuildFixedTables() : BuildDynamicTables(dinLiterales, dinDistancias);
            // The input failure is looked at first because BuildDynamicTables answers 0 for it;
            // otherwise half-read tables would be used.
            if (m_fallo != Fallo::Ninguno) {
                paso = Paso::Abortar;
            } else if (estado != 0) {
                m_fallo = Fallo::CreacionArbol;
                paso = Paso::Abortar;
            } else if (tipo == 1) {
                paso = BloqueComprimido(m_fijaLiterales, m_fijaDistancias);
            } else {
                paso = BloqueComprimido(dinLiterales, dinDistancias);
            }
        }
        if (paso == Paso::Seguir && final == 1)
            paso = Paso::Terminar;
    }

    // Stays Fallido after an abort. When decoding ends, m_resultado may still carry a wrong stored
    // length noted by an earlier block.
    int resultado = Fallido;
    if (paso == Paso::Terminar) {
        escritos = m_escritos;
        resultado = m_resultado;
    }
    // The decoder lets go of the caller's input and output, which may be freed after the call.
    m_destino = nullptr;
    m_lector = LectorBits({});
    return resultado;
}

} // namespace controles

// The parsers of the service's answers and of stored pieces. The first byte of an input picks the parser (its
// value modulo 4, so that the seeds can start with the digits '0' to '3'); the rest is what that parser reads:
//   0  a log record's text form        1  a schedule's text form
//   2  an encoded piece, decoded under the test key
//   3  plain data, encoded and then damaged: bytes 1 to 4 pick the algorithm, the damaged byte and the damage
// Besides the sanitizers' findings, an accepted text that does not read back to itself, a refused one that
// leaves something behind, a damaged piece that decodes and any exception other than nuvex::Error abort.
#include "ClavePrueba.h"

#include "nuvex/base/Error.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "nuvex/datos/CodecPiezas.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

using nuvex::CodecPiezas;

void Verificar(bool condicion)
{
    if (!condicion)
        std::abort();
}

void ProbarRegistro(const QString &texto)
{
    nuvex::Registro registro;
    QString motivo;
    if (!registro.CargarDesdeTexto(texto, &motivo)) {
        Verificar(!motivo.isEmpty());
        Verificar(registro.Codigo().isEmpty() && registro.Descripcion().isEmpty() && registro.Usuario().isEmpty()
            && registro.Equipo().isEmpty() && !registro.FechaHora().isValid() && registro.NumEntradas() == 0);
        return;
    }
    // The uploaded list separates records with an empty line, so no record's text may hold one.
    const QString serializado = registro.Serializado();
    Verificar(!serializado.contains(QStringLiteral("\r\n\r\n")));
    nuvex::Registro copia;
    Verificar(copia.CargarDesdeTexto(serializado));
    Verificar(copia.Serializado() == serializado && copia.NumEntradas() == registro.NumEntradas());
}

void ProbarTarea(const QString &texto)
{
    nuvex::TareaProgramada tarea;
    tarea.setNombre(QStringLiteral("antes"));
    const QString antes = tarea.Serializado();
    QString motivo;
    if (!tarea.CargarDesdeTexto(texto, &motivo)) {
        Verificar(!motivo.isEmpty());
        Verificar(tarea.Serializado() == antes);
        return;
    }
    const QString serializado = tarea.Serializado();
    // One line per member: no value may carry a line end of its own.
    QString lineas = serializado;
    Verificar(lineas.split(QStringLiteral("\r\n")).size() == 13);
    lineas.remove(QStringLiteral("\r\n"));
    Verificar(!lineas.contains(QLatin1Char('\r')) && !lineas.contains(QLatin1Char('\n')));
    nuvex::TareaProgramada copia;
    Verificar(copia.CargarDesdeTexto(serializado));
    Verificar(copia.Serializado() == serializado);
}

const CodecPiezas &Codec(CodecPiezas::Algoritmo algoritmo)
{
    static const auto clave = nuvex::fuzz::ClavePrueba();
    static const CodecPiezas codecs[] = {CodecPiezas(clave, CodecPiezas::Algoritmo::Aes256Gcm),
        CodecPiezas(clave, CodecPiezas::Algoritmo::Aes128Gcm), CodecPiezas(clave, CodecPiezas::Algoritmo::TripleDes)};
    return codecs[static_cast<int>(algoritmo) - 1];
}

// Decodes a piece under the test key; `ok` false when it was refused with
// nuvex::Error. Both ways, from a view and deciphered in a buffer of its own,
// must agree on every input.
QByteArray Decodificar(QByteArrayView pieza, QByteArrayView contexto, bool *ok)
{
    const CodecPiezas &codec = Codec(CodecPiezas::Algoritmo::Aes256Gcm);
    bool enSuSitio = false;
    QByteArray propio;
    try {
        propio = codec.Decodificar(pieza.toByteArray(), contexto);
        enSuSitio = true;
    } catch (const nuvex::Error &) {
    }
    try {
        QByteArray plano = codec.Decodificar(pieza, contexto);
        *ok = true;
        Verificar(enSuSitio && propio == plano);
        return plano;
    } catch (const nuvex::Error &) {
        *ok = false;
        Verificar(!enSuSitio);
        return {};
    }
}

void ProbarPieza(QByteArrayView pieza)
{
    bool ok = false;
    const QByteArray plano = Decodificar(pieza, {}, &ok);
    if (!ok)
        return;
    // Only an intact piece of ours decodes; then its header names our key and the data fit a piece.
    Verificar(plano.size() <= CodecPiezas::TamanoMaximoPieza);
    Verificar(CodecPiezas::IdClaveDe(pieza) == nuvex::fuzz::ClavePrueba()->Id());
}

void ProbarDano(QByteArrayView entrada)
{
    if (entrada.size() < 4)
        return;
    const auto algoritmo = static_cast<CodecPiezas::Algoritmo>(1 + static_cast<uint8_t>(entrada[0]) % 3);
    const unsigned posicion = static_cast<uint8_t>(entrada[1]) << 8 | static_cast<uint8_t>(entrada[2]);
    const auto mascara = static_cast<uint8_t>(entrada[3]);
    const QByteArrayView plano = entrada.sliced(4);
    const QByteArrayView contexto("archivo 7, pieza 3");

    const QByteArray pieza = Codec(algoritmo).Codificar(plano, contexto);
    bool ok = false;
    Verificar(Decodificar(pieza, contexto, &ok) == plano && ok);

    QByteArray danada = pieza;
    danada[posicion % danada.size()] = static_cast<char>(danada[posicion % danada.size()] ^ (mascara | 1));
    Decodificar(danada, contexto, &ok);
    Verificar(!ok);

    Decodificar(QByteArrayView(pieza).first(pieza.size() - 1 - qsizetype(mascara) % pieza.size()), contexto, &ok);
    Verificar(!ok);

    Decodificar(pieza, contexto.chopped(1), &ok);
    Verificar(!ok);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
    if (tamano == 0)
        return 0;
    const QByteArrayView resto(reinterpret_cast<const char *>(datos) + 1, static_cast<qsizetype>(tamano - 1));
    switch (datos[0] % 4) {
    case 0:
        ProbarRegistro(QString::fromUtf8(resto));
        break;
    case 1:
        ProbarTarea(QString::fromUtf8(resto));
        break;
    case 2:
        ProbarPieza(resto);
        break;
    default:
        ProbarDano(resto);
        break;
    }
    return 0;
}

/*
 * Both directions run as a source of pieces, a codec call inside EtapaParalela and a writer that
 * appends each result to a QSaveFile. The file header carries what the key derivation needs
 * besides the key, and Contexto ties that header, the piece's index and its kind to each sealed
 * piece. A record does not store its index, so results must be written in the order the pieces
 * were read. The commit comes last, once the end record has been written or checked.
 */
#include "nuvex/datos/Cifrador.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/LectorPiezas.h"
#include "nuvex/datos/Resumen.h"

#include <QFile>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/rand.h>

namespace nuvex {

namespace {

constexpr char Magia[] = {'S', 'X', 'C', 'F'};
constexpr quint8 FormatoArchivo = 1;
constexpr int LongitudSal = 16;
// 4 + 1 + 3 + 16 = 24 bytes; the salt therefore starts at offset 8.
constexpr int LongitudCabeceraArchivo = 4 + 1 + 3 + LongitudSal;
constexpr quint8 RegistroDatos = 0;
constexpr quint8 RegistroFinal = 1;
// scrypt needs about 128 * N * r bytes, so log2 N = 20 with r = 8 already means 1 GiB.
constexpr int LongitudMaximaLogN = 20;

[[noreturn]] void FalloArchivo(const QString &texto)
{
    throw Error(ErroresDatos::Archivo, texto);
}

[[noreturn]] void FalloFormato(const QString &texto)
{
    throw Error(ErroresDatos::Formato, texto);
}

// scrypt takes N as a power of two, so one byte is enough for it: 32768 gives 15, and
// DescifrarArchivo rebuilds it as 1 << 15.
int Log2(quint64 n)
{
    int l = 0;
    while (n > 1) {
        n >>= 1;
        ++l;
    }
    return l;
}

// What binds a piece to its file and its place in it: the file header (and
// with it the salt and parameters), the piece's index and its kind.
QByteArray Contexto(const QByteArray &cabecera, qint64 indice, quint8 tipo)
{
    // The result has a fixed length, 24 + 8 + 1 = 33 bytes, so two different places in a file
    // cannot give the same context. Both directions must build it identically or the piece fails
    // its check.
    QByteArray c = cabecera;
    for (int i = 7; i >= 0; --i)
        c.append(char((quint64(indice) >> (8 * i)) & 0xFF));
    c.append(char(tipo));
    return c;
}

void Escribir(QSaveFile &archivo, QByteArrayView datos)
{
    if (archivo.write(datos.data(), datos.size()) != datos.size())
        FalloArchivo(QStringLiteral("No se puede escribir el archivo \"%1\": %2")
                         .arg(archivo.fileName(), archivo.errorString()));
}

void EscribirRegistro(QSaveFile &archivo, quint8 tipo, const QByteArray &pieza)
{
    // A piece of 300 bytes gets the prefix 00 00 01 2C and then its kind. The prefix itself is in
    // the clear, but the kind is also part of the context, so changing it here makes the piece
    // fail.
    const auto n = quint32(pieza.size());
    const char prefijo[5] = {char(n >> 24), char((n >> 16) & 0xFF), char((n >> 8) & 0xFF), char(n & 0xFF), char(tipo)};
    Escribir(archivo, QByteArrayView(prefijo, 5));
    Escribir(archivo, pieza);
}

// Reads exactly `n` bytes, or raises: a short read means the file was cut.
QByteArray LeerExacto(QFile &archivo, qint64 n)
{
    QByteArray b = archivo.read(n);
    if (b.size() != n) {
        // read also answers fewer bytes when the device fails, so the error state separates a read
        // failure from a file that was cut.
        if (archivo.error() != QFileDevice::NoError)
            FalloArchivo(QStringLiteral("No se puede leer el archivo \"%1\": %2")
                             .arg(archivo.fileName(), archivo.errorString()));
        FalloFormato(QStringLiteral("El archivo cifrado está incompleto"));
    }
    return b;
}

void AbrirDestino(QSaveFile &destino)
{
    if (destino.fileName().isEmpty())
        FalloArchivo(QStringLiteral("No se ha indicado el archivo de destino"));
    if (!destino.open(QIODevice::WriteOnly))
        FalloArchivo(
            QStringLiteral("No se puede crear el archivo \"%1\": %2").arg(destino.fileName(), destino.errorString()));
}

void Confirmar(QSaveFile &destino)
{
    if (!destino.commit())
        FalloArchivo(QStringLiteral("No se puede escribir el archivo \"%1\": %2")
                         .arg(destino.fileName(), destino.errorString()));
}

} // namespace

Cifrador::~Cifrador()
{
    if (!m_clave.isEmpty())
        OPENSSL_cleanse(m_clave.data(), std::size_t(m_clave.size()));
}

void Cifrador::setClave(const QByteArray &clave)
{
    if (!m_clave.isEmpty())
        OPENSSL_cleanse(m_clave.data(), std::size_t(m_clave.size()));
    // A copy of our own, so wiping it never touches the caller's buffer.
    m_clave = QByteArray(clave.constData(), clave.size());
}

void Cifrador::setTamanoBuffer(qint64 bytes)
{
    if (bytes < 1 || bytes > LectorPiezas::TamanoPorDefecto)
        throw Error(ErroresDatos::Archivo, QStringLiteral("Tamaño de buffer no válido: %1 bytes").arg(bytes));
    m_tamanoBuffer = bytes;
}

void Cifrador::setParametrosClave(const ParametrosScrypt &parametros)
{
    // Checked before it is stored, so a refused set leaves the previous one in force.
    parametros.Validar();
    m_parametros = parametros;
}

void Cifrador::CifrarArchivo()
{
    if (m_modo != ModoAes256)
        throw Error(ErroresDatos::Algoritmo, QStringLiteral("Modo de cifrado no admitido: %1").arg(m_modo));
    if (m_origen.isEmpty())
        FalloArchivo(QStringLiteral("No se ha indicado el archivo de origen"));

    QByteArray sal(LongitudSal, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(sal.data()), LongitudSal) != 1)
        throw Error(ErroresDatos::Cripto, QStringLiteral("No se pudieron generar datos aleatorios"));
    // Kept unchanged until the end record is sealed, since each context starts with these same
    // bytes.
    QByteArray cabecera(Magia, 4);
    cabecera.append(char(FormatoArchivo));
    cabecera.append(char(Log2(m_parametros.N)));
    cabecera.append(char(m_parametros.r));
    cabecera.append(char(m_parametros.p));
    cabecera.append(sal);

    // Derived before the target is opened, so an empty key is refused before anything is created.
    const auto clave = std::make_shared<const ClaveDerivada>(QByteArrayView(m_clave), sal, m_parametros);
    const CodecPiezas codec(clave, CodecPiezas::Algoritmo::Aes256Gcm);
    LectorPiezas lector(m_origen, qsizetype(m_tamanoBuffer));
    QSaveFile destino(m_destino);
    AbrirDestino(destino);
    Escribir(destino, cabecera);

    EtapaParalela<> etapa([&](qint64 indice, QByteArray plano) {
        EtapaParalela<>::Resultado r;
        r.tamanoEntrada = plano.size();
        r.datos = codec.Codificar(plano, Contexto(cabecera, indice, RegistroDatos));
        return r;
    });
    // Counts the data records written, which is also the index the end record takes: after pieces
    // 0, 1 and 2 it is sealed with index 3. If one of them is then dropped, the end record is read
    // at index 2 and refused.
    qint64 piezas = 0;
    etapa.Procesar([&](QByteArray &pieza) { return lector.Siguiente(pieza); },
        [&](EtapaParalela<>::Resultado &&r) {
            EscribirRegistro(destino, RegistroDatos, r.datos);
            ++piezas;
        });
    EscribirRegistro(destino, RegistroFinal, codec.Codificar({}, Contexto(cabecera, piezas, RegistroFinal)));
    Confirmar(destino);
}

void Cifrador::DescifrarArchivo()
{
    if (m_origen.isEmpty())
        FalloArchivo(QStringLiteral("No se ha indicado el archivo de origen"));
    QFile origen(m_origen);
    if (!origen.open(QIODevice::ReadOnly))
        FalloArchivo(QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(m_origen, origen.errorString()));

    const QByteArray cabecera = origen.read(LongitudCabeceraArchivo);
    // The size is tested first, because the comparison and the indexing below need all 24 bytes.
    if (cabecera.size() != LongitudCabeceraArchivo || QByteArrayView(cabecera).first(4) != QByteArrayView(Magia, 4))
        FalloFormato(QStringLiteral("\"%1\" no es un archivo cifrado reconocido").arg(m_origen));
    if (quint8(cabecera[4]) != FormatoArchivo)
        FalloFormato(QStringLiteral("Formato de archivo cifrado no admitido (%1)").arg(quint8(cabecera[4])));
    // Through quint8, since char may be signed and a byte above 127 would turn negative.
    const int logN = quint8(cabecera[5]);
    ParametrosScrypt parametros;
    parametros.r = quint8(cabecera[6]);
    parametros.p = quint8(cabecera[7]);
    // The header is not yet authenticated: bound what it may ask for before
    // spending memory on it.
    if (logN < 1 || logN > LongitudMaximaLogN)
        FalloFormato(QStringLiteral("Parámetros de clave del archivo cifrado no válidos"));
    // The range test above has to come first: the byte can hold up to 255, and shifting a 64-bit
    // value by 64 or more is undefined.
    parametros.N = quint64(1) << logN;
    try {
        // Parameters out of range are the file's fault here, not the caller's, so the error is
        // raised again as one of format.
        parametros.Validar();
    } catch (const Error &) {
        FalloFormato(QStringLiteral("Parámetros de clave del archivo cifrado no válidos"));
    }
    const QByteArray sal = cabecera.sliced(8, LongitudSal);

    const auto clave = std::make_shared<const ClaveDerivada>(QByteArrayView(m_clave), sal, parametros);
    const CodecPiezas codec(clave, CodecPiezas::Algoritmo::Aes256Gcm);
    QSaveFile destino(m_destino);
    AbrirDestino(destino);

    // Shared by successive calls of fuente: the end record is handed on like the others, and the
    // call after it checks that the file stops there.
    bool finalLeido = false;
    const qint64 maximo = CodecPiezas::TamanoMaximoCodificado();
    auto fuente = [&](QByteArray &registro) {
        if (finalLeido) {
            if (!origen.read(1).isEmpty())
                FalloFormato(QStringLiteral("El archivo cifrado tiene datos después de su final"));
            return false;
        }
        const QByteArray prefijo = origen.read(5);
        // Running out of bytes between two records is also a cut file, because the end record has
        // not been seen.
        if (prefijo.size() != 5)
            FalloFormato(QStringLiteral("El archivo cifrado está incompleto"));
        const quint32 n = (quint32(quint8(prefijo[0])) << 24) | (quint32(quint8(prefijo[1])) << 16)
            | (quint32(quint8(prefijo[2])) << 8) | quint32(quint8(prefijo[3]));
        const auto tipo = quint8(prefijo[4]);
        // The length is read from the file and can claim up to 4 GiB, so it is bounded before
        // LeerExacto asks for that memory.
        if ((tipo != RegistroDatos && tipo != RegistroFinal) || qint64(n) > maximo)
            FalloFormato(QStringLiteral("El archivo cifrado está dañado"));
        // The kind goes in front of the piece, so the worker gets it with the data and does not
        // read fuente's state from another thread.
        registro = prefijo.last(1) + LeerExacto(origen, n);
        finalLeido = tipo == RegistroFinal;
        return true;
    };
    EtapaParalela<> etapa([&](qint64 indice, QByteArray registro) {
        const auto tipo = quint8(registro[0]);
        EtapaParalela<>::Resultado r;
        try {
            // The index counts from 0 as it did when enciphering, so a piece moved to another
            // place gets a different context and fails.
            r.datos = codec.Decodificar(QByteArrayView(registro).sliced(1), Contexto(cabecera, indice, tipo));
        } catch (const Error &e) {
            if (e.Numero() != ErroresDatos::OtraClave)
                throw;
            // Every piece of a file is enciphered under the file's own key: at
            // the first piece another key means the wrong key was given; past
            // it, a piece that names another key was put there.
            if (indice == 0)
                throw Error(ErroresDatos::OtraClave, QStringLiteral("La clave no es la que cifró el archivo"));
            throw Error(ErroresDatos::Integridad, QStringLiteral("El archivo cifrado está alterado"));
        }
        // CifrarArchivo seals the end record over no data, so plain bytes in it mean a malformed
        // file.
        if (tipo == RegistroFinal && !r.datos.isEmpty())
            FalloFormato(QStringLiteral("El archivo cifrado está dañado"));
        return r;
    });
    // Pieces reach the temporary file as they pass their own check, before the end record is known
    // to be good. An exception leaves this method before Confirmar, and the uncommitted file is
    // discarded.
    etapa.Procesar(fuente, [&](EtapaParalela<>::Resultado &&r) { Escribir(destino, r.datos); });
    Confirmar(destino);
}

QString Cifrador::MD5Archivo() const
{
    if (m_origen.isEmpty())
        FalloArchivo(QStringLiteral("No se ha indicado el archivo de origen"));
    LectorPiezas lector(m_origen, qsizetype(m_tamanoBuffer));
    Resumen md5(Resumen::Tipo::Md5);
    QByteArray pieza;
    // The digest is fed piece by piece, so the buffer size changes the memory used and not the
    // result.
    while (lector.Siguiente(pieza))
        md5.Agregar(pieza);
    return Resumen::Hex(md5.Final());
}

} // namespace nuvex

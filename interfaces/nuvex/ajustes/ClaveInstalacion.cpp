/*
 * Makes, reads and applies the key kept beside master.ini. Obtener has Crear place a key file when
 * one is wanted and missing, then reads it back through LeerArchivo, so processes that race to
 * create it end up with the same key. Cifrar and Descifrar use those bytes to convert between a
 * text and a prefixed base64 value, and both must be given the same context. Local buffers of key
 * or plain text are wiped with Borrar after use.
 */
#include "nuvex/ajustes/ClaveInstalacion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

namespace {

// Cifrar adds this, EsCifrado tests for it and Descifrar strips it, so changing it makes values
// already stored unreadable.
const QString Prefijo = QStringLiteral("gcm1:");
constexpr int LongitudNonce = 12;
constexpr int LongitudEtiqueta = 16;

struct LiberarContexto
{
    void operator()(EVP_CIPHER_CTX *c) const { EVP_CIPHER_CTX_free(c); }
};
using Contexto = std::unique_ptr<EVP_CIPHER_CTX, LiberarContexto>;

// A write may take fewer bytes than asked: if 20 of 32 go out, the pointer moves on by 20 and the
// loop sends the other 12. On false the file may hold part of the data, so Crear removes it.
bool EscribirTodo(int fd, const char *datos, qint64 n)
{
    while (n > 0) {
        const ssize_t escritos = ::write(fd, datos, static_cast<size_t>(n));
        if (escritos < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        datos += escritos;
        n -= escritos;
    }
    return true;
}

bool LeerArchivo(const QString &ruta, QByteArray &clave, QString &error)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("No se puede leer la clave de instalación %1: %2").arg(ruta, archivo.errorString());
        return false;
    }
    // As with a private key of a remote shell: a key other accounts may read
    // is no secret any more, and using it would hide that from the owner.
    struct stat datos
    {
    };
    // Asks about the open file rather than the path, so the permissions tested belong to the file
    // that is then read. Mode 0640 is refused below; 0600 passes.
    if (::fstat(archivo.handle(), &datos) != 0) {
        error = QStringLiteral("No se puede consultar la clave de instalación %1: %2")
                    .arg(ruta, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    if ((datos.st_mode & (S_IRGRP | S_IROTH)) != 0) {
        error = QStringLiteral("La clave de instalación %1 la pueden leer otros usuarios (permisos %2) y no se usa. "
                               "Déjela legible solo para su dueño con: chmod 600 \"%1\"")
                    .arg(ruta)
                    .arg(datos.st_mode & 0777, 4, 8, QLatin1Char('0'));
        return false;
    }
    // Asks for one byte more than a key has, so a file that is too long shows up as 33 bytes
    // instead of passing as good.
    clave = archivo.read(ClaveInstalacion::Longitud + 1);
    if (clave.size() != ClaveInstalacion::Longitud) {
        ClaveInstalacion::Borrar(clave);
        error = QStringLiteral("La clave de instalación %1 está dañada.").arg(ruta);
        return false;
    }
    return true;
}

// Writes a fresh key under a temporary name and links it into place, so no
// reader ever sees a half-written key and two first saves at once agree on
// one key. File systems without hard links get an exclusive create instead.
bool Crear(const QString &ruta, QString &error)
{
    QByteArray clave(ClaveInstalacion::Longitud, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(clave.data()), ClaveInstalacion::Longitud) != 1) {
        error = QStringLiteral("No se pudo generar la clave de instalación.");
        return false;
    }
    const QByteArray destino = QFile::encodeName(ruta);
    // The temporary file goes in the same folder because a hard link cannot cross file systems.
    QByteArray plantilla = destino + ".XXXXXX";
    int fd = ::mkstemp(plantilla.data());
    bool enlazado = false;
    if (fd >= 0) {
        // Synced before the link, so that the final name is not given to data still waiting to be
        // stored.
        const bool escrito
            = ::fchmod(fd, 0600) == 0 && EscribirTodo(fd, clave.constData(), clave.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (escrito) {
            // EEXIST means another process placed its key first. That counts as success: this key
            // is dropped and Obtener reads the other one.
            if (::link(plantilla.constData(), destino.constData()) == 0 || errno == EEXIST)
                enlazado = true;
        }
        ::unlink(plantilla.constData());
    }
    if (!enlazado) {
        // Reached when the temporary file, its write or the link failed. O_EXCL keeps an existing
        // key from being overwritten, and EEXIST is again taken as success.
        fd = ::open(destino.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST) {
                error = QStringLiteral("No se pudo crear la clave de instalación %1: %2")
                            .arg(ruta, QString::fromLocal8Bit(strerror(errno)));
                ClaveInstalacion::Borrar(clave);
                return false;
            }
        } else {
            const bool escrito = EscribirTodo(fd, clave.constData(), clave.size()) && ::fsync(fd) == 0;
            ::close(fd);
            // A partial file left under the final name would block a new key, since Obtener
            // creates one only when nothing exists there.
            if (!escrito) {
                ::unlink(destino.constData());
                error = QStringLiteral("No se pudo escribir la clave de instalación %1.").arg(ruta);
                ClaveInstalacion::Borrar(clave);
                return false;
            }
        }
    }
    ClaveInstalacion::Borrar(clave);
    return true;
}

} // namespace

QString ClaveInstalacion::RutaArchivo(const QString &archivoMaster)
{
    return QFileInfo(archivoMaster).absoluteDir().filePath(QStringLiteral("salvix.key"));
}

bool ClaveInstalacion::Obtener(const QString &archivoMaster, bool crear, QByteArray &clave, QString &error)
{
    const QString ruta = RutaArchivo(archivoMaster);
    if (!QFileInfo::exists(ruta)) {
        // A new key could not decipher values written under the lost one, so a caller that does
        // not ask for creation gets an error.
        if (!crear) {
            error = QStringLiteral("Falta la clave de instalación %1 con la que se cifraron las claves de master.ini.")
                        .arg(ruta);
            return false;
        }
        if (!Crear(ruta, error))
            return false;
    }
    // Another process may have just made the key with an exclusive create:
    // give its write a moment before calling the file damaged.
    for (int intento = 0;; ++intento) {
        if (LeerArchivo(ruta, clave, error))
            return true;
        // A file shorter than 32 bytes may still be in the middle of its write, so it is tried up
        // to 11 times, 50 ms apart. At full length waiting would not help: the cause is something
        // else, such as the permissions.
        if (intento >= 10 || QFileInfo(ruta).size() >= Longitud)
            return false;
        QThread::msleep(50);
    }
}

QString ClaveInstalacion::Cifrar(const QByteArray &clave, const QString &texto, const QByteArray &contexto)
{
    QByteArray claro = texto.toUtf8();
    // Nonce, ciphertext and tag share one buffer. GCM adds no padding, so 5 bytes of UTF-8 take 12
    // + 5 + 16 = 33 bytes, which is 44 base64 characters, or 49 with the prefix.
    QByteArray salida(LongitudNonce + claro.size() + LongitudEtiqueta, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(salida.data());
    auto *cifrado = nonce + LongitudNonce;
    Contexto ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int fin = 0;
    // The order matters: cipher, nonce length, then key and nonce. The update with a null output
    // feeds in the context, which is authenticated but not stored. The tag exists only after the
    // final call. The first failure ends the chain and yields a null QString, which callers must
    // check for.
    if (clave.size() != Longitud || !ctx || RAND_bytes(nonce, LongitudNonce) != 1
        || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LongitudNonce, nullptr) != 1
        || EVP_EncryptInit_ex(
               ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(clave.constData()), nonce)
            != 1
        || EVP_EncryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(contexto.constData()),
               static_cast<int>(contexto.size()))
            != 1
        || EVP_EncryptUpdate(ctx.get(), cifrado, &n, reinterpret_cast<const unsigned char *>(claro.constData()),
               static_cast<int>(claro.size()))
            != 1
        || EVP_EncryptFinal_ex(ctx.get(), cifrado + n, &fin) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, LongitudEtiqueta, cifrado + claro.size()) != 1) {
        Borrar(claro);
        return QString();
    }
    Borrar(claro);
    return Prefijo + QString::fromLatin1(salida.toBase64());
}

bool ClaveInstalacion::EsCifrado(const QString &valor)
{
    // Looks at the prefix alone, so true does not promise that Descifrar will succeed.
    return valor.startsWith(Prefijo);
}

bool ClaveInstalacion::Descifrar(
    const QByteArray &clave, const QString &cifrado, const QByteArray &contexto, QString &texto)
{
    if (!EsCifrado(cifrado) || clave.size() != Longitud)
        return false;
    // Without the abort option, invalid characters would be skipped instead of reported.
    const auto decodificado = QByteArray::fromBase64Encoding(
        cifrado.mid(Prefijo.size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Nonce and tag alone take 28 bytes; anything shorter would make `longitud` negative.
    if (!decodificado || decodificado.decoded.size() < LongitudNonce + LongitudEtiqueta)
        return false;
    const QByteArray &datos = decodificado.decoded;
    const auto *nonce = reinterpret_cast<const unsigned char *>(datos.constData());
    const auto *entrada = nonce + LongitudNonce;
    const int longitud = static_cast<int>(datos.size()) - LongitudNonce - LongitudEtiqueta;
    QByteArray claro(longitud, Qt::Uninitialized);
    QByteArray etiqueta = datos.right(LongitudEtiqueta);
    Contexto ctx(EVP_CIPHER_CTX_new());
    int n = 0;
    int fin = 0;
    // Mirrors the steps of Cifrar. The tag must be set before the final call, because that call
    // checks it. Until then the bytes in `claro` are unverified, so `texto` is assigned only on
    // success.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, LongitudNonce, nullptr) == 1
        && EVP_DecryptInit_ex(
               ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(clave.constData()), nonce)
            == 1
        && EVP_DecryptUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char *>(contexto.constData()),
               static_cast<int>(contexto.size()))
            == 1
        && EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(claro.data()), &n, entrada, longitud) == 1
        && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, LongitudEtiqueta, etiqueta.data()) == 1
        && EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char *>(claro.data()) + n, &fin) == 1;
    if (ok)
        texto = QString::fromUtf8(claro);
    Borrar(claro);
    return ok;
}

void ClaveInstalacion::Borrar(QByteArray &datos)
{
    // On a shared array, data() would detach and the wipe would hit a fresh copy, so shared data
    // is just released. OPENSSL_cleanse is used because a plain memset here could be optimised
    // away.
    if (!datos.isEmpty() && datos.isDetached())
        OPENSSL_cleanse(datos.data(), static_cast<size_t>(datos.size()));
    datos.clear();
}

} // namespace nuvex

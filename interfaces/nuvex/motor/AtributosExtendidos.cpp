#include "nuvex/motor/AtributosExtendidos.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/motor/ComunTrabajos.h"

#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace nuvex {

namespace {

constexpr QByteArrayView kUsuario = "user.";
constexpr QByteArrayView kAclAcceso = "system.posix_acl_access";
constexpr QByteArrayView kAclDefecto = "system.posix_acl_default";

// The file system has no extended attributes at all, or none of them here.
bool SinAtributos(int error)
{
    return error == ENOTSUP || error == ENODATA;
}

[[noreturn]] void Malformado(const QString &motivo)
{
    throw Error(
        ErroresDatos::Formato, QStringLiteral("los atributos extendidos guardados no son válidos: %1").arg(motivo));
}

void Numero(QByteArray &destino, quint32 n, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        destino.append(char((n >> (8 * i)) & 0xFF));
}

// `bytes` bytes at `*pos`, most significant first; raises past the end.
quint32 LeerNumero(QByteArrayView datos, qsizetype *pos, int bytes)
{
    if (datos.size() - *pos < bytes)
        Malformado(QStringLiteral("terminan antes de tiempo"));
    quint32 n = 0;
    for (int i = 0; i < bytes; ++i)
        n = (n << 8) | quint8(datos[*pos + i]);
    *pos += bytes;
    return n;
}

// The value of one attribute, read again while it grows between the two calls.
bool LeerValor(const QByteArray &ruta, const QByteArray &nombre, QByteArray *valor, int *error)
{
    for (;;) {
        const ssize_t largo = ::lgetxattr(ruta.constData(), nombre.constData(), nullptr, 0);
        if (largo < 0) {
            *error = errno;
            return false;
        }
        valor->resize(qsizetype(largo));
        const ssize_t leido = ::lgetxattr(ruta.constData(), nombre.constData(), valor->data(), size_t(largo));
        if (leido >= 0) {
            valor->resize(qsizetype(leido));
            return true;
        }
        if (errno != ERANGE) {
            *error = errno;
            return false;
        }
    }
}

} // namespace

bool AtributosExtendidos::SeGuarda(QByteArrayView nombre)
{
    return (nombre.size() > kUsuario.size() && nombre.startsWith(kUsuario)) || nombre == kAclAcceso
        || nombre == kAclDefecto;
}

bool AtributosExtendidos::Leer(const QByteArray &ruta, Lista *lista, int *error)
{
    lista->clear();
    QByteArray nombres;
    for (;;) {
        const ssize_t largo = ::llistxattr(ruta.constData(), nullptr, 0);
        if (largo < 0) {
            if (SinAtributos(errno))
                return true;
            *error = errno;
            return false;
        }
        if (largo == 0)
            return true;
        nombres.resize(qsizetype(largo));
        const ssize_t leido = ::llistxattr(ruta.constData(), nombres.data(), size_t(largo));
        if (leido >= 0) {
            nombres.resize(qsizetype(leido));
            break;
        }
        if (errno != ERANGE) {
            *error = errno;
            return false;
        }
    }
    for (const QByteArray &nombre : nombres.split('\0')) {
        if (!SeGuarda(nombre))
            continue;
        Atributo a {nombre, {}};
        int fallo = 0;
        if (!LeerValor(ruta, nombre, &a.valor, &fallo)) {
            // Removed between the list and the read.
            if (fallo == ENODATA)
                continue;
            *error = fallo;
            return false;
        }
        lista->append(std::move(a));
    }
    std::sort(lista->begin(), lista->end(), [](const Atributo &a, const Atributo &b) { return a.nombre < b.nombre; });
    return true;
}

QByteArray AtributosExtendidos::Serializar(Lista lista)
{
    std::sort(lista.begin(), lista.end(), [](const Atributo &a, const Atributo &b) { return a.nombre < b.nombre; });
    QByteArray datos;
    datos.append(char(kVersion));
    Numero(datos, quint32(lista.size()), 4);
    for (const Atributo &a : std::as_const(lista)) {
        Numero(datos, quint32(a.nombre.size()), 1);
        datos.append(a.nombre);
        Numero(datos, quint32(a.valor.size()), 4);
        datos.append(a.valor);
    }
    return datos;
}

AtributosExtendidos::Lista AtributosExtendidos::Analizar(QByteArrayView datos)
{
    qsizetype pos = 0;
    if (LeerNumero(datos, &pos, 1) != kVersion)
        Malformado(QStringLiteral("la versión de su forma no es la %1").arg(kVersion));
    const quint32 cuantos = LeerNumero(datos, &pos, 4);
    // Each attribute takes six bytes at least: a count past that is a lie,
    // whatever is reserved for it.
    if (cuantos > quint32((datos.size() - pos) / 6))
        Malformado(QStringLiteral("dicen tener más atributos de los que caben"));
    Lista lista;
    lista.reserve(qsizetype(cuantos));
    for (quint32 i = 0; i < cuantos; ++i) {
        const qsizetype largoNombre = qsizetype(LeerNumero(datos, &pos, 1));
        if (largoNombre == 0 || datos.size() - pos < largoNombre)
            Malformado(QStringLiteral("un nombre no es válido"));
        const QByteArrayView nombre = datos.sliced(pos, largoNombre);
        pos += largoNombre;
        if (nombre.contains('\0') || !SeGuarda(nombre))
            Malformado(QStringLiteral("un nombre no es de los que se guardan"));
        if (!lista.isEmpty() && !(lista.last().nombre < nombre))
            Malformado(QStringLiteral("los nombres no van en orden"));
        const quint32 largoValor = LeerNumero(datos, &pos, 4);
        if (largoValor > kValorMaximo || quint64(datos.size() - pos) < largoValor)
            Malformado(QStringLiteral("un valor no es válido"));
        lista.append({nombre.toByteArray(), datos.sliced(pos, qsizetype(largoValor)).toByteArray()});
        pos += qsizetype(largoValor);
    }
    if (pos != datos.size())
        Malformado(QStringLiteral("hay datos tras el último"));
    return lista;
}

QString AtributosExtendidos::Aplicar(int fd, const Lista &lista)
{
    QStringList fallos;
    for (const Atributo &a : lista) {
        if (::fsetxattr(fd, a.nombre.constData(), a.valor.constData(), size_t(a.valor.size()), 0) != 0)
            fallos << QStringLiteral("%1: %2").arg(QString::fromUtf8(a.nombre), ComunTrabajos::Sistema(errno));
    }
    return fallos.join(QStringLiteral("; "));
}

} // namespace nuvex

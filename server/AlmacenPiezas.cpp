#include "server/AlmacenPiezas.h"

#include "dao/Database.h"
#include "server/ClaveHash.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Repositorio.h"
#include "server/Transaccion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace servicio {

namespace {
// A stored copy left open for longer than this is taken as abandoned (its
// engine is gone), so it no longer shields new pieces from the clean-up.
constexpr qint64 kCopiaAbandonada = 24 * 3600;

qint64 Escalar(dao::Database &bd, const QString &sql, const QVariantList &parametros)
{
    auto rs = bd.AbrirRecordset(sql, parametros);
    if (rs->Fin())
        return 0;
    return rs->Campo(rs->Campos().first()).toLongLong();
}

void SincronizarCarpeta(const QString &carpeta)
{
    const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool Renombrar(const QString &desde, const QString &hasta)
{
    return std::rename(QFile::encodeName(desde).constData(), QFile::encodeName(hasta).constData()) == 0;
}

QString NombreTemporal(const Repositorio &repositorio, const QString &prefijo)
{
    return repositorio.CarpetaTemporal() + QLatin1Char('/') + prefijo
        + QString::fromLatin1(ClaveHash::Aleatorio(12).toHex());
}

[[noreturn]] void FalloArchivo()
{
    throw ErrorPeticion(kErrorInterno, QStringLiteral("No se pudo guardar la pieza en el repositorio"));
}
} // namespace

bool AlmacenPiezas::IdValido(const QString &id)
{
    if (id.size() != 64)
        return false;
    for (const QChar c : id) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

qint64 AlmacenPiezas::Usado(dao::Database &bd, qint64 cuenta)
{
    return Escalar(
        bd, QStringLiteral("SELECT COALESCE(SUM(tamano), 0) AS total FROM piezas WHERE id_cuenta = ?"), {cuenta});
}

qint64 AlmacenPiezas::Cuota(dao::Database &bd, qint64 cuenta)
{
    return Escalar(bd, QStringLiteral("SELECT cuota FROM cuentas WHERE id = ?"), {cuenta});
}

bool AlmacenPiezas::Existe(dao::Database &bd, qint64 cuenta, const QString &id)
{
    return Tamano(bd, cuenta, id) >= 0;
}

qint64 AlmacenPiezas::Tamano(dao::Database &bd, qint64 cuenta, const QString &id)
{
    auto rs = bd.AbrirRecordset(
        QStringLiteral("SELECT tamano FROM piezas WHERE id_cuenta = ? AND id_pieza = ?"), {cuenta, id});
    return rs->Fin() ? -1 : rs->Campo(QStringLiteral("tamano")).toLongLong();
}

void AlmacenPiezas::Renovar(Contexto &ctx, const QString &id)
{
    ctx.bd.Ejecutar(QStringLiteral("UPDATE piezas SET subida = ? WHERE id_cuenta = ? AND id_pieza = ?"),
        {ctx.ahora.toSecsSinceEpoch(), ctx.cuenta, id});
}

QString AlmacenPiezas::Preparar(const Repositorio &repositorio, const QByteArray &datos)
{
    const QString temporal = NombreTemporal(repositorio, QStringLiteral("pieza-"));
    QFile archivo(temporal);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        FalloArchivo();
    const bool escrito = archivo.write(datos) == datos.size() && archivo.flush() && ::fsync(archivo.handle()) == 0;
    archivo.close();
    if (!escrito) {
        QFile::remove(temporal);
        FalloArchivo();
    }
    return temporal;
}

bool AlmacenPiezas::Poner(Contexto &ctx, const QString &id, const QByteArray &datos)
{
    return Poner(ctx, id, datos, QString());
}

bool AlmacenPiezas::Poner(Contexto &ctx, const QString &id, const QByteArray &datos, const QString &preparado)
{
    if (Existe(ctx.bd, ctx.cuenta, id)) {
        Renovar(ctx, id);
        return false;
    }
    auto rs
        = ctx.bd.AbrirRecordset(QStringLiteral("SELECT cuota, exceso_cuota FROM cuentas WHERE id = ?"), {ctx.cuenta});
    if (rs->Fin())
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("La cuenta ya no existe"));
    const qint64 limite = rs->Campo(QStringLiteral("cuota")).toLongLong()
        + rs->Campo(QStringLiteral("exceso_cuota")).toLongLong() * kBytesGB;
    if (Usado(ctx.bd, ctx.cuenta) + datos.size() > limite)
        throw ErrorPeticion(kErrorCuota, QStringLiteral("Se ha superado la cuota de almacenamiento de la cuenta"));

    const QString destino = ctx.repositorio.RutaPieza(ctx.cuenta, id);
    const QString carpeta = QFileInfo(destino).path();
    if (!QDir().mkpath(carpeta))
        FalloArchivo();
    const QString temporal = preparado.isEmpty() ? Preparar(ctx.repositorio, datos) : preparado;
    if (!Renombrar(temporal, destino)) {
        QFile::remove(temporal);
        FalloArchivo();
    }
    // No row names the file when the transaction does not commit.
    ctx.transaccion.AlDeshacer([destino] { QFile::remove(destino); });
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO piezas (id_cuenta, id_pieza, tamano, subida) VALUES (?, ?, ?, ?)"),
        {ctx.cuenta, id, qint64(datos.size()), ctx.ahora.toSecsSinceEpoch()});
    return true;
}

void AlmacenPiezas::SincronizarNombre(const Repositorio &repositorio, qint64 cuenta, const QString &id)
{
    SincronizarCarpeta(QFileInfo(repositorio.RutaPieza(cuenta, id)).path());
}

std::optional<QByteArray> AlmacenPiezas::Leer(
    Repositorio &repositorio, dao::Database &bd, qint64 cuenta, const QString &id)
{
    const qint64 tamano = Tamano(bd, cuenta, id);
    if (tamano < 0)
        return std::nullopt;
    std::optional<QByteArray> datos = LeerArchivo(repositorio, cuenta, id, tamano);
    if (!datos)
        throw ErrorPeticion(kErrorInterno, QStringLiteral("Falta el archivo de una pieza del repositorio"));
    return datos;
}

std::optional<QByteArray> AlmacenPiezas::LeerArchivo(
    const Repositorio &repositorio, qint64 cuenta, const QString &id, qint64 tamano)
{
    QFile archivo(repositorio.RutaPieza(cuenta, id));
    if (!archivo.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray datos = archivo.readAll();
    if (datos.size() != tamano)
        throw ErrorPeticion(kErrorInterno, QStringLiteral("Una pieza del repositorio está dañada"));
    return datos;
}

int AlmacenPiezas::Limpiar(Contexto &ctx)
{
    const qint64 ahora = ctx.ahora.toSecsSinceEpoch();
    auto abiertas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT MIN(inicio_s) AS desde FROM copias WHERE id_cuenta = ? AND resultado IS NULL"
                       " AND inicio_s > ?"),
        {ctx.cuenta, ahora - kCopiaAbandonada});
    QVariant desde;
    if (!abiertas->Fin())
        desde = abiertas->Campo(QStringLiteral("desde"));
    const qint64 limite = desde.isNull() ? std::numeric_limits<qint64>::max() : desde.toLongLong();

    auto huerfanas = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT p.id_pieza AS id_pieza FROM piezas p WHERE p.id_cuenta = ? AND p.subida < ?"
            " AND NOT EXISTS (SELECT 1 FROM version_piezas vp JOIN versiones v"
            " ON v.id_version = vp.id_version WHERE vp.id_pieza = p.id_pieza AND v.id_cuenta = p.id_cuenta)"),
        {ctx.cuenta, limite});
    QStringList borradas;
    for (; !huerfanas->Fin(); huerfanas->MoverSiguiente()) {
        const QString id = huerfanas->Campo(QStringLiteral("id_pieza")).toString();
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM piezas WHERE id_cuenta = ? AND id_pieza = ?"), {ctx.cuenta, id});
        borradas << id;
    }
    if (borradas.isEmpty())
        return 0;
    // The files go only once the rows are committed, and under the write
    // lock of a second transaction that first checks that no upload brought
    // the piece back meanwhile. A crash in between leaves files no row names,
    // which the next upload of the same piece simply replaces.
    dao::Database &bd = ctx.bd;
    Repositorio &repositorio = ctx.repositorio;
    const qint64 cuenta = ctx.cuenta;
    ctx.transaccion.AlConfirmar([&bd, &repositorio, cuenta, borradas] {
        try {
            Transaccion segunda(bd, Transaccion::Modo::Escritura);
            for (const QString &id : borradas) {
                if (!Existe(bd, cuenta, id))
                    QFile::remove(repositorio.RutaPieza(cuenta, id));
            }
            segunda.Confirmar();
        } catch (const std::exception &e) {
            qWarning("servicio: piece files left after a clean-up: %s", e.what());
        }
    });
    return int(borradas.size());
}

} // namespace servicio

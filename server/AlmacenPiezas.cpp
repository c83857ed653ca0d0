#include "server/AlmacenPiezas.h"

#include "dao/Database.h"
#include "server/ClaveHash.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/PaquetePiezas.h"
#include "server/Repositorio.h"
#include "server/Transaccion.h"
#include "server/ValoresCompactos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QVariantList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace servicio {

namespace {
// The most handed to the system in one write. The page cache takes a write's
// size as a hint for the size of its pages: a whole 4 MiB piece at once made
// the system gather large free blocks for each write once memory was in
// small ones, and the backup of a 2 GiB file took a fifth longer.
constexpr qsizetype kTramoEscritura = 64 * 1024;

// Valid ids (hexadecimal digits only, IdValido) as a JSON list of texts, for
// json_each: nothing in them needs escaping.
QString ListaIds(const QStringList &ids)
{
    return QStringLiteral("[\"") + ids.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
}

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

[[noreturn]] void FalloArchivo(int codigo = 0)
{
    if (codigo == ENOSPC || codigo == EDQUOT)
        throw ErrorPeticion(kErrorInterno, TextoDiscoLleno());
    throw ErrorPeticion(kErrorInterno, QStringLiteral("No se pudo guardar la pieza en el repositorio"));
}

[[noreturn]] void PiezaDanada()
{
    throw ErrorPeticion(kErrorInterno, QStringLiteral("Una pieza del repositorio está dañada"));
}

// Pack names are drawn, never counted: processes that serve the same
// repository at once cannot pick the same one.
QString NuevoPaquete()
{
    return QString::fromLatin1(ClaveHash::Aleatorio(8).toHex());
}

// Renames a prepared file into place inside the open transaction; no row
// names it when the transaction does not commit.
void Colocar(Contexto &ctx, const QString &temporal, const QString &destino)
{
    // A new folder takes room too: its failure says why, as a write's does.
    if (!Repositorio::CrearCarpeta(QFileInfo(destino).path()) || !Renombrar(temporal, destino)) {
        const int codigo = errno;
        QFile::remove(temporal);
        FalloArchivo(codigo);
    }
    ctx.transaccion.AlDeshacer([destino] { QFile::remove(destino); });
}

// Raises ErrorPeticion 50 when `nuevos` more bytes would pass the account's
// quota and its allowed excess.
void ComprobarCuota(Contexto &ctx, qint64 nuevos)
{
    auto rs
        = ctx.bd.AbrirRecordset(QStringLiteral("SELECT cuota, exceso_cuota FROM cuentas WHERE id = ?"), {ctx.cuenta});
    if (rs->Fin())
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("La cuenta ya no existe"));
    const qint64 limite = rs->Campo(QStringLiteral("cuota")).toLongLong()
        + rs->Campo(QStringLiteral("exceso_cuota")).toLongLong() * AlmacenPiezas::kBytesGB;
    if (AlmacenPiezas::Usado(ctx.bd, ctx.cuenta) + nuevos > limite)
        throw ErrorPeticion(kErrorCuota, QStringLiteral("Se ha superado la cuota de almacenamiento de la cuenta"));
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

QByteArray AlmacenPiezas::Clave(const QString &id)
{
    return QByteArray::fromHex(id.toLatin1());
}

QString AlmacenPiezas::IdDeClave(const QVariant &clave)
{
    return ValoresCompactos::TextoHex(clave);
}

QVariant AlmacenPiezas::ClavePaquete(const QString &nombre)
{
    return ValoresCompactos::Hex(nombre);
}

QString AlmacenPiezas::NombrePaquete(const QVariant &clave)
{
    if (clave.isNull())
        return {};
    return IdDeClave(clave);
}

qint64 AlmacenPiezas::Usado(dao::Database &bd, qint64 cuenta)
{
    // Kept by the triggers on `piezas` (Repositorio).
    return Escalar(bd, QStringLiteral("SELECT bytes FROM uso_piezas WHERE id_cuenta = ?"), {cuenta});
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
    return Localizar(bd, cuenta, id).tamano;
}

AlmacenPiezas::Ubicacion AlmacenPiezas::Localizar(dao::Database &bd, qint64 cuenta, const QString &id)
{
    auto rs = bd.AbrirRecordset(
        QStringLiteral("SELECT n, tamano, paquete, posicion FROM piezas WHERE id_cuenta = ? AND id_pieza = ?"),
        {cuenta, Clave(id)});
    Ubicacion ubicacion;
    if (rs->Fin())
        return ubicacion;
    ubicacion.numero = rs->Campo(QStringLiteral("n")).toLongLong();
    ubicacion.tamano = rs->Campo(QStringLiteral("tamano")).toLongLong();
    ubicacion.paquete = NombrePaquete(rs->Campo(QStringLiteral("paquete")));
    ubicacion.posicion = rs->Campo(QStringLiteral("posicion")).toLongLong();
    return ubicacion;
}

QList<AlmacenPiezas::Ubicacion> AlmacenPiezas::Localizar(dao::Database &bd, qint64 cuenta, const QStringList &ids)
{
    QList<Ubicacion> ubicaciones(ids.size());
    if (ids.isEmpty())
        return ubicaciones;
    // CROSS JOIN keeps the list outside: one key look-up per id.
    auto rs = bd.AbrirRecordset(
        QStringLiteral("SELECT j.key AS i, p.n AS n, p.tamano AS tamano, p.paquete AS paquete, p.posicion AS posicion"
                       " FROM json_each(?) j CROSS JOIN piezas p ON p.id_cuenta = ? AND p.id_pieza = unhex(j.value)"),
        {ListaIds(ids), cuenta});
    const int columnaI = rs->Columna(QStringLiteral("i"));
    const int columnaN = rs->Columna(QStringLiteral("n"));
    const int columnaTamano = rs->Columna(QStringLiteral("tamano"));
    const int columnaPaquete = rs->Columna(QStringLiteral("paquete"));
    const int columnaPosicion = rs->Columna(QStringLiteral("posicion"));
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const qint64 i = rs->Campo(columnaI).toLongLong();
        if (i < 0 || i >= ubicaciones.size())
            continue;
        Ubicacion &u = ubicaciones[i];
        u.numero = rs->Campo(columnaN).toLongLong();
        u.tamano = rs->Campo(columnaTamano).toLongLong();
        u.paquete = NombrePaquete(rs->Campo(columnaPaquete));
        u.posicion = rs->Campo(columnaPosicion).toLongLong();
    }
    return ubicaciones;
}

void AlmacenPiezas::Renovar(Contexto &ctx, const QString &id)
{
    SubidaAhora(ctx);
    ctx.bd.Ejecutar(QStringLiteral("UPDATE piezas SET subida = ? WHERE id_cuenta = ? AND id_pieza = ?"),
        {ctx.ahora.toSecsSinceEpoch(), ctx.cuenta, Clave(id)});
}

QSet<QString> AlmacenPiezas::Existentes(Contexto &ctx, const QStringList &ids)
{
    QSet<QString> existentes;
    if (ids.isEmpty())
        return existentes;
    // CROSS JOIN keeps the list outside: one key look-up per id.
    auto rs = ctx.bd.AbrirRecordset(QStringLiteral("SELECT p.id_pieza AS id FROM json_each(?) j CROSS JOIN piezas p"
                                                   " ON p.id_cuenta = ? AND p.id_pieza = unhex(j.value)"),
        {ListaIds(ids), ctx.cuenta});
    for (; !rs->Fin(); rs->MoverSiguiente())
        existentes.insert(IdDeClave(rs->Campo(QStringLiteral("id"))));
    rs.reset();
    if (existentes.isEmpty())
        return existentes;
    QStringList renovar(existentes.cbegin(), existentes.cend());
    SubidaAhora(ctx);
    ctx.bd.Ejecutar(QStringLiteral("UPDATE piezas SET subida = ? WHERE id_cuenta = ? AND id_pieza IN"
                                   " (SELECT unhex(value) FROM json_each(?))"),
        {ctx.ahora.toSecsSinceEpoch(), ctx.cuenta, ListaIds(renovar)});
    return existentes;
}

QString AlmacenPiezas::Preparar(const Repositorio &repositorio, const QByteArray &datos)
{
    const QString temporal = NombreTemporal(repositorio, QStringLiteral("pieza-"));
    QFile archivo(temporal);
    if (!archivo.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        FalloArchivo(errno);
    bool escrito = true;
    for (qsizetype desde = 0; escrito && desde < datos.size(); desde += kTramoEscritura) {
        const qsizetype largo = std::min<qsizetype>(kTramoEscritura, datos.size() - desde);
        escrito = repositorio.Escribir(archivo, datos.constData() + desde, largo);
    }
    escrito = escrito && archivo.flush() && ::fsync(archivo.handle()) == 0;
    // A full disk shows on the write, the flush or the sync.
    const int codigo = escrito ? 0 : errno;
    archivo.close();
    if (!escrito) {
        QFile::remove(temporal);
        FalloArchivo(codigo);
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
    ComprobarCuota(ctx, datos.size());
    Colocar(ctx, preparado.isEmpty() ? Preparar(ctx.repositorio, datos) : preparado,
        ctx.repositorio.RutaPieza(ctx.cuenta, id));
    SubidaAhora(ctx);
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO piezas (id_cuenta, id_pieza, tamano, subida) VALUES (?, ?, ?, ?)"),
        {ctx.cuenta, Clave(id), qint64(datos.size()), ctx.ahora.toSecsSinceEpoch()});
    return true;
}

int AlmacenPiezas::PonerLote(Contexto &ctx, const QList<LotePiezas::Entrada> &entradas, const QString &preparado)
{
    // The rows are looked up, renewed and written a lote at a time: one
    // statement each per piece made the service's lock the copy's pace.
    QStringList ids;
    ids.reserve(entradas.size());
    for (const LotePiezas::Entrada &entrada : entradas)
        ids.append(entrada.id);
    const QSet<QString> existentes = Existentes(ctx, ids);
    QList<const LotePiezas::Entrada *> nuevas;
    QSet<QString> vistas;
    qint64 bytes = 0;
    for (const LotePiezas::Entrada &entrada : entradas) {
        if (existentes.contains(entrada.id) || vistas.contains(entrada.id))
            continue;
        vistas.insert(entrada.id);
        nuevas.append(&entrada);
        bytes += entrada.longitud;
    }
    if (nuevas.isEmpty())
        return 0;
    ComprobarCuota(ctx, bytes);
    // The pack holds every entry of the lote: those skipped here are bytes no
    // row names, which the next clean-up's compaction drops.
    const QString paquete = NuevoPaquete();
    Colocar(ctx, preparado, ctx.repositorio.RutaPaquete(ctx.cuenta, paquete));
    QString filas;
    filas.reserve(nuevas.size() * 96);
    filas += QLatin1Char('[');
    for (const LotePiezas::Entrada *entrada : std::as_const(nuevas)) {
        if (filas.size() > 1)
            filas += QLatin1Char(',');
        filas += QStringLiteral("[\"%1\",%2,%3]").arg(entrada->id).arg(entrada->longitud).arg(entrada->posicion);
    }
    filas += QLatin1Char(']');
    SubidaAhora(ctx);
    const qint64 escritas = ctx.bd.Ejecutar(
        QStringLiteral("INSERT INTO piezas (id_cuenta, id_pieza, tamano, subida, paquete, posicion)"
                       " SELECT ?, unhex(json_extract(j.value, '$[0]')), json_extract(j.value, '$[1]'), ?, ?,"
                       " json_extract(j.value, '$[2]') FROM json_each(?) j"),
        {ctx.cuenta, ctx.ahora.toSecsSinceEpoch(), ClavePaquete(paquete), filas});
    if (escritas != nuevas.size())
        throw ErrorPeticion(kErrorInterno, QStringLiteral("No se pudieron registrar las piezas del lote"));
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO paquetes (id_cuenta, nombre, entradas) VALUES (?, ?, ?)"),
        {ctx.cuenta, ClavePaquete(paquete), qint64(entradas.size())});
    return int(nuevas.size());
}

void AlmacenPiezas::SincronizarPaquetes(const Repositorio &repositorio, qint64 cuenta)
{
    SincronizarCarpeta(QFileInfo(repositorio.RutaPaquete(cuenta, QStringLiteral("x"))).path());
}

void AlmacenPiezas::SincronizarNombre(const Repositorio &repositorio, qint64 cuenta, const QString &id)
{
    SincronizarCarpeta(QFileInfo(repositorio.RutaPieza(cuenta, id)).path());
}

std::optional<QByteArray> AlmacenPiezas::Leer(
    Repositorio &repositorio, dao::Database &bd, qint64 cuenta, const QString &id)
{
    const Ubicacion ubicacion = Localizar(bd, cuenta, id);
    if (ubicacion.tamano < 0)
        return std::nullopt;
    std::optional<QByteArray> datos = LeerArchivo(repositorio, cuenta, id, ubicacion);
    if (!datos)
        throw ErrorPeticion(kErrorInterno, QStringLiteral("Falta el archivo de una pieza del repositorio"));
    return datos;
}

std::optional<QByteArray> AlmacenPiezas::LeerArchivo(const Repositorio &repositorio, qint64 cuenta, const QString &id,
    const Ubicacion &ubicacion, std::unique_ptr<QFile> *abierto)
{
    QByteArray datos;
    if (!LeerArchivoEn(repositorio, cuenta, id, ubicacion, abierto, datos))
        return std::nullopt;
    return datos;
}

namespace {
// `largo` bytes at `posicion` of an open file, all of them or false.
bool LeerEnPosicion(int fd, char *datos, qint64 largo, qint64 posicion)
{
    while (largo > 0) {
        const ssize_t n = ::pread(fd, datos, size_t(largo), off_t(posicion));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        datos += n;
        largo -= n;
        posicion += n;
    }
    return true;
}
} // namespace

bool AlmacenPiezas::LeerArchivoEn(const Repositorio &repositorio, qint64 cuenta, const QString &id,
    const Ubicacion &ubicacion, std::unique_ptr<QFile> *abierto, QByteArray &destino)
{
    const qsizetype antes = destino.size();
    if (ubicacion.paquete.isEmpty()) {
        QFile archivo(repositorio.RutaPieza(cuenta, id));
        if (!archivo.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        if (archivo.size() != ubicacion.tamano)
            PiezaDanada();
        destino.resize(antes + ubicacion.tamano);
        if (!LeerEnPosicion(archivo.handle(), destino.data() + antes, ubicacion.tamano, 0)) {
            destino.truncate(antes);
            PiezaDanada();
        }
        return true;
    }
    const QString ruta = repositorio.RutaPaquete(cuenta, ubicacion.paquete);
    std::unique_ptr<QFile> propio;
    std::unique_ptr<QFile> &paquete = abierto ? *abierto : propio;
    if (!paquete || paquete->fileName() != ruta) {
        paquete = std::make_unique<QFile>(ruta);
        // Each read goes to the file as asked: the entries are read where
        // the rows say, not through a buffer of what lies around them.
        if (!paquete->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            paquete.reset();
            return false;
        }
    }
    const int fd = paquete->handle();
    // The entry's own header says which piece lies there: a row and a file
    // that disagree never hand out another piece's bytes.
    char cabecera[PaquetePiezas::kCabeceraMaxima + 1];
    const ssize_t leidos = ::pread(fd, cabecera, sizeof cabecera, off_t(ubicacion.posicion));
    LotePiezas::Entrada entrada;
    if (leidos <= 0 || !PaquetePiezas::LeerCabecera(QByteArray::fromRawData(cabecera, qsizetype(leidos)), 0, &entrada)
        || entrada.id != id || entrada.longitud != ubicacion.tamano)
        PiezaDanada();
    destino.resize(antes + ubicacion.tamano);
    if (!LeerEnPosicion(fd, destino.data() + antes, ubicacion.tamano, ubicacion.posicion + entrada.inicio)) {
        destino.truncate(antes);
        PiezaDanada();
    }
    return true;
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
    abiertas.reset();

    // Every piece that arrived before the last clean-up's mark was named by a
    // version then or removed, and no version has gone since (that drops the
    // mark): only those that arrived or were renewed since are looked at, not
    // the whole account each time a copy ends.
    qint64 revisadasHasta = std::numeric_limits<qint64>::min();
    auto marca
        = ctx.bd.AbrirRecordset(QStringLiteral("SELECT hasta FROM limpieza_piezas WHERE id_cuenta = ?"), {ctx.cuenta});
    if (!marca->Fin() && marca->Campo(QStringLiteral("hasta")).toLongLong() <= ahora)
        revisadasHasta = marca->Campo(QStringLiteral("hasta")).toLongLong();
    marca.reset();

    auto huerfanas = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT p.n AS n, p.id_pieza AS id_pieza, p.paquete AS paquete FROM piezas p WHERE p.id_cuenta = ?"
            " AND p.subida >= ? AND p.subida < ?"
            " AND NOT EXISTS (SELECT 1 FROM version_piezas vp WHERE vp.pieza = p.n)"
            " AND NOT EXISTS (SELECT 1 FROM versiones v WHERE v.extendidos = p.n)"
            " AND NOT EXISTS (SELECT 1 FROM carpetas_copia c WHERE c.extendidos = p.n)"),
        {ctx.cuenta, revisadasHasta, limite});
    QStringList borradas;
    int cuantas = 0;
    for (; !huerfanas->Fin(); huerfanas->MoverSiguiente()) {
        const QVariant clave = huerfanas->Campo(QStringLiteral("id_pieza"));
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM piezas WHERE n = ?"), {huerfanas->Campo(QStringLiteral("n"))});
        ++cuantas;
        if (huerfanas->Campo(QStringLiteral("paquete")).isNull())
            borradas << IdDeClave(clave);
    }
    huerfanas.reset();
    // A piece of this very second may still come after the clean-up: the
    // next one looks at this second again.
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO limpieza_piezas (id_cuenta, hasta) VALUES (?, ?)"
                                   " ON CONFLICT (id_cuenta) DO UPDATE SET hasta = excluded.hasta"),
        {ctx.cuenta, std::min(limite, ahora)});
    Compactar(ctx);
    if (borradas.isEmpty())
        return cuantas;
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
    return cuantas;
}

void AlmacenPiezas::RevisarTodas(Contexto &ctx)
{
    ctx.bd.Ejecutar(QStringLiteral("DELETE FROM limpieza_piezas WHERE id_cuenta = ?"), {ctx.cuenta});
}

void AlmacenPiezas::SubidaAhora(Contexto &ctx)
{
    ctx.bd.Ejecutar(QStringLiteral("DELETE FROM limpieza_piezas WHERE id_cuenta = ? AND hasta > ?"),
        {ctx.cuenta, ctx.ahora.toSecsSinceEpoch()});
}

void AlmacenPiezas::Compactar(Contexto &ctx)
{
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT q.nombre AS nombre FROM paquetes q WHERE q.id_cuenta = ? AND q.entradas >"
                       " (SELECT COUNT(*) FROM piezas p WHERE p.id_cuenta = q.id_cuenta AND p.paquete = q.nombre)"),
        {ctx.cuenta});
    QStringList paquetes;
    for (; !rs->Fin(); rs->MoverSiguiente())
        paquetes << NombrePaquete(rs->Campo(QStringLiteral("nombre")));
    rs.reset();
    bool escrito = false;
    for (const QString &viejo : std::as_const(paquetes)) {
        struct Viva
        {
            QString id;
            qint64 tamano;
            qint64 posicion;
        };
        QList<Viva> vivas;
        auto filas = ctx.bd.AbrirRecordset(QStringLiteral("SELECT id_pieza, tamano, posicion FROM piezas"
                                                          " WHERE id_cuenta = ? AND paquete = ? ORDER BY posicion"),
            {ctx.cuenta, ClavePaquete(viejo)});
        for (; !filas->Fin(); filas->MoverSiguiente())
            vivas.append({IdDeClave(filas->Campo(QStringLiteral("id_pieza"))),
                filas->Campo(QStringLiteral("tamano")).toLongLong(),
                filas->Campo(QStringLiteral("posicion")).toLongLong()});
        filas.reset();
        const QString rutaVieja = ctx.repositorio.RutaPaquete(ctx.cuenta, viejo);
        if (!vivas.isEmpty()) {
            QFile archivo(rutaVieja);
            const bool abierto = archivo.open(QIODevice::ReadOnly);
            const QByteArray datos = abierto ? archivo.readAll() : QByteArray();
            archivo.close();
            QByteArray nuevo;
            bool sano = abierto;
            for (Viva &viva : vivas) {
                LotePiezas::Entrada entrada;
                if (!PaquetePiezas::LeerCabecera(datos, viva.posicion, &entrada) || entrada.id != viva.id
                    || entrada.longitud != viva.tamano || entrada.inicio + entrada.longitud > datos.size()) {
                    sano = false;
                    break;
                }
                viva.posicion = nuevo.size();
                PaquetePiezas::Anadir(nuevo, viva.id, QByteArrayView(datos).sliced(entrada.inicio, entrada.longitud));
            }
            if (!sano) {
                // Rewriting it would carry the damage along or lose the
                // pieces still readable; reading them reports it.
                qWarning("servicio: a damaged pack is left as it is: %s", qUtf8Printable(rutaVieja));
                continue;
            }
            const QString paquete = NuevoPaquete();
            Colocar(ctx, Preparar(ctx.repositorio, nuevo), ctx.repositorio.RutaPaquete(ctx.cuenta, paquete));
            escrito = true;
            const QVariant clave = ClavePaquete(paquete);
            for (const Viva &viva : std::as_const(vivas))
                ctx.bd.Ejecutar(
                    QStringLiteral("UPDATE piezas SET paquete = ?, posicion = ? WHERE id_cuenta = ? AND id_pieza = ?"),
                    {clave, viva.posicion, ctx.cuenta, Clave(viva.id)});
            ctx.bd.Ejecutar(QStringLiteral("INSERT INTO paquetes (id_cuenta, nombre, entradas) VALUES (?, ?, ?)"),
                {ctx.cuenta, clave, qint64(vivas.size())});
        }
        ctx.bd.Ejecutar(QStringLiteral("DELETE FROM paquetes WHERE id_cuenta = ? AND nombre = ?"),
            {ctx.cuenta, ClavePaquete(viejo)});
        // A reader that looked the old place up before the commit either has
        // the file open still or finds it gone and looks the piece up again.
        ctx.transaccion.AlConfirmar([rutaVieja] { QFile::remove(rutaVieja); });
    }
    if (escrito) {
        Repositorio &repositorio = ctx.repositorio;
        const qint64 cuenta = ctx.cuenta;
        ctx.transaccion.AlConfirmar([&repositorio, cuenta] { SincronizarPaquetes(repositorio, cuenta); });
    }
}

} // namespace servicio

#include "nuvex/motor/CacheArchivos.h"

#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/datos/Resumen.h"
#include "nuvex/motor/ErroresMotor.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <sys/stat.h>

namespace nuvex {

namespace {
const char *const kTabla = "fichero_version";

// Columns the engine keeps beyond those of the first template.
const struct
{
    const char *nombre;
    dao::TipoCampo tipo;
} kColumnasPropias[] = {
    {"instante_ns", dao::TipoCampo::Largo},
    {"id_version", dao::TipoCampo::Largo},
    {"id_clave", dao::TipoCampo::Texto},
    {"firma", dao::TipoCampo::Texto},
};

// A temporary file older than this is left over from a run that died.
constexpr qint64 kEdadRestos = 3600;

[[noreturn]] void FalloBd(const dao::ErrorDao &e)
{
    throw Error(ErroresMotor::BaseDatos,
        QStringLiteral("Error en la caché de archivos (base de datos %1): %2").arg(e.Numero()).arg(e.Descripcion()));
}

[[noreturn]] void FalloArchivo(const QString &texto)
{
    throw Error(ErroresMotor::Cache, texto);
}

QString TextoLocal(qint64 instanteNs)
{
    return QDateTime::fromMSecsSinceEpoch(instanteNs / 1000000)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

CacheArchivos::Entrada LeerFila(const dao::Recordset &rs)
{
    CacheArchivos::Entrada e;
    e.catalogo = rs.Campo(QStringLiteral("catalogo")).toString();
    e.ruta = rs.Campo(QStringLiteral("ruta")).toString();
    e.tamano = rs.Campo(QStringLiteral("tamano")).toLongLong();
    e.instanteNs = rs.Campo(QStringLiteral("instante_ns")).toLongLong();
    e.hash = rs.Campo(QStringLiteral("hash")).toString();
    e.versionBase = rs.Campo(QStringLiteral("version_base")).toString().toLongLong();
    e.contador = rs.Campo(QStringLiteral("contador")).toInt();
    e.idVersion = rs.Campo(QStringLiteral("id_version")).toLongLong();
    e.idClave = rs.Campo(QStringLiteral("id_clave")).toString();
    e.firma = rs.Campo(QStringLiteral("firma")).toString();
    return e;
}

// A name a row may hold: relative, below the signatures folder, no "..".
bool NombreFirmaValido(const QString &nombre)
{
    if (nombre.isEmpty() || nombre.startsWith(QLatin1Char('/'))
        || !nombre.startsWith(CacheArchivos::CarpetaFirmas + QLatin1Char('/')))
        return false;
    for (const QStringView parte : QStringView(nombre).split(QLatin1Char('/'))) {
        if (parte.isEmpty() || parte == QLatin1String(".") || parte == QLatin1String(".."))
            return false;
    }
    return true;
}

bool Mover(const QString &desde, const QString &hasta)
{
    if (!QDir().mkpath(QFileInfo(hasta).path()))
        return false;
    QFile::remove(hasta);
    if (QFile::rename(desde, hasta))
        return true;
    // Another file system: copy, then remove the original.
    if (!QFile::copy(desde, hasta))
        return false;
    QFile::remove(desde);
    return true;
}
} // namespace

void CacheArchivos::setBD(std::shared_ptr<dao::Database> bd)
{
    m_bd = std::move(bd);
    m_columnasRevisadas = false;
}

dao::Database &CacheArchivos::Bd(const char *operacion)
{
    if (!m_bd)
        throw Error(ErroresMotor::SinBaseDatos,
            QStringLiteral("La caché de archivos no tiene base de datos (%1)").arg(QLatin1String(operacion)));
    if (!m_columnasRevisadas)
        AsegurarColumnas();
    return *m_bd;
}

void CacheArchivos::AsegurarColumnas()
{
    try {
        QSet<QString> presentes;
        for (const dao::DefinicionCampo &campo : m_bd->Campos(QLatin1String(kTabla)))
            presentes.insert(campo.nombre.toLower());
        for (const auto &columna : kColumnasPropias) {
            if (!presentes.contains(QLatin1String(columna.nombre)))
                m_bd->AgregarCampo(QLatin1String(kTabla), QLatin1String(columna.nombre), columna.tipo);
        }
    } catch (const dao::ErrorDao &e) {
        // Another process may have added the column a moment ago.
        if (e.Numero() != dao::ErrorDao::CampoDuplicado)
            FalloBd(e);
    }
    m_columnasRevisadas = true;
}

void CacheArchivos::Transaccion(dao::Database &bd, const std::function<void()> &trabajo)
{
    try {
        bd.Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const dao::ErrorDao &e) {
        FalloBd(e);
    }
    try {
        trabajo();
        bd.Ejecutar(QStringLiteral("COMMIT"));
    } catch (const dao::ErrorDao &e) {
        try {
            bd.Ejecutar(QStringLiteral("ROLLBACK"));
        } catch (const dao::ErrorDao &) {
        }
        FalloBd(e);
    } catch (...) {
        try {
            bd.Ejecutar(QStringLiteral("ROLLBACK"));
        } catch (const dao::ErrorDao &) {
        }
        throw;
    }
}

QString CacheArchivos::NombreFirma(const QString &catalogo, const QString &ruta)
{
    const QString hex = Resumen::Hex(Resumen::Sha256((catalogo + QChar(0) + ruta).toUtf8()));
    return CarpetaFirmas + QLatin1Char('/') + hex.left(2) + QLatin1Char('/') + hex + QStringLiteral(".firma");
}

QString CacheArchivos::RutaFirma(const QString &nombre) const
{
    return QDir(m_rutaCache).filePath(nombre);
}

namespace {
QString RutaSal(const QString &cache, const QString &usuario)
{
    const QString hex = Resumen::Hex(Resumen::Sha256(usuario.trimmed().toCaseFolded().toUtf8()));
    return QDir(cache).filePath(QStringLiteral("cuenta-%1.sal").arg(hex.left(32)));
}
} // namespace

QByteArray CacheArchivos::SalCuenta(const QString &usuario) const
{
    if (m_rutaCache.isEmpty())
        return {};
    QFile archivo(RutaSal(m_rutaCache, usuario));
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray sal = QByteArray::fromHex(archivo.read(1024).trimmed());
    return sal.size() >= 16 ? sal : QByteArray();
}

void CacheArchivos::GuardarSalCuenta(const QString &usuario, const QByteArray &sal) const
{
    if (m_rutaCache.isEmpty() || !QDir().mkpath(m_rutaCache))
        return;
    // Only a hint: a failure just means the next run waits for the service.
    QSaveFile archivo(RutaSal(m_rutaCache, usuario));
    if (archivo.open(QIODevice::WriteOnly) && archivo.write(sal.toHex()) > 0)
        archivo.commit();
}

QHash<QString, CacheArchivos::Entrada> CacheArchivos::Entradas(const QString &catalogo)
{
    dao::Database &bd = Bd("leer");
    QHash<QString, Entrada> entradas;
    try {
        auto rs = bd.AbrirRecordset(QStringLiteral("SELECT * FROM fichero_version WHERE catalogo = ?"), {catalogo});
        for (; !rs->Fin(); rs->MoverSiguiente()) {
            Entrada e = LeerFila(*rs);
            entradas.insert(e.ruta, e);
        }
    } catch (const dao::ErrorDao &e) {
        FalloBd(e);
    }
    return entradas;
}

void CacheArchivos::Guardar(const QList<Entrada> &entradas)
{
    if (entradas.isEmpty())
        return;
    dao::Database &bd = Bd("guardar");
    Transaccion(bd, [&] {
        for (const Entrada &e : entradas) {
            bd.Ejecutar(
                QStringLiteral("DELETE FROM fichero_version WHERE catalogo = ? AND ruta = ?"), {e.catalogo, e.ruta});
            bd.Ejecutar(QStringLiteral("INSERT INTO fichero_version (catalogo, ruta, tamano, fh_modificado, hash,"
                                       " version_base, contador, instante_ns, id_version, id_clave, firma)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {e.catalogo, e.ruta, e.tamano, TextoLocal(e.instanteNs), e.hash,
                    e.versionBase > 0 ? QVariant(QString::number(e.versionBase)) : QVariant(), e.contador, e.instanteNs,
                    e.idVersion, e.idClave, e.firma});
        }
    });
}

void CacheArchivos::Quitar(const QString &catalogo, const QStringList &rutas)
{
    if (rutas.isEmpty())
        return;
    dao::Database &bd = Bd("quitar");
    QStringList firmas;
    Transaccion(bd, [&] {
        for (const QString &ruta : rutas) {
            auto rs = bd.AbrirRecordset(
                QStringLiteral("SELECT firma FROM fichero_version WHERE catalogo = ? AND ruta = ?"), {catalogo, ruta});
            for (; !rs->Fin(); rs->MoverSiguiente())
                firmas << rs->Campo(QStringLiteral("firma")).toString();
            bd.Ejecutar(
                QStringLiteral("DELETE FROM fichero_version WHERE catalogo = ? AND ruta = ?"), {catalogo, ruta});
        }
    });
    if (m_rutaCache.isEmpty())
        return;
    for (const QString &firma : firmas) {
        if (NombreFirmaValido(firma))
            QFile::remove(RutaFirma(firma));
    }
}

void CacheArchivos::Purgar(bool archivos)
{
    if (m_bd) {
        dao::Database &bd = Bd("purgar");
        Transaccion(bd, [&] { bd.Ejecutar(QStringLiteral("DELETE FROM fichero_version")); });
    }
    if (archivos && !m_rutaCache.isEmpty()) {
        const QString firmas = QDir(m_rutaCache).filePath(CarpetaFirmas);
        // A link in place of the signatures folder goes as a link: emptying
        // its target would delete files that are not the cache's. Links
        // further down are removed as links too (removeRecursively never
        // descends into them).
        const QFileInfo info(firmas);
        if (info.isSymLink()) {
            if (!QFile::remove(firmas))
                FalloArchivo(QStringLiteral("No se pudo vaciar la caché \"%1\"").arg(firmas));
        } else if (info.isDir() && !QDir(firmas).removeRecursively()) {
            FalloArchivo(QStringLiteral("No se pudo vaciar la caché \"%1\"").arg(firmas));
        }
    }
}

void CacheArchivos::PurgarCatalogo(const QString &catalogo)
{
    dao::Database &bd = Bd("purgar el catálogo");
    QStringList rutas;
    try {
        auto rs = bd.AbrirRecordset(QStringLiteral("SELECT ruta FROM fichero_version WHERE catalogo = ?"), {catalogo});
        for (; !rs->Fin(); rs->MoverSiguiente())
            rutas << rs->Campo(QStringLiteral("ruta")).toString();
    } catch (const dao::ErrorDao &e) {
        FalloBd(e);
    }
    Quitar(catalogo, rutas);
}

void CacheArchivos::MantenimientoCache()
{
    dao::Database &bd = Bd("mantenimiento");
    QList<Entrada> filas;
    QList<qint64> ids;
    try {
        auto rs = bd.AbrirRecordset(QStringLiteral("SELECT * FROM fichero_version"));
        for (; !rs->Fin(); rs->MoverSiguiente()) {
            filas << LeerFila(*rs);
            ids << rs->Campo(QStringLiteral("id")).toLongLong();
        }
    } catch (const dao::ErrorDao &e) {
        FalloBd(e);
    }

    QSet<QString> nombradas;
    QList<qint64> borrar;
    QList<qint64> sinBase;
    for (qsizetype i = 0; i < filas.size(); ++i) {
        const Entrada &e = filas[i];
        QString rutaCatalogo;
        struct stat st
        {
        };
        const bool existe = RutaAlmacenada::Decodificar(e.ruta, &rutaCatalogo)
            && ::lstat(NombreDisco::Bytes(RutaAlmacenada::RutaDisco(rutaCatalogo)).constData(), &st) == 0;
        if (!existe) {
            borrar << ids[i];
            continue;
        }
        if (e.firma.isEmpty())
            continue;
        if (!m_rutaCache.isEmpty() && NombreFirmaValido(e.firma) && QFileInfo::exists(RutaFirma(e.firma)))
            nombradas.insert(e.firma);
        else
            sinBase << ids[i];
    }
    Transaccion(bd, [&] {
        for (const qint64 id : borrar)
            bd.Ejecutar(QStringLiteral("DELETE FROM fichero_version WHERE id = ?"), {id});
        for (const qint64 id : sinBase) {
            bd.Ejecutar(
                QStringLiteral("UPDATE fichero_version SET firma = '', version_base = NULL WHERE id = ?"), {id});
        }
    });

    if (m_rutaCache.isEmpty())
        return;
    const QDir cache(m_rutaCache);
    const QString carpeta = cache.filePath(CarpetaFirmas);
    const qint64 limite = QDateTime::currentSecsSinceEpoch() - kEdadRestos;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        const QString relativa = cache.relativeFilePath(ruta);
        if (nombradas.contains(relativa))
            continue;
        // A signature being written now has no row yet: only old ones go.
        if (it.fileInfo().lastModified().toSecsSinceEpoch() < limite)
            QFile::remove(ruta);
    }
    QDirIterator subcarpetas(carpeta, QDir::Dirs | QDir::NoDotAndDotDot);
    while (subcarpetas.hasNext())
        QDir().rmdir(subcarpetas.next());
}

bool CacheArchivos::CambiarUbicacion(const QString &anterior, const QString &nueva)
{
    dao::Database &bd = Bd("cambiar de ubicación");
    QList<QPair<qint64, QString>> filas;
    try {
        auto rs = bd.AbrirRecordset(QStringLiteral("SELECT id, firma FROM fichero_version WHERE firma <> ''"));
        for (; !rs->Fin(); rs->MoverSiguiente())
            filas.append({rs->Campo(QStringLiteral("id")).toLongLong(), rs->Campo(QStringLiteral("firma")).toString()});
    } catch (const dao::ErrorDao &e) {
        FalloBd(e);
    }
    bool todoBien = true;
    QList<qint64> sinBase;
    const QDir origen(anterior);
    const QDir destino(nueva);
    for (const auto &[id, firma] : filas) {
        if (!NombreFirmaValido(firma)) {
            sinBase << id;
            continue;
        }
        const QString enNueva = destino.filePath(firma);
        if (QFileInfo::exists(enNueva))
            continue;
        const QString enAnterior = origen.filePath(firma);
        if (!anterior.isEmpty() && QFileInfo::exists(enAnterior)) {
            if (Mover(enAnterior, enNueva))
                continue;
            todoBien = false;
        }
        sinBase << id;
    }
    Transaccion(bd, [&] {
        for (const qint64 id : sinBase)
            bd.Ejecutar(
                QStringLiteral("UPDATE fichero_version SET firma = '', version_base = NULL WHERE id = ?"), {id});
    });
    m_rutaCache = nueva;
    return todoBien;
}

} // namespace nuvex

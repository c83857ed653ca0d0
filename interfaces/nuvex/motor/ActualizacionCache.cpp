/*
 * Gathers the changes to the file cache and writes them in one go. Diferencial and Completa only
 * queue rows in m_filas, or paths to drop in m_obsoletas; the database side waits for Guardar,
 * which runs through the caller's bridge. Completa does touch the disk at once, as it moves the
 * signature file into place before queuing the row that names it.
 */
#include "nuvex/motor/ActualizacionCache.h"

#include "nuvex/base/Error.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <QFile>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace nuvex {

ActualizacionCache::ActualizacionCache(std::shared_ptr<CacheArchivos> cache, QString catalogo, QString idClave,
    const QHash<QString, CacheArchivos::Entrada> &anteriores)
    : m_cache(std::move(cache))
    , m_catalogo(std::move(catalogo))
    , m_idClave(std::move(idClave))
    , m_anteriores(anteriores)
{
}

// Fills the columns both kinds of row share. The caller still has to set versionBase, contador,
// idClave and firma.
CacheArchivos::Entrada ActualizacionCache::Fila(
    const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash, qint64 idVersion) const
{
    CacheArchivos::Entrada fila;
    fila.catalogo = m_catalogo;
    fila.ruta = almacenada;
    fila.tamano = tamano;
    fila.instanteNs = instanteNs;
    fila.hash = hash;
    fila.idVersion = idVersion;
    return fila;
}

void ActualizacionCache::Diferencial(const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash,
    qint64 idVersion, qint64 versionBase, qint32 contador)
{
    CacheArchivos::Entrada fila = Fila(almacenada, tamano, instanteNs, hash, idVersion);
    const auto anterior = m_anteriores.constFind(almacenada);
    fila.versionBase = versionBase;
    fila.contador = contador;
    // A difference still rests on the earlier base, so the row keeps that base's key and
    // signature. Without an earlier row it takes the current key and no signature.
    fila.idClave = anterior != m_anteriores.cend() ? anterior->idClave : m_idClave;
    fila.firma = anterior != m_anteriores.cend() ? anterior->firma : QString();
    m_filas << fila;
}

void ActualizacionCache::Completa(const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash,
    qint64 idVersion, bool conFirma, QTemporaryFile *firmaTemporal)
{
    const QString nombre = CacheArchivos::NombreFirma(m_catalogo, almacenada);
    bool guardada = false;
    if (firmaTemporal && conFirma) {
        // The base of later differences must survive a crash whole.
        firmaTemporal->flush();
        ::fsync(firmaTemporal->handle());
        // Automatic removal is switched off before the rename, as the file now has to outlast its
        // object. That is why a failed rename must delete it by hand.
        firmaTemporal->setAutoRemove(false);
        firmaTemporal->close();
        guardada = ::rename(QFile::encodeName(firmaTemporal->fileName()).constData(),
                       QFile::encodeName(m_cache->RutaFirma(nombre)).constData())
            == 0;
        if (!guardada)
            QFile::remove(firmaTemporal->fileName());
    }
    // Reached without a temporary file, without conFirma or after a failed rename.
    if (!guardada) {
        // No base for differences: an older row must not stay behind.
        if (m_anteriores.contains(almacenada))
            m_obsoletas << almacenada;
        return;
    }
    CacheArchivos::Entrada fila = Fila(almacenada, tamano, instanteNs, hash, idVersion);
    // A complete version is its own base: with idVersion 42, versionBase is 42 and the count of
    // differences starts again at 0.
    fila.versionBase = idVersion;
    fila.contador = 0;
    fila.idClave = m_idClave;
    fila.firma = nombre;
    m_filas << fila;
}

void ActualizacionCache::Guardar(PuenteLlamante &puente, InformeMotor &informe)
{
    if (m_filas.isEmpty() && m_obsoletas.isEmpty())
        return;
    try {
        puente.Llamar([&] {
            // Obsolete rows go first, so a path present in both lists ends up with its new row.
            m_cache->Quitar(m_catalogo, m_obsoletas);
            m_cache->Guardar(m_filas);
        });
    } catch (const Error &e) {
        informe.Aviso(
            QStringLiteral("No se pudo actualizar la caché de archivos [%1]: %2").arg(e.Numero()).arg(e.Descripcion()));
    }
}

} // namespace nuvex

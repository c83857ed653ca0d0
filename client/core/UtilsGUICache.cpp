/*
 * Empties the local file cache once its folder has passed a check. A session without settings
 * yields an empty path, which the check refuses, so the purge is not reached.
 */
#include "client/core/UtilsGUICache.h"

#include "nuvex/base/Error.h"
#include "nuvex/motor/CacheArchivos.h"

#include <QDir>
#include <QFileInfo>

namespace UtilsGUI {

namespace {

// True for a folder whose emptying could reach what is not the cache's.
bool EsCarpetaPeligrosa(const QString &ruta)
{
    if (ruta.trimmed().isEmpty() || QDir::isRelativePath(ruta))
        return true;
    // The canonical form resolves links and "..", so "/tmp/.." is seen as "/". It is empty for a
    // folder that does not exist, and then the cleaned path is compared.
    const QString limpia
        = QFileInfo(ruta).canonicalFilePath().isEmpty() ? QDir::cleanPath(ruta) : QFileInfo(ruta).canonicalFilePath();
    const QString casa = QFileInfo(QDir::homePath()).canonicalFilePath();
    return limpia == QStringLiteral("/") || limpia == QDir::cleanPath(QDir::homePath()) || limpia == casa;
}

} // namespace

void PurgarCache(const SesionBqz &sesion, const std::shared_ptr<dao::Database> &bd)
{
    const QString ruta = sesion.objConfig ? sesion.objConfig->RutaCache() : QString();
    if (EsCarpetaPeligrosa(ruta))
        throw nuvex::Error(5, QStringLiteral("La carpeta de la caché no es válida: \"%1\"").arg(ruta));
    nuvex::CacheArchivos cache;
    cache.setBD(bd);
    cache.setRutaCache(ruta);
    cache.Purgar(true);
}

} // namespace UtilsGUI

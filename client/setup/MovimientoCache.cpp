/*
 * Compares two cache folders as the file system names them and, on the user's Yes, moves the
 * content and then re-bases the cache records on the new folder. The disk goes first and the
 * database second, so the records change only after the files have moved. Once the user has
 * agreed, the run ends with one message, either the success text or the shared failure text.
 */
#include "client/setup/MovimientoCache.h"

#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "nuvex/base/Error.h"
#include "nuvex/motor/CacheArchivos.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder as the file system names it: links resolved when it exists,
// else the absolute path without "." and ".." or a trailing "/".
QString RutaReal(const QString &ruta)
{
    const QFileInfo info(ruta);
    const QString canonica = info.canonicalFilePath();
    return canonica.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonica;
}

// The separator is added before the prefix test so that siblings stay apart: "/a/cache2" starts
// with "/a/cache" but not with "/a/cache/". A root that already ends in "/" gets no second one.
// Equal paths give false, so Comparar tests for equality first.
bool Dentro(const QString &interior, const QString &exterior)
{
    const QString prefijo = exterior.endsWith(QLatin1Char('/')) ? exterior : exterior + QLatin1Char('/');
    return interior.startsWith(prefijo);
}

} // namespace

MovimientoCache::Relacion MovimientoCache::Comparar(const QString &anterior, const QString &nueva)
{
    if (anterior == nueva)
        return Relacion::Misma;
    const QString a = RutaReal(anterior);
    const QString n = RutaReal(nueva);
    if (a == n)
        return Relacion::Misma;
    if (Dentro(a, n) || Dentro(n, a))
        return Relacion::Anidada;
    return Relacion::Distinta;
}

void MovimientoCache::Proponer(const QString &anterior, const QString &nueva, const std::shared_ptr<dao::Database> &bd)
{
    const Relacion relacion = Comparar(anterior, nueva);
    if (relacion == Relacion::Misma)
        return;
    if (Utilidades::MostrarMensaje(
            TextoPregunta(), Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoPregunta)
        != Utilidades::Respuestas::Si)
        return;
    const auto avisarFallo = [] { Utilidades::MostrarMensaje(TextoFallo(), Utilidades::Indicadores::IconoAviso); };
    // The order of the two tests matters: for nested folders the short circuit keeps
    // MoverContenidoCarpeta from being called at all.
    if (relacion == Relacion::Anidada || !Utilidades::MoverContenidoCarpeta(anterior, nueva)) {
        avisarFallo();
        return;
    }
    bool rebasada = false;
    try {
        nuvex::CacheArchivos cache;
        cache.setBD(bd);
        rebasada = cache.CambiarUbicacion(anterior, nueva);
    } catch (const nuvex::Error &) {
        // A raised nuvex::Error counts the same as a false result. The files are already in the
        // new folder by now and stay there.
        rebasada = false;
    }
    if (!rebasada) {
        avisarFallo();
        return;
    }
    Utilidades::MostrarMensaje(TextoMovida(), Utilidades::Indicadores::IconoInformacion);
}

QString MovimientoCache::TextoPregunta()
{
    return QStringLiteral("Se ha modificado la ubicación de la cache de archivos pero no se ha movido el contenido. Es "
                          "recomendable mover el contenido ahora a menos que tenga una buena razón para no hacerlo. "
                          "¿Desea realizar esta operación ahora mismo? (Si tiene dudas responda que sí)");
}

QString MovimientoCache::TextoMovida()
{
    return QStringLiteral("Los archivos de cache han sido movidos a la nueva ubicación");
}

QString MovimientoCache::TextoFallo()
{
    return QStringLiteral("Ocurrieron errores en la operación para cambio de ubicación de archivos de cache. Este "
                          "contratiempo puede afectar en el rendimiento de la aplicación ya que puede que parte de la "
                          "cache deba regenerarse.");
}

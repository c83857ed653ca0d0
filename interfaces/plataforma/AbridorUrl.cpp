/*
 * Checks addresses and files and hands the accepted ones to the instance held in the Costura.
 * AbrirUrl and AbrirArchivo are the way in; AbridorXdg's Entregar checks nothing itself, so the
 * filter has to run before it.
 */
#include "plataforma/AbridorUrl.h"

#include "plataforma/Costura.h"
#include "plataforma/LanzadorProcesos.h"

#include <QFileInfo>

namespace plataforma {

namespace {

class AbridorXdg : public AbridorUrl
{
public:
    bool Entregar(const QUrl &url) override
    {
        // The encoded form never begins with "-", so it cannot pass for an option.
        return LanzadorProcesos::Actual()->IniciarSeparado(
            QStringLiteral("/usr/bin/xdg-open"), {url.toString(QUrl::FullyEncoded)});
    }
};

Costura<AbridorUrl> &Holder()
{
    // Built on the first call, which C++ makes thread-safe; the opener itself is created only when
    // Actual() first needs it.
    static Costura<AbridorUrl> costura([] { return std::make_shared<AbridorXdg>(); });
    return costura;
}

} // namespace

AbridorUrl::~AbridorUrl() = default;

bool AbridorUrl::EsUrlPermitida(const QUrl &url)
{
    if (!url.isValid())
        return false;
    const QString esquema = url.scheme().toLower();
    if (esquema == QLatin1String("http") || esquema == QLatin1String("https"))
        return !url.host().isEmpty();
    // A mailto address has no host. Its recipient is the path, so a bare "mailto:" is refused.
    if (esquema == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return false;
}

bool AbridorUrl::EsArchivoPermitido(const QString &ruta)
{
    if (!ruta.startsWith(QLatin1Char('/')))
        return false;
    const QFileInfo info(ruta);
    if (!info.isFile() || !info.isReadable() || info.isExecutable())
        return false;
    // A link may dress an executable or a desktop entry in a harmless name.
    const QFileInfo real(info.canonicalFilePath());
    // Both names count: nota.txt linking to app.desktop fails by its target, and app.desktop
    // linking to nota.txt by its own suffix.
    return !real.isExecutable() && real.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0
        && info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) != 0;
}

bool AbridorUrl::AbrirUrl(const QUrl &url)
{
    if (!EsUrlPermitida(url)) {
        qWarning("AbridorUrl: dirección rechazada: %s", qUtf8Printable(url.toString(QUrl::FullyEncoded)));
        return false;
    }
    return Actual()->Entregar(url);
}

bool AbridorUrl::AbrirArchivo(const QString &ruta)
{
    if (!EsArchivoPermitido(ruta)) {
        qWarning("AbridorUrl: archivo rechazado: %s", qUtf8Printable(ruta));
        return false;
    }
    // The resolved path is handed over, so the desktop sees the target's real name instead of the
    // link's.
    return Actual()->Entregar(QUrl::fromLocalFile(QFileInfo(ruta).canonicalFilePath()));
}

std::shared_ptr<AbridorUrl> AbridorUrl::Actual()
{
    return Holder().Actual();
}

void AbridorUrl::Establecer(std::shared_ptr<AbridorUrl> abridor)
{
    Holder().Establecer(std::move(abridor));
}

} // namespace plataforma

#include "CarpetaTemporal.h"

#include <QDir>

#include <memory>

namespace salvix::test {

CarpetaTemporal::CarpetaTemporal()
    : m_dir(QDir::tempPath() + QStringLiteral("/salvix-test-XXXXXX"))
{
}

QString CarpetaTemporal::ruta(const QString &relativa) const
{
    return m_dir.filePath(relativa);
}

void AislarEntorno()
{
    // One home per case: replaced (and the old one removed) at every call.
    static std::unique_ptr<CarpetaTemporal> casa;
    casa = std::make_unique<CarpetaTemporal>();
    const QString raiz = casa->ruta();
    const struct
    {
        const char *variable;
        const char *sub;
    } carpetas[] = {
        {"HOME", ""},
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_RUNTIME_DIR", "run"},
    };
    for (const auto &c : carpetas) {
        const QString ruta = c.sub[0] ? raiz + QLatin1Char('/') + QLatin1String(c.sub) : raiz;
        QDir().mkpath(ruta);
        QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(c.variable, ruta.toLocal8Bit());
    }
}

} // namespace salvix::test

#include "CarpetaTemporal.h"

#include <QDir>
#include <QFile>

#include <filesystem>
#include <memory>
#include <system_error>

namespace salvix::test {

CarpetaTemporal::CarpetaTemporal()
    : m_dir(QDir::tempPath() + QStringLiteral("/salvix-test-XXXXXX"))
{
}

CarpetaTemporal::~CarpetaTemporal()
{
    // By the names' bytes: QDir cannot name what is not UTF-8, and tests
    // leave such names behind.
    if (m_dir.isValid()) {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(m_dir.path()).toStdString()), error);
    }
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

#include "Archivos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace salvix::test {

void EscribirArchivo(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
    ASSERT_EQ(f.write(contenido), contenido.size());
}

QByteArray LeerArchivo(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString CarpetaProgramas()
{
    return qEnvironmentVariable("SALVIX_BIN");
}

QString CarpetaFuentes()
{
    return qEnvironmentVariable("SALVIX_SOURCE");
}

} // namespace salvix::test

/*
 * Reads and writes whole files for the tests and finds the program and source folders, from the
 * environment or else from paths compiled in.
 */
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
    // A failed assertion returns from this function only; the caller goes on unless it checks for
    // the failure itself.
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

// The build's folders, overridable so a test binary can run against another
// program folder.
QString CarpetaProgramas()
{
    // A variable set to empty counts as unset.
    const QString entorno = qEnvironmentVariable("SALVIX_BIN");
    return entorno.isEmpty() ? QStringLiteral(SALVIX_CARPETA_BIN) : entorno;
}

QString CarpetaFuentes()
{
    const QString entorno = qEnvironmentVariable("SALVIX_SOURCE");
    return entorno.isEmpty() ? QStringLiteral(SALVIX_CARPETA_FUENTES) : entorno;
}

} // namespace salvix::test

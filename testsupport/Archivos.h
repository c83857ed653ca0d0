#pragma once

#include <QByteArray>
#include <QString>

namespace salvix::test {

// Writes `contenido` to `ruta`, creating the parent folders. Fails the test on error.
void EscribirArchivo(const QString &ruta, const QByteArray &contenido);
// The whole content of `ruta`, or an empty array when it cannot be read.
QByteArray LeerArchivo(const QString &ruta);
// Folder of the built programs (the build's bin/).
QString CarpetaProgramas();
// Root of the source tree.
QString CarpetaFuentes();

} // namespace salvix::test

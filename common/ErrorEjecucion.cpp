#include "common/ErrorEjecucion.h"

#include <cerrno>

namespace Utilidades {

ErrorEjecucion ErrorEjecucion::DeSistema(std::error_code codigo)
{
    // The users see these numbers and texts in the messages of the file
    // procedures; a failure without a number of its own keeps the system's text.
    auto con = [](int numero, const QString &texto) { return ErrorEjecucion(numero, texto); };
    if (codigo.category() == std::generic_category() || codigo.category() == std::system_category()) {
        switch (codigo.value()) {
        case ENOENT:
        case ENOTDIR:
            return con(RutaNoEncontrada, QStringLiteral("No se encontró la ruta de acceso"));
        case EEXIST:
        case ENOTEMPTY:
            return con(ArchivoYaExiste, QStringLiteral("El archivo ya existe"));
        case EACCES:
        case EPERM:
        case EROFS:
            return con(PermisoDenegado, QStringLiteral("Permiso denegado"));
        case ENOSPC:
        case EDQUOT:
            return con(DiscoLleno, QStringLiteral("Disco lleno"));
        default:
            break;
        }
    }
    const QString sistema = QString::fromStdString(codigo.message());
    QString texto = QStringLiteral("Error de acceso a la ruta o el archivo");
    if (!sistema.isEmpty())
        texto += QStringLiteral(" (") + sistema + u')';
    return ErrorEjecucion(ErrorAccesoRuta, texto);
}

} // namespace Utilidades

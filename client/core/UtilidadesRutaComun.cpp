#include "client/core/UtilidadesRutaComun.h"

#include "common/Utilidades.h"

#include <QDir>

namespace Utilidades {

bool EsRutaComunValida(const QString &carpeta, bool avisar)
{
    // A folder not given, or given relative to wherever bqz happens to run,
    // names no installation: "master.ini" alone would be the one beside it.
    if (carpeta.trimmed().isEmpty() || !QDir::isAbsolutePath(carpeta))
        return false;
    const QString archivo = AgregarSeparador(carpeta, QLatin1Char('/')) + QStringLiteral("master.ini");
    if (!ExisteArchivo(archivo))
        return false;
    const QString controlador = QStringLiteral("Controlador");
    for (const QString &clave : {QStringLiteral("IP_SM"), QStringLiteral("Usuario"), QStringLiteral("Password")}) {
        if (LeerIni(controlador, clave, archivo).trimmed().isEmpty())
            return false;
    }
    // The embedded service keeps its accounts and copies in the program
    // folder of the workstation that set it up: no other workstation reaches
    // them, and each of its log-ons would be refused.
    if (LeerIni(controlador, QStringLiteral("IP_SM"), archivo)
            .trimmed()
            .compare(QLatin1String("local"), Qt::CaseInsensitive)
        == 0) {
        if (avisar)
            MostrarMensaje(TextoServicioIntegrado, Indicadores::IconoAviso | Indicadores::Aceptar);
        return false;
    }
    const bool compartida = EsRutaUNC(LeerIni(QStringLiteral("GUI"), QStringLiteral("RutaCatalogos"), archivo))
        && EsRutaUNC(LeerIni(controlador, QStringLiteral("RutaCache"), archivo))
        && EsRutaUNC(LeerIni(controlador, QStringLiteral("RutaTmp"), archivo));
    if (!compartida && avisar)
        MostrarMensaje(QStringLiteral("La carpeta indicada contiene un archivo de configuración de Salvix pero no se "
                                      "puede utilizar como ruta común porque dicho archivo fue configurado para un "
                                      "puesto de Salvix en Stand-Alone que no es compatible. No se puede conectar el "
                                      "nuevo puesto de trabajo a un puesto de trabajo configurado como Stand-Alone."),
            Indicadores::IconoAviso | Indicadores::Aceptar);
    return compartida;
}

} // namespace Utilidades

#include "client/core/UtilsGUIManual.h"

#include "common/Utilidades.h"
#include "plataforma/AbridorUrl.h"

#include <QUrl>

namespace UtilsGUI {

QString DireccionManual(const QString &base, const QString &tema)
{
    return Utilidades::AgregarSeparador(base.trimmed(), QLatin1Char('/')) + tema;
}

void AbrirManual(const SesionBqz &sesion, const QString &tema)
{
    QString base;
    if (sesion.objConfig && !sesion.objConfig->ArchivoMaster().isEmpty())
        base = Utilidades::LeerIni(
            QStringLiteral("GUI"), QStringLiteral("URLManual"), sesion.objConfig->ArchivoMaster());
    if (base.isEmpty())
        base = DireccionManualPredeterminada();
    // The opener refuses (and logs) whatever is not a web address: the base
    // comes from a file every workstation of the installation may write.
    if (!plataforma::AbridorUrl::AbrirUrl(QUrl(DireccionManual(base, tema), QUrl::StrictMode)))
        qWarning("AbrirManual: no se pudo abrir el manual \"%s\"", qUtf8Printable(tema));
}

} // namespace UtilsGUI

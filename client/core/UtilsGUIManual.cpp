#include "client/core/UtilsGUIManual.h"

#include "client/core/MainMod.h"
#include "common/Utilidades.h"
#include "nuvex/Configuracion.h"
#include "plataforma/AbridorUrl.h"

#include <QUrl>

namespace UtilsGUI {

void AbrirManual(const QString &tema)
{
    if (!MainMod::objConfig)
        return;
    const QString base
        = Utilidades::LeerIni(QStringLiteral("GUI"), QStringLiteral("URLManual"), MainMod::objConfig->ArchivoMaster());
    if (base.isEmpty())
        return;
    // A web address only: the opener alone would also take mailto.
    const QUrl direccion(Utilidades::AgregarSeparador(base, QLatin1Char('/')) + tema);
    if (direccion.scheme() == QLatin1String("http") || direccion.scheme() == QLatin1String("https"))
        (void)plataforma::AbridorUrl::AbrirUrl(direccion);
}

} // namespace UtilsGUI

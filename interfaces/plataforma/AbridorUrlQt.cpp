#include "plataforma/AbridorUrlQt.h"

#include <QDesktopServices>

namespace plataforma {

bool AbridorUrlQt::Entregar(const QUrl &url)
{
    // Only AbridorUrl's filter calls this; check again so that no other caller
    // can hand the desktop an address the filter would refuse.
    if (url.isLocalFile() ? !EsArchivoPermitido(url.toLocalFile()) : !EsUrlPermitida(url))
        return false;
    return QDesktopServices::openUrl(url);
}

} // namespace plataforma

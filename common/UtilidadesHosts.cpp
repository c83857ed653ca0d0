#include "common/UtilidadesHosts.h"

#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/ajustes/LectorHosts.h"
#include "nuvex/base/Error.h"
#include "nuvex/canal/ClientePeticiones.h"

#include <QList>

namespace Utilidades {

static_assert(ErrorDesbordamiento == nuvex::LectorHosts::ErrorDesbordamiento);
static_assert(ErrorTipoNoCoincide == nuvex::LectorHosts::ErrorTipo);

namespace {

// The library reads the section for its own settings too; one reading, with
// the fault handed on as the shared procedures raise theirs.
template <typename F> auto Traducir(F &&lectura)
{
    try {
        return lectura();
    } catch (const nuvex::Error &e) {
        throw ErrorEjecucion(e.Numero(), e.Descripcion());
    }
}

} // namespace

qint16 NumeroHosts(const QString &archivo)
{
    return Traducir([&] { return nuvex::LectorHosts::NumeroHosts(archivo); });
}

nuvex::HostPtr LeerHost(qint16 n, const QString &archivo)
{
    return Traducir([&] { return nuvex::LectorHosts::LeerHost(n, archivo); });
}

void CargarHosts(nuvex::ClientePeticiones &cliente, const nuvex::Configuracion &configuracion)
{
    const QList<nuvex::HostPtr> hosts
        = Traducir([&] { return nuvex::LectorHosts::LeerTodos(configuracion.ArchivoMaster()); });
    cliente.Hosts().append(hosts);
}

} // namespace Utilidades

/*
 * Asks the service for a copy's listing in pages and gathers them in one catalogue. Each request
 * after the first carries the last path of the page before it, which ListadoCopia::Agregar
 * reports. The loop ends when the answer's "mas" is not "1"; a failure on a later page drops the
 * files already gathered and returns null.
 */
#include "nuvex/catalogo/ListadoPorPaginas.h"

#include "nuvex/canal/ListaErrores.h"
#include "nuvex/canal/ListaParametros.h"
#include "nuvex/catalogo/ListadoCopia.h"

namespace nuvex {

namespace {
constexpr int kErrorRespuesta = 1;
} // namespace

CatalogoCopiaPtr ListadoPorPaginas::Leer(ClientePeticiones &cliente, qint64 idBackup, bool marcar, int pagina)
{
    auto catalogo = std::make_shared<CatalogoCopia>();
    QString desde;
    for (;;) {
        cliente.setComando(QStringLiteral("OCB"));
        cliente.AgregarParametro(QStringLiteral("id_backup"), QString::number(idBackup));
        cliente.AgregarParametro(QStringLiteral("limite"), QString::number(pagina));
        // Left out of the first request, which has no earlier path to go on from.
        if (!desde.isEmpty())
            cliente.AgregarParametro(QStringLiteral("desde"), desde);
        if (!cliente.Ejecutar())
            return nullptr;
        const ListaParametrosPtr respuesta = cliente.Respuesta();
        if (!respuesta)
            return nullptr;
        QString ultima;
        ListadoCopia::Agregar(*catalogo, respuesta->Valor(QStringLiteral("catalogo")),
            respuesta->Valor(QStringLiteral("frontera")), marcar, &ultima);
        if (respuesta->Valor(QStringLiteral("mas")) != QLatin1String("1"))
            return catalogo;
        // Pages go forward in the service's order of paths (their UTF-8
        // bytes): one that does not would be asked for again and again.
        if (ultima.isEmpty() || ultima.toUtf8() <= desde.toUtf8()) {
            cliente.Errores()->Agregar(kErrorRespuesta,
                QStringLiteral("Respuesta no válida del servicio a OCB: la página no avanza en la lista"));
            return nullptr;
        }
        // The last path is known here to be greater than the previous one, so each further request
        // starts later.
        desde = ultima;
    }
}

} // namespace nuvex

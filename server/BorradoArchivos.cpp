/*
 * Turns the list of paths in a request into one deletion over a catalogue and answers with the
 * number deleted and the account's quota figures.
 */
#include "server/BorradoArchivos.h"

#include "server/AlmacenPiezas.h"
#include "server/ApoyoCopias.h"
#include "server/ComandosCatalogos.h"
#include "server/Parametros.h"
#include "server/Retencion.h"

#include <QStringList>

namespace servicio {

QJsonObject BorradoArchivos::Ear(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    QStringList rutas;
    // Lineas keeps empty entries, such as the one after a final line break.
    for (const QString &ruta : ApoyoCopias::Lineas(p.Texto(QStringLiteral("rutas")))) {
        if (!ruta.isEmpty())
            rutas << ruta;
    }
    const int eliminados = Retencion::EliminarArchivos(ctx, catalogo, rutas);
    // Goes before CifrasCuota so that the figures are read after the cleanup.
    AlmacenPiezas::Limpiar(ctx);
    QJsonObject campos = ApoyoCopias::CifrasCuota(ctx);
    campos.insert(QStringLiteral("eliminados"), QString::number(eliminados));
    return campos;
}

} // namespace servicio

/*
 * Turns a newline-separated list of piece identifiers into the sublist the account lacks: the text
 * is split, bounded and validated, and only then does one AlmacenPiezas call take the whole list.
 */
#include "server/ComandosPiezas.h"

#include "server/AlmacenPiezas.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"

#include <QStringList>

namespace servicio {

QJsonObject ComandosPiezas::Epz(Contexto &ctx, const Parametros &p)
{
    const QString texto = p.Texto(QStringLiteral("piezas"));
    if (texto.isEmpty())
        throw ErrorPeticion(kErrorParametro, QStringLiteral("La lista \"piezas\" está vacía"));
    // Empty parts are kept, so a trailing newline adds one more, empty identifier to the count.
    const QStringList ids = texto.split(QLatin1Char('\n'));
    if (ids.size() > kMaximoPiezas)
        throw ErrorPeticion(
            kErrorParametro, QStringLiteral("La lista \"piezas\" pasa de %1 identificadores").arg(kMaximoPiezas));
    // Checked whole before anything is renewed: a refused list changes nothing.
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!AlmacenPiezas::IdValido(ids.at(i)))
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("El identificador %1 de la lista \"piezas\" no es válido").arg(i + 1));
    }
    const QSet<QString> existentes = AlmacenPiezas::Existentes(ctx, ids);
    QStringList faltan;
    // Walking the request's list, not the set, keeps its order and repeats; with nothing missing,
    // the answer is an empty string.
    for (const QString &id : ids) {
        if (!existentes.contains(id))
            faltan << id;
    }
    return {{QStringLiteral("faltan"), faltan.join(QLatin1Char('\n'))}};
}

} // namespace servicio

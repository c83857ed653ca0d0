/*
 * Stores and lists a copy's folders as text lines, `mode TAB moment TAB path`, with a second list
 * that ties folders to the pieces holding their extended attributes. Scb parses and checks both
 * lists in memory, turns them into one JSON array and lets SQLite expand it, so a refused line
 * leaves nothing written. Lcb reads the same rows back in path order. A piece is stored by its
 * number and goes out again as its identifier, through `piezas`.
 */
#include "server/ComandosCarpetas.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace servicio {

namespace {
// Octal: the nine permission bits plus setuid, setgid and sticky, 4095 in decimal.
constexpr qint64 kModos = 07777;

// `i` counts from 0 and the message from 1. It does not return, so the callers go on using the
// parsed fields without an else.
[[noreturn]] void RechazarLinea(qsizetype i, int numero, const QString &texto)
{
    ApoyoCopias::Rechazar(numero, QStringLiteral("Carpeta %1 de la lista: %2").arg(i + 1).arg(texto));
}
} // namespace

QJsonObject ComandosCarpetas::Scb(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    // The copy must be the account's and still being made.
    ApoyoCopias::CatalogoDeCopia(ctx, idBackup, true);
    const QString texto = p.Texto(QStringLiteral("carpetas"));
    // Checked whole first: the list is recorded entirely or not at all.
    QJsonArray filas;
    QSet<QString> vistas;
    // An empty text means no folders; split would make one empty line of it, which the field count
    // below refuses. A trailing LF is refused for that same reason.
    const QStringList lineas = texto.isEmpty() ? QStringList() : texto.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        // The path last: the only field that may hold a TAB.
        const QStringList campos = linea.split(QLatin1Char('\t'));
        qint64 modo = 0;
        qint64 instante = 0;
        if (campos.size() < 3 || !Parametros::EsEntero(campos[0], 0, kModos, &modo)
            || !Parametros::EsInstante(campos[1], &instante))
            RechazarLinea(i, kErrorParametro, QStringLiteral("la línea no es válida"));
        // Joined again with the TABs it was split at: `493 TAB 0 TAB a TAB b` gives four fields
        // and the path `a TAB b`.
        const QString ruta = campos.mid(2).join(QLatin1Char('\t'));
        if (!ReglasNombres::RutaValida(ruta))
            RechazarLinea(i, kErrorParametro, QStringLiteral("ruta de carpeta no válida"));
        if (vistas.contains(ruta))
            RechazarLinea(i, kErrorNombreEnUso, QStringLiteral("la carpeta está dos veces: %1").arg(ruta));
        vistas.insert(ruta);
        filas.append(QJsonArray {ruta, modo, QString::number(instante)});
    }
    // The pieces of the folders' extended attributes: `pieza` TAB `ruta`,
    // each a folder of this list, once.
    QHash<QString, qint64> extendidos;
    const QString textoExtendidos = p.Opcional(QStringLiteral("extendidos"));
    const QStringList lineasExtendidos
        = textoExtendidos.isEmpty() ? QStringList() : textoExtendidos.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lineasExtendidos.size(); ++i) {
        QString linea = lineasExtendidos[i];
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        // The first TAB ends the piece, so the path may hold more of them. Without one, left(-1)
        // yields the whole line, and `tab < 0` refuses it before the other tests run.
        const qsizetype tab = linea.indexOf(QLatin1Char('\t'));
        const QString pieza = linea.left(tab);
        const QString ruta = linea.mid(tab + 1);
        if (tab < 0 || !AlmacenPiezas::IdValido(pieza) || !vistas.contains(ruta) || extendidos.contains(ruta))
            ApoyoCopias::Rechazar(kErrorParametro,
                QStringLiteral("Atributos extendidos %1 de la lista: la línea no es válida").arg(i + 1));
        // A negative size marks a piece that was not found for the account. The piece's number is
        // what is kept, for Lcb to join on.
        const AlmacenPiezas::Ubicacion u = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, pieza);
        if (u.tamano < 0)
            ApoyoCopias::Rechazar(kErrorNoEncontrado, QStringLiteral("Falta la pieza %1").arg(pieza));
        extendidos.insert(ruta, u.numero);
    }
    if (!extendidos.isEmpty()) {
        for (qsizetype i = 0; i < filas.size(); ++i) {
            // toArray gives a copy, so the row is put back once the fourth element is added. Rows
            // without a piece keep three, and `$[3]` then yields NULL in the insert.
            QJsonArray fila = filas[i].toArray();
            const auto it = extendidos.constFind(fila[0].toString());
            if (it == extendidos.cend())
                continue;
            fila.append(*it);
            filas[i] = fila;
        }
    }
    const QString lista = QString::fromUtf8(QJsonDocument(filas).toJson(QJsonDocument::Compact));
    // `vistas` catches repeats within this request only; this finds folders that an earlier one
    // recorded for the same copy. CROSS JOIN makes SQLite go through the list first and look up
    // each path in the table.
    auto repetida = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT c.ruta AS ruta FROM json_each(?) j CROSS JOIN carpetas_copia c"
                       " ON c.id_backup = ? AND c.ruta = json_extract(j.value, '$[0]') LIMIT 1"),
        {lista, idBackup});
    if (!repetida->Fin())
        ApoyoCopias::Rechazar(kErrorNombreEnUso,
            QStringLiteral("La carpeta ya está registrada en la copia: %1")
                .arg(repetida->Campo(QStringLiteral("ruta")).toString()));
    // The moment travels as text: a JSON number would lose nanoseconds.
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO carpetas_copia (id_backup, ruta, atributos, instante_ns, extendidos)"
                                   " SELECT ?, json_extract(j.value, '$[0]'), json_extract(j.value, '$[1]'),"
                                   " CAST(json_extract(j.value, '$[2]') AS INTEGER), json_extract(j.value, '$[3]')"
                                   " FROM json_each(?) j"),
        {idBackup, lista});
    return {{QStringLiteral("registradas"), QString::number(filas.size())}};
}

QJsonObject ComandosCarpetas::Lcb(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    // LEFT JOIN keeps folders with no piece: a null `extendidos` means no extended attributes,
    // while a number with a null `id_pieza` means the piece's row is gone.
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT c.ruta AS ruta, c.atributos AS atributos, c.instante_ns AS instante_ns,"
                       " c.extendidos AS extendidos, p.id_pieza AS id_pieza FROM carpetas_copia c"
                       " LEFT JOIN piezas p ON p.n = c.extendidos WHERE c.id_backup = ? ORDER BY c.ruta"),
        {idBackup});
    QStringList lineas;
    QStringList extendidos;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const QString ruta = rs->Campo(QStringLiteral("ruta")).toString();
        lineas << rs->Campo(QStringLiteral("atributos")).toString() + QLatin1Char('\t')
                + rs->Campo(QStringLiteral("instante_ns")).toString() + QLatin1Char('\t') + ruta;
        if (rs->Campo(QStringLiteral("extendidos")).isNull())
            continue;
        // "-": the piece is no longer in the repository (it was damaged).
        const QVariant pieza = rs->Campo(QStringLiteral("id_pieza"));
        extendidos << (pieza.isNull() ? QStringLiteral("-") : AlmacenPiezas::IdDeClave(pieza)) + QLatin1Char('\t')
                + ruta;
    }
    return {{QStringLiteral("carpetas"), lineas.join(QLatin1Char('\n'))},
        {QStringLiteral("extendidos"), extendidos.join(QLatin1Char('\n'))}};
}

} // namespace servicio

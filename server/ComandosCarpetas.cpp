#include "server/ComandosCarpetas.h"

#include "dao/Database.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>

namespace servicio {

namespace {
constexpr qint64 kModos = 07777;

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
        const QString ruta = campos.mid(2).join(QLatin1Char('\t'));
        if (!ReglasNombres::RutaValida(ruta))
            RechazarLinea(i, kErrorParametro, QStringLiteral("ruta de carpeta no válida"));
        if (vistas.contains(ruta))
            RechazarLinea(i, kErrorNombreEnUso, QStringLiteral("la carpeta está dos veces: %1").arg(ruta));
        vistas.insert(ruta);
        filas.append(QJsonArray {ruta, modo, QString::number(instante)});
    }
    const QString lista = QString::fromUtf8(QJsonDocument(filas).toJson(QJsonDocument::Compact));
    auto repetida = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT c.ruta AS ruta FROM json_each(?) j CROSS JOIN carpetas_copia c"
                       " ON c.id_backup = ? AND c.ruta = json_extract(j.value, '$[0]') LIMIT 1"),
        {lista, idBackup});
    if (!repetida->Fin())
        ApoyoCopias::Rechazar(kErrorNombreEnUso,
            QStringLiteral("La carpeta ya está registrada en la copia: %1")
                .arg(repetida->Campo(QStringLiteral("ruta")).toString()));
    // The moment travels as text: a JSON number would lose nanoseconds.
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO carpetas_copia (id_backup, ruta, atributos, instante_ns)"
                                   " SELECT ?, json_extract(j.value, '$[0]'), json_extract(j.value, '$[1]'),"
                                   " CAST(json_extract(j.value, '$[2]') AS INTEGER) FROM json_each(?) j"),
        {idBackup, lista});
    return {{QStringLiteral("registradas"), QString::number(filas.size())}};
}

QJsonObject ComandosCarpetas::Lcb(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    auto rs = ctx.bd.AbrirRecordset(QStringLiteral("SELECT ruta, atributos, instante_ns FROM carpetas_copia"
                                                   " WHERE id_backup = ? ORDER BY ruta"),
        {idBackup});
    QStringList lineas;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        lineas << rs->Campo(QStringLiteral("atributos")).toString() + QLatin1Char('\t')
                + rs->Campo(QStringLiteral("instante_ns")).toString() + QLatin1Char('\t')
                + rs->Campo(QStringLiteral("ruta")).toString();
    }
    return {{QStringLiteral("carpetas"), lineas.join(QLatin1Char('\n'))}};
}

} // namespace servicio

#include "server/ComandosRegistros.h"

#include "dao/Database.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Parametros.h"
#include "server/TextoRegistro.h"

#include <QStringList>

namespace servicio {

namespace {
const QString kSeparadorRegistros = QStringLiteral("\r\n\r\n");

// A field of the record list: no CR or LF inside (fields are cut at CRLF)
// and never empty (an empty field would put CRLF CRLF inside a record).
QString CampoLista(QString texto)
{
    texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return texto.isEmpty() ? QStringLiteral(" ") : texto;
}

void GuardarSubidos(Contexto &ctx, const QString &datoslog)
{
    const QStringList registros = TextoRegistro::Separar(datoslog);
    for (int i = 0; i < registros.size(); ++i) {
        QString motivo;
        const std::optional<CabeceraRegistro> cabecera = TextoRegistro::Leer(registros[i], &motivo);
        if (!cabecera)
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("Registro local %1 no válido: %2").arg(i + 1).arg(motivo));
        // An upload whose answer was lost comes again: keep one copy of it.
        if (!ctx.bd
                 .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM registros WHERE id_cuenta = ? AND origen = 'local'"
                                                " AND texto = ?"),
                     {ctx.cuenta, registros[i]})
                 ->Fin())
            continue;
        ctx.bd.Ejecutar(
            QStringLiteral("INSERT INTO registros (id_cuenta, codigo, descripcion, usuario, equipo, fecha,"
                           " entradas, origen, id_backup, texto) VALUES (?, ?, ?, ?, ?, ?, ?, 'local', NULL, ?)"),
            {ctx.cuenta, cabecera->codigo, cabecera->descripcion, cabecera->usuario, cabecera->equipo, cabecera->fecha,
                cabecera->entradas, registros[i]});
    }
}
} // namespace

QJsonObject ComandosRegistros::Ccl(Contexto &ctx, const Parametros &p)
{
    const QString desde = p.Dia(QStringLiteral("fecha_desde"));
    const QString hasta = p.Dia(QStringLiteral("fecha_hasta"));
    QStringList niveles;
    if (p.Bandera(QStringLiteral("log_mostrar_info")))
        niveles << QStringLiteral("1");
    if (p.Bandera(QStringLiteral("log_mostrar_avisos")))
        niveles << QStringLiteral("2");
    if (p.Bandera(QStringLiteral("log_mostrar_errores")))
        niveles << QStringLiteral("3");
    if (p.Tiene(QStringLiteral("datoslog")))
        GuardarSubidos(ctx, p.Texto(QStringLiteral("datoslog")));

    QString lista;
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT id, codigo, descripcion, usuario, equipo, fecha, entradas, origen, id_backup"
                       " FROM registros WHERE id_cuenta = ? AND substr(fecha, 1, 10) BETWEEN ? AND ?"
                       " AND instr(?, substr(codigo, 1, 1)) > 0 ORDER BY fecha, id"),
        {ctx.cuenta, desde, hasta, niveles.join(QString())});
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const QVariant idBackup = rs->Campo(QStringLiteral("id_backup"));
        const QStringList campos {
            rs->Campo(QStringLiteral("id")).toString(),
            CampoLista(rs->Campo(QStringLiteral("descripcion")).toString()),
            rs->Campo(QStringLiteral("codigo")).toString(),
            CampoLista(rs->Campo(QStringLiteral("equipo")).toString()),
            CampoLista(rs->Campo(QStringLiteral("usuario")).toString()),
            idBackup.isNull() ? QStringLiteral("0") : idBackup.toString(),
            rs->Campo(QStringLiteral("entradas")).toString(),
            rs->Campo(QStringLiteral("origen")).toString(),
            rs->Campo(QStringLiteral("fecha")).toString(),
        };
        // Every record, the last one included, ends with the separator.
        lista += campos.join(QStringLiteral("\r\n")) + kSeparadorRegistros;
    }
    return {{QStringLiteral("listacablog"), lista}};
}

QJsonObject ComandosRegistros::Cl(Contexto &ctx, const Parametros &p)
{
    const qint64 id = p.Entero(QStringLiteral("idlog"), 1, (1LL << 62));
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT texto FROM registros WHERE id = ? AND id_cuenta = ?"), {id, ctx.cuenta});
    if (rs->Fin())
        throw ErrorPeticion(kErrorNoEncontrado, QStringLiteral("No existe el registro %1").arg(id));
    return {{QStringLiteral("mclog"), rs->Campo(QStringLiteral("texto")).toString()}};
}

} // namespace servicio

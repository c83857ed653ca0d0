#include "server/ComandosRegistros.h"

#include "dao/Database.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/LimiteTextos.h"
#include "server/Parametros.h"
#include "server/TextoRegistro.h"

#include <QStringList>

#include <vector>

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

struct RegistroSubido
{
    QString texto;
    CabeceraRegistro cabecera;
};

std::vector<RegistroSubido> LeerSubidos(const QString &datoslog)
{
    const QStringList textos = TextoRegistro::Separar(datoslog);
    std::vector<RegistroSubido> registros;
    registros.reserve(size_t(textos.size()));
    for (int i = 0; i < textos.size(); ++i) {
        QString motivo;
        std::optional<CabeceraRegistro> cabecera = TextoRegistro::Leer(textos[i], &motivo);
        if (!cabecera)
            throw ErrorPeticion(
                kErrorParametro, QStringLiteral("Registro local %1 no válido: %2").arg(i + 1).arg(motivo));
        registros.push_back({textos[i], std::move(*cabecera)});
    }
    return registros;
}

void GuardarSubidos(Contexto &ctx, const std::vector<RegistroSubido> &registros)
{
    qint64 anadidos = 0;
    for (const RegistroSubido &r : registros) {
        // An upload whose answer was lost comes again: keep one copy of it.
        // The moment is part of the text, so the look-up walks the index of
        // the account's moments and compares only the records of that one.
        if (!ctx.bd
                 .AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM registros WHERE id_cuenta = ? AND fecha = ?"
                                                " AND origen = 'local' AND texto = ?"),
                     {ctx.cuenta, r.cabecera.fecha, r.texto})
                 ->Fin())
            continue;
        ctx.bd.Ejecutar(
            QStringLiteral("INSERT INTO registros (id_cuenta, codigo, descripcion, usuario, equipo, fecha,"
                           " entradas, origen, id_backup, texto) VALUES (?, ?, ?, ?, ?, ?, ?, 'local', NULL, ?)"),
            {ctx.cuenta, r.cabecera.codigo, r.cabecera.descripcion, r.cabecera.usuario, r.cabecera.equipo,
                r.cabecera.fecha, r.cabecera.entradas, r.texto});
        anadidos += LimiteTextos::Bytes(r.texto);
    }
    // Checked once the upload is in (the repeated records add nothing); the
    // transaction takes the whole upload back when it passes the ceiling.
    if (anadidos > 0)
        LimiteTextos::ComprobarGuardados(ctx, LimiteTextos::Clase::Registros);
}

QJsonObject ListarRegistros(Contexto &ctx, const QString &desde, const QString &hasta, const QString &niveles)
{
    QString lista;
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT id, codigo, descripcion, usuario, equipo, fecha, entradas, origen, id_backup"
                       " FROM registros WHERE id_cuenta = ? AND substr(fecha, 1, 10) BETWEEN ? AND ?"
                       " AND instr(?, substr(codigo, 1, 1)) > 0 ORDER BY fecha, id"),
        {ctx.cuenta, desde, hasta, niveles});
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
} // namespace

TrabajoPeticion ComandosRegistros::PrepararCcl(const Parametros &p)
{
    const QString desde = p.Dia(QStringLiteral("fecha_desde"));
    const QString hasta = p.Dia(QStringLiteral("fecha_hasta"));
    QString niveles;
    if (p.Bandera(QStringLiteral("log_mostrar_info")))
        niveles += QLatin1Char('1');
    if (p.Bandera(QStringLiteral("log_mostrar_avisos")))
        niveles += QLatin1Char('2');
    if (p.Bandera(QStringLiteral("log_mostrar_errores")))
        niveles += QLatin1Char('3');
    std::vector<RegistroSubido> subidos;
    if (p.Tiene(QStringLiteral("datoslog")))
        subidos = LeerSubidos(p.Texto(QStringLiteral("datoslog")));
    return [desde, hasta, niveles, subidos = std::move(subidos)](Contexto &ctx) {
        GuardarSubidos(ctx, subidos);
        return ListarRegistros(ctx, desde, hasta, niveles);
    };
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

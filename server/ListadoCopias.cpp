#include "server/ListadoCopias.h"

#include "dao/Database.h"
#include "server/ApoyoCopias.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/Frontera.h"
#include "server/Parametros.h"
#include "server/ReglasNombres.h"
#include "server/ValoresCompactos.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <iterator>

namespace servicio {

namespace {
// Lines of one page of OCB at most.
constexpr qint64 kMaximoPagina = 10000;
} // namespace

QJsonObject ListadoCopias::Lc(Contexto &ctx, const Parametros &p)
{
    const QString desde = p.Dia(QStringLiteral("fecha_desde"));
    const QString hasta = p.Dia(QStringLiteral("fecha_hasta"));
    auto rs = ctx.bd.AbrirRecordset(
        QStringLiteral(
            "SELECT c.id_backup AS id_backup, c.catalogo AS catalogo, c.inicio AS inicio, c.resultado AS resultado,"
            " c.id_log AS id_log,"
            " (SELECT COUNT(*) FROM archivos_copia a WHERE a.id_backup = c.id_backup) AS archivos,"
            " (SELECT COALESCE(SUM(v.tamano_almacenado + COALESCE(b.tamano_almacenado, 0)), 0)"
            "  FROM archivos_copia a JOIN versiones v ON v.id_version = a.id_version"
            "  LEFT JOIN versiones b ON b.id_version = v.version_base WHERE a.id_backup = c.id_backup) AS descarga"
            " FROM copias c WHERE c.id_cuenta = ? AND substr(c.inicio, 1, 10) BETWEEN ? AND ?"
            " ORDER BY c.inicio, c.id_backup"),
        {ctx.cuenta, desde, hasta});
    QStringList elementos;
    for (; !rs->Fin(); rs->MoverSiguiente()) {
        const QVariant resultado = rs->Campo(QStringLiteral("resultado"));
        const QVariant idLog = rs->Campo(QStringLiteral("id_log"));
        // A copy still open (or whose engine never closed it) is incomplete.
        elementos << ApoyoCopias::Texto(rs, "catalogo") << ApoyoCopias::Texto(rs, "inicio")
                  << ApoyoCopias::Texto(rs, "archivos") << ApoyoCopias::Texto(rs, "descarga")
                  << ApoyoCopias::Texto(rs, "id_backup") << (idLog.isNull() ? QStringLiteral("0") : idLog.toString())
                  << (resultado.isNull() ? QStringLiteral("2") : resultado.toString());
    }
    const QString frontera = Frontera::Elegir({elementos});
    return {{QStringLiteral("frontera"), frontera}, {QStringLiteral("lista_catalogos"), elementos.join(frontera)}};
}

QJsonObject ListadoCopias::Ocb(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    const QString catalogo = ApoyoCopias::CatalogoDeCopia(ctx, idBackup, false);
    // A page: the lines after the path `desde`, `limite` at most. One row
    // more than the page is read to tell whether another page follows.
    const bool paginada = p.Tiene(QStringLiteral("limite"));
    const qint64 limite = paginada ? p.Entero(QStringLiteral("limite"), 1, kMaximoPagina) : -1;
    const QString desde = p.Opcional(QStringLiteral("desde"));
    if (!desde.isEmpty() && !ReglasNombres::RutaValida(desde))
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"desde\" no es una ruta válida"));
    auto rs = ctx.bd.AbrirRecordset(
        // The catalogue's versions in the order of their paths (its index),
        // each kept if the copy holds it: a page needs no sort of the copy.
        QStringLiteral(
            "SELECT v.ruta AS ruta, v.tipo AS tipo, v.id_version AS id_version,"
            " v.tamano_almacenado + COALESCE(b.tamano_almacenado, 0) AS descarga, v.numero AS numero,"
            " v.hash_c AS hash, v.fecha_copia_c AS fecha_copia, v.fh_modificado_c AS fh_modificado,"
            " v.fh_creacion_c AS fh_creacion, v.atributos AS atributos, v.algoritmo AS algoritmo,"
            " v.tamano_real AS tamano_real"
            " FROM versiones v CROSS JOIN archivos_copia a ON a.id_backup = ? AND a.id_version = v.id_version"
            " LEFT JOIN versiones b ON b.id_version = v.version_base"
            " WHERE v.id_cuenta = ? AND v.catalogo = ? AND v.ruta > ? ORDER BY v.ruta LIMIT ?"),
        {idBackup, ctx.cuenta, catalogo, desde, paginada ? limite + 1 : qint64(-1)});
    // The fields of a line, in their order.
    // The digest and the moments are read in their stored forms and written
    // as the texts they stand for here (ValoresCompactos): the table's
    // generated columns doubled the statement's time.
    enum class Forma { Tal, Hex, Momento };
    static constexpr struct
    {
        const char *nombre;
        Forma forma;
    } kCampos[] = {{"ruta", Forma::Tal}, {"tipo", Forma::Tal}, {"id_version", Forma::Tal}, {"descarga", Forma::Tal},
        {"numero", Forma::Tal}, {"hash", Forma::Hex}, {"fecha_copia", Forma::Momento},
        {"fh_modificado", Forma::Momento}, {"fh_creacion", Forma::Momento}, {"atributos", Forma::Tal},
        {"algoritmo", Forma::Tal}, {"tamano_real", Forma::Tal}};
    std::array<int, std::size(kCampos)> columnas {};
    for (std::size_t i = 0; i < columnas.size(); ++i)
        columnas[i] = rs->Columna(QLatin1String(kCampos[i].nombre));
    const auto texto = [&rs, &columnas](std::size_t k) {
        const QVariant guardado = rs->Campo(columnas[k]);
        switch (kCampos[k].forma) {
        case Forma::Hex:
            return ValoresCompactos::TextoHex(guardado);
        case Forma::Momento:
            return ValoresCompactos::TextoMomento(guardado);
        case Forma::Tal:
            break;
        }
        return guardado.toString();
    };
    const qsizetype filas = paginada ? std::min<qsizetype>(rs->NumeroRegistros(), limite) : rs->NumeroRegistros();
    const bool mas = paginada && rs->NumeroRegistros() > limite;
    // Written straight from the rows with a candidate separator, and again
    // with the next should a value hold it: the answer holds the listing once
    // as rows and once as text, never as a list of lines besides.
    QString frontera;
    QString lineas;
    for (int intento = 0;; ++intento) {
        frontera = Frontera::Candidata(intento);
        lineas.clear();
        lineas.reserve(filas * 160);
        bool sirve = true;
        rs->MoverPrimero();
        for (qsizetype n = 0; n < filas && sirve; ++n, rs->MoverSiguiente()) {
            if (n > 0)
                lineas += QLatin1String("\r\n");
            for (std::size_t k = 0; k < columnas.size(); ++k) {
                const QString valor = texto(k);
                // Its first character first: a single character is found far
                // quicker, and most values hold none.
                if (valor.contains(frontera.front()) && valor.contains(frontera)) {
                    sirve = false;
                    break;
                }
                if (k > 0)
                    lineas += frontera;
                lineas += valor;
            }
        }
        if (sirve)
            break;
    }
    rs.reset();
    // No empty line and no CRLF after the last one: either would add an entry.
    QJsonObject respuesta {{QStringLiteral("frontera"), frontera}, {QStringLiteral("catalogo"), lineas}};
    if (paginada)
        respuesta.insert(QStringLiteral("mas"), mas ? QStringLiteral("1") : QStringLiteral("0"));
    return respuesta;
}

} // namespace servicio

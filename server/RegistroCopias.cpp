#include "server/RegistroCopias.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/ApoyoCopias.h"
#include "server/ComandosCatalogos.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/LimiteTextos.h"
#include "server/Parametros.h"
#include "server/RegistroVersiones.h"
#include "server/ReglasNombres.h"
#include "server/Retencion.h"
#include "server/TextoRegistro.h"
#include "server/ValoresCompactos.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace servicio {

namespace {

// One line of SAR's "candidatos", its texts pointing into the request.
struct Candidato
{
    QStringView ruta;
    qint64 tamano = 0;
    qint64 instante = 0;
    QStringView clave;
    QStringView huella; // empty when the lines carry none
    // The key and huella in the forms the versions table keeps them in,
    // which stand for one text each: comparing them spares the table
    // rebuilding the texts row by row under the lock.
    QVariant claveGuardada;
    std::pair<QVariant, QVariant> huellaGuardada;
};

// A column against a value in its stored form: the same type and value.
bool MismoGuardado(const QVariant &columna, const QVariant &valor)
{
    if (valor.isNull() || columna.isNull())
        return valor.isNull() && columna.isNull();
    return columna.typeId() == valor.typeId() && columna == valor;
}

bool SoloCifras(QStringView texto)
{
    const QStringView cifras = texto.startsWith(QLatin1Char('-')) ? texto.sliced(1) : texto;
    return !cifras.isEmpty() && std::all_of(cifras.begin(), cifras.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

// Files that may be unchanged, one per line (LF between lines): size TAB
// modification moment in ns TAB key id TAB path (the path last: it is the
// only field that may hold a TAB). Each whose newest version of the catalogue
// has the same size, moment and key is recorded naming that version; the
// others are answered in "pendientes" (LF between paths) for the engine to
// copy. With "huellas" 1 a line has the file's change moment and inode
// ("ns:inode") after the moment, and a match needs them equal too.
//
// The list is read and checked before the service's lock is taken; what is
// wrong with it is raised under the lock, after the copy's own checks, as if
// it had been read there.
struct ListaCandidatos
{
    std::exception_ptr fallo;
    QString texto; // the lines, which the candidates point into
    bool conHuella = false;
    std::vector<Candidato> candidatos;
    // The paths as a JSON array for json_each.
    QString rutas;
};

ListaCandidatos LeerCandidatos(const Parametros &p)
{
    ListaCandidatos l;
    try {
        l.conHuella = p.Opcional(QStringLiteral("huellas")) == QLatin1String("1");
        l.texto = p.Texto(QStringLiteral("candidatos"));
        const bool conHuella = l.conHuella;
        std::vector<Candidato> &candidatos = l.candidatos;
        QSet<QStringView> vistas;
        QString &rutas = l.rutas;
        rutas.reserve(l.texto.size() / 2 + 2);
        rutas += QLatin1Char('[');
        for (const QStringView linea : QStringView(l.texto).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const qsizetype numero = qsizetype(candidatos.size()) + 1;
            const qsizetype t1 = linea.indexOf(QLatin1Char('\t'));
            const qsizetype t2 = t1 < 0 ? -1 : linea.indexOf(QLatin1Char('\t'), t1 + 1);
            // The huella's own field, when the lines carry one.
            const qsizetype th = !conHuella || t2 < 0 ? t2 : linea.indexOf(QLatin1Char('\t'), t2 + 1);
            const qsizetype t3 = th < 0 ? -1 : linea.indexOf(QLatin1Char('\t'), th + 1);
            Candidato c;
            bool okInstante = false;
            if (t3 >= 0) {
                const QStringView instante = linea.sliced(t1 + 1, t2 - t1 - 1);
                if (instante.size() <= 20 && SoloCifras(instante))
                    c.instante = instante.toLongLong(&okInstante);
                c.huella = conHuella ? linea.sliced(t2 + 1, th - t2 - 1) : QStringView();
                c.clave = linea.sliced(th + 1, t3 - th - 1);
                c.ruta = linea.sliced(t3 + 1);
            }
            if (t3 < 0 || !Parametros::EsEntero(linea.first(t1).toString(), 0, ApoyoCopias::kMaximoTamano, &c.tamano)
                || !okInstante || (conHuella && !RegistroVersiones::HuellaValida(c.huella))
                || !ReglasNombres::CodigoValido(c.clave.toString(), 128)
                || !ReglasNombres::RutaValida(c.ruta.toString()))
                ApoyoCopias::Rechazar(
                    kErrorParametro, QStringLiteral("Candidato %1 de la lista no válido").arg(numero));
            if (vistas.contains(c.ruta))
                ApoyoCopias::Rechazar(kErrorNombreEnUso,
                    QStringLiteral("El archivo ya está registrado en la copia: %1").arg(c.ruta.toString()));
            vistas.insert(c.ruta);
            // A run has one key: its stored form is made once.
            if (!candidatos.empty() && candidatos.back().clave == c.clave)
                c.claveGuardada = candidatos.back().claveGuardada;
            else
                c.claveGuardada = ValoresCompactos::Hex(c.clave.toString());
            if (conHuella)
                c.huellaGuardada = ValoresCompactos::Huella(c.huella.toString());
            if (rutas.size() > 1)
                rutas += QLatin1Char(',');
            ApoyoCopias::AnadirJson(rutas, c.ruta);
            candidatos.push_back(c);
        }
        rutas += QLatin1Char(']');
    } catch (...) {
        l.fallo = std::current_exception();
    }
    return l;
}

QJsonObject RegistrarCandidatos(Contexto &ctx, qint64 idBackup, const QString &catalogo, const ListaCandidatos &l)
{
    if (l.fallo)
        std::rethrow_exception(l.fallo);
    const bool conHuella = l.conHuella;
    const std::vector<Candidato> &candidatos = l.candidatos;
    const QString &rutas = l.rutas;
    // Per candidate (by its place in the list) the newest version of its path,
    // unless the copy records the path already; the fields are compared here,
    // where a column holds one value rather than a JSON text per row.
    auto ultimas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT j.key AS i, v.id_version AS id_version, v.tamano_real AS tamano,"
                       " v.instante_ns AS instante, v.id_clave_c AS clave, v.huella_ns AS huella_ns,"
                       " v.huella_inodo AS huella_inodo"
                       " FROM json_each(?) j CROSS JOIN versiones v ON v.id_version = (SELECT MAX(u.id_version)"
                       "  FROM versiones u WHERE u.id_cuenta = ? AND u.catalogo = ? AND u.ruta = j.value)"
                       " WHERE NOT EXISTS (SELECT 1 FROM versiones w CROSS JOIN archivos_copia a"
                       "  ON a.id_backup = ? AND a.id_version = w.id_version"
                       "  WHERE w.id_cuenta = ? AND w.catalogo = ? AND w.ruta = j.value)"),
        {rutas, ctx.cuenta, catalogo, idBackup, ctx.cuenta, catalogo});
    std::vector<bool> registradas(candidatos.size(), false);
    QString ids;
    ids.reserve(qsizetype(ultimas->NumeroRegistros()) * 8);
    ids += QLatin1Char('[');
    const int columnaI = ultimas->Columna(QStringLiteral("i"));
    const int columnaInstante = ultimas->Columna(QStringLiteral("instante"));
    const int columnaHuellaNs = ultimas->Columna(QStringLiteral("huella_ns"));
    const int columnaHuellaInodo = ultimas->Columna(QStringLiteral("huella_inodo"));
    const int columnaTamano = ultimas->Columna(QStringLiteral("tamano"));
    const int columnaClave = ultimas->Columna(QStringLiteral("clave"));
    const int columnaVersion = ultimas->Columna(QStringLiteral("id_version"));
    for (; !ultimas->Fin(); ultimas->MoverSiguiente()) {
        const qint64 i = ultimas->Campo(columnaI).toLongLong();
        if (i < 0 || i >= qint64(candidatos.size()))
            continue;
        const Candidato &c = candidatos[std::size_t(i)];
        const QVariant instante = ultimas->Campo(columnaInstante);
        // A version with no huella never matches a candidate with one.
        const bool igual = ultimas->Campo(columnaTamano).toLongLong() == c.tamano && !instante.isNull()
            && instante.toLongLong() == c.instante && MismoGuardado(ultimas->Campo(columnaClave), c.claveGuardada)
            && (!conHuella
                || (MismoGuardado(ultimas->Campo(columnaHuellaNs), c.huellaGuardada.first)
                    && MismoGuardado(ultimas->Campo(columnaHuellaInodo), c.huellaGuardada.second)));
        if (!igual)
            continue;
        registradas[std::size_t(i)] = true;
        if (ids.size() > 1)
            ids += QLatin1Char(',');
        ids += QString::number(ultimas->Campo(columnaVersion).toLongLong());
    }
    ids += QLatin1Char(']');
    const qint64 registrados = ctx.bd.Ejecutar(
        QStringLiteral("INSERT INTO archivos_copia (id_backup, id_version) SELECT ?, j.value FROM json_each(?) j"),
        {idBackup, ids});
    QString pendientes;
    for (std::size_t i = 0; i < candidatos.size(); ++i) {
        if (registradas[i])
            continue;
        if (!pendientes.isEmpty())
            pendientes += QLatin1Char('\n');
        pendientes += candidatos[i].ruta;
    }
    return {{QStringLiteral("registrados"), QString::number(registrados)}, {QStringLiteral("pendientes"), pendientes}};
}

// The copy a SAR request records into, open and the account's: its id, its
// catalogue and the moment it began.
struct CopiaSar
{
    qint64 idBackup;
    QString catalogo;
    QString fechaCopia;
};

CopiaSar CopiaAbierta(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    const QString catalogo = ApoyoCopias::CatalogoDeCopia(ctx, idBackup, true);
    auto copia = ctx.bd.AbrirRecordset(QStringLiteral("SELECT inicio FROM copias WHERE id_backup = ?"), {idBackup});
    return {idBackup, catalogo, ApoyoCopias::Texto(copia, "inicio")};
}

// A SAR list of files ("archivos") read and checked with no database at
// hand, so that the service reads it outside its lock. What it found wrong
// is raised when the list is recorded, after the copy's own checks, as if
// it had been read there.
struct ListaArchivos
{
    std::exception_ptr fallo;
    QList<QHash<QString, QString>> entradas;
    bool todasNuevas = true;
    // A list of new versions only: read for the bulk path.
    std::shared_ptr<const RegistroVersiones::LoteNuevas> lote;
};

ListaArchivos LeerArchivos(const Parametros &p)
{
    ListaArchivos lista;
    try {
        QJsonParseError error {};
        const QJsonDocument lote = QJsonDocument::fromJson(p.Texto(QStringLiteral("archivos")).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !lote.isArray())
            ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"archivos\" no es una lista JSON"));
        const QJsonArray archivos = lote.array();
        for (qsizetype i = 0; i < archivos.size(); ++i) {
            if (!archivos[i].isObject())
                ApoyoCopias::Rechazar(
                    kErrorParametro, QStringLiteral("Archivo %1 de la lista: no es un objeto").arg(i + 1));
            QHash<QString, QString> valores;
            const QJsonObject objeto = archivos[i].toObject();
            for (auto it = objeto.begin(); it != objeto.end(); ++it) {
                if (!it.value().isString())
                    ApoyoCopias::Rechazar(kErrorParametro,
                        QStringLiteral("Archivo %1 de la lista: \"%2\" no es un texto").arg(i + 1).arg(it.key()));
                valores.insert(it.key(), it.value().toString());
            }
            lista.todasNuevas = lista.todasNuevas && !valores.contains(QStringLiteral("id_version"));
            lista.entradas << valores;
        }
        if (lista.todasNuevas && !lista.entradas.isEmpty())
            lista.lote = RegistroVersiones::LeerLote(lista.entradas);
    } catch (...) {
        lista.fallo = std::current_exception();
    }
    return lista;
}

QJsonObject RegistrarArchivos(
    Contexto &ctx, qint64 idBackup, const QString &catalogo, const QString &fechaCopia, const ListaArchivos &lista)
{
    if (lista.fallo)
        std::rethrow_exception(lista.fallo);
    QStringList ids, numeros;
    if (lista.lote) {
        RegistroVersiones::RegistrarLote(ctx, idBackup, catalogo, fechaCopia, *lista.lote, &ids, &numeros);
        return {{QStringLiteral("versiones"), ids.join(QLatin1Char('\n'))},
            {QStringLiteral("numeros"), numeros.join(QLatin1Char('\n'))}};
    }
    // The list was read and checked whole above; each entry in turn now.
    for (qsizetype i = 0; i < lista.entradas.size(); ++i) {
        try {
            const RegistroVersiones::VersionRegistrada v = RegistroVersiones::RegistrarArchivo(
                ctx, idBackup, catalogo, fechaCopia, Parametros(lista.entradas[i]));
            ids << QString::number(v.id);
            numeros << QString::number(v.numero);
        } catch (const ErrorPeticion &e) {
            throw ErrorPeticion(
                e.Numero(), QStringLiteral("Archivo %1 de la lista: %2").arg(i + 1).arg(e.Descripcion()));
        }
    }
    return {{QStringLiteral("versiones"), ids.join(QLatin1Char('\n'))},
        {QStringLiteral("numeros"), numeros.join(QLatin1Char('\n'))}};
}

} // namespace

QJsonObject RegistroCopias::Ibk(Contexto &ctx, const Parametros &p)
{
    const QString catalogo = ComandosCatalogos::NombreCatalogo(p);
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO copias (id_cuenta, catalogo, inicio, inicio_s) VALUES (?, ?, ?, ?)"),
        {ctx.cuenta, catalogo, ctx.AhoraTexto(), ctx.ahora.toSecsSinceEpoch()});
    QJsonObject campos = ApoyoCopias::CifrasCuota(ctx);
    campos.insert(QStringLiteral("id_backup"), QString::number(ctx.bd.UltimoId()));
    campos.insert(QStringLiteral("fecha"), ctx.AhoraTexto());
    // A catalogue with no version yet has nothing to compare a file with: the
    // engine then copies every file without asking (the first backup of a
    // large selection asked once per file).
    auto previas = ctx.bd.AbrirRecordset(
        QStringLiteral("SELECT EXISTS (SELECT 1 FROM versiones WHERE id_cuenta = ? AND catalogo = ?) AS hay"),
        {ctx.cuenta, catalogo});
    campos.insert(QStringLiteral("versiones_previas"), previas->Campo(QStringLiteral("hay")).toString());
    return campos;
}

namespace {

// A SAR request in any of its forms: `candidatos` or `leida` when it is a
// list of candidates or of files (read beforehand by PrepararSar, which reads
// every such list), else as its parameters say.
QJsonObject Sar(Contexto &ctx, const Parametros &p, const ListaArchivos *leida, const ListaCandidatos *candidatos)
{
    const auto [idBackup, catalogo, fechaCopia] = CopiaAbierta(ctx, p);

    if (candidatos)
        return RegistrarCandidatos(ctx, idBackup, catalogo, *candidatos);
    if (leida)
        return RegistrarArchivos(ctx, idBackup, catalogo, fechaCopia, *leida);
    if (p.Tiene(QStringLiteral("referencias"))) {
        // Unchanged files in bulk: a JSON array of [path, version id] pairs;
        // each names an existing version of the same catalogue and path. All
        // of them are recorded, or none.
        QJsonParseError error {};
        const QJsonDocument lista = QJsonDocument::fromJson(p.Texto(QStringLiteral("referencias")).toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !lista.isArray())
            ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("\"referencias\" no es una lista JSON"));
        QSet<QString> vistas;
        QJsonArray normalizada;
        for (const QJsonValue &valor : lista.array()) {
            const QJsonArray par = valor.toArray();
            qint64 id = 0;
            if (par.size() != 2 || !par[0].isString() || !par[1].isString()
                || !ReglasNombres::RutaValida(par[0].toString())
                || !Parametros::EsEntero(par[1].toString(), 1, ApoyoCopias::kMaximoId, &id))
                ApoyoCopias::Rechazar(
                    kErrorParametro, QStringLiteral("\"referencias\" debe ser una lista de pares [ruta, versión]"));
            if (vistas.contains(par[0].toString()))
                ApoyoCopias::Rechazar(kErrorNombreEnUso,
                    QStringLiteral("El archivo ya está registrado en la copia: %1").arg(par[0].toString()));
            vistas.insert(par[0].toString());
            normalizada.append(QJsonArray {par[0].toString(), id});
        }
        const QString texto = QString::fromUtf8(QJsonDocument(normalizada).toJson(QJsonDocument::Compact));
        auto ya = ctx.bd.AbrirRecordset(
            // CROSS JOIN keeps the list outside: one index look-up per entry.
            QStringLiteral("SELECT v.ruta AS ruta FROM json_each(?) j CROSS JOIN versiones v"
                           " ON v.id_cuenta = ? AND v.catalogo = ? AND v.ruta = json_extract(j.value, '$[0]')"
                           " CROSS JOIN archivos_copia a ON a.id_backup = ? AND a.id_version = v.id_version LIMIT 1"),
            {texto, ctx.cuenta, catalogo, idBackup});
        if (!ya->Fin())
            ApoyoCopias::Rechazar(kErrorNombreEnUso,
                QStringLiteral("El archivo ya está registrado en la copia: %1").arg(ApoyoCopias::Texto(ya, "ruta")));
        const qint64 registrados = ctx.bd.Ejecutar(
            QStringLiteral("INSERT INTO archivos_copia (id_backup, id_version)"
                           " SELECT ?, v.id_version FROM json_each(?) j CROSS JOIN versiones v"
                           " ON v.id_version = json_extract(j.value, '$[1]') AND v.ruta = json_extract(j.value, '$[0]')"
                           " WHERE v.id_cuenta = ? AND v.catalogo = ?"),
            {idBackup, texto, ctx.cuenta, catalogo});
        if (registrados != normalizada.size()) {
            for (const QJsonValue &valor : std::as_const(normalizada)) {
                const QJsonArray par = valor.toArray();
                auto rs = ctx.bd.AbrirRecordset(
                    QStringLiteral(
                        "SELECT 1 AS si FROM versiones WHERE id_version = ? AND id_cuenta = ? AND catalogo = ?"
                        " AND ruta = ?"),
                    {par[1].toInteger(), ctx.cuenta, catalogo, par[0].toString()});
                if (rs->Fin())
                    ApoyoCopias::Rechazar(kErrorNoEncontrado,
                        QStringLiteral("No existe la versión %1 de %2").arg(par[1].toInteger()).arg(par[0].toString()));
            }
        }
        return {{QStringLiteral("registrados"), QString::number(registrados)}};
    }
    const RegistroVersiones::VersionRegistrada v
        = RegistroVersiones::RegistrarArchivo(ctx, idBackup, catalogo, fechaCopia, p);
    return {
        {QStringLiteral("id_version"), QString::number(v.id)}, {QStringLiteral("numero"), QString::number(v.numero)}};
}

} // namespace

TrabajoPeticion RegistroCopias::PrepararSar(const Parametros &p)
{
    // The long forms are read ahead: a list of candidates, or of files (a
    // request with candidates is one whatever else it carries, and one with
    // references is one even with a list of files).
    std::shared_ptr<const ListaArchivos> lista;
    std::shared_ptr<const ListaCandidatos> candidatos;
    if (p.Tiene(QStringLiteral("candidatos")))
        candidatos = std::make_shared<const ListaCandidatos>(LeerCandidatos(p));
    else if (p.Tiene(QStringLiteral("archivos")) && !p.Tiene(QStringLiteral("referencias")))
        lista = std::make_shared<const ListaArchivos>(LeerArchivos(p));
    return [p, lista, candidatos](Contexto &ctx) { return Sar(ctx, p, lista.get(), candidatos.get()); };
}

QJsonObject RegistroCopias::Fbk(Contexto &ctx, const Parametros &p)
{
    const qint64 idBackup = p.Entero(QStringLiteral("id_backup"), 1, ApoyoCopias::kMaximoId);
    const QString catalogo = ApoyoCopias::CatalogoDeCopia(ctx, idBackup, true);
    const qint64 resultado = p.Entero(QStringLiteral("resultado"), 0, 2);
    const qint64 maximo = p.EnteroOpcional(QStringLiteral("maximo_copias"), 0, ApoyoCopias::kMaximoId, 0);
    const QString log = p.Texto(QStringLiteral("log"));
    QString motivo;
    const std::optional<CabeceraRegistro> cabecera = TextoRegistro::Leer(log, &motivo);
    if (!cabecera)
        ApoyoCopias::Rechazar(kErrorParametro, QStringLiteral("El registro de la copia no es válido: %1").arg(motivo));
    LimiteTextos::Comprobar(ctx, LimiteTextos::Clase::Registros, LimiteTextos::Bytes(log));
    ctx.bd.Ejecutar(QStringLiteral("INSERT INTO registros (id_cuenta, codigo, descripcion, usuario, equipo, fecha,"
                                   " entradas, origen, id_backup, texto) VALUES (?, ?, ?, ?, ?, ?, ?, 'copia', ?, ?)"),
        {ctx.cuenta, cabecera->codigo, cabecera->descripcion, cabecera->usuario, cabecera->equipo, cabecera->fecha,
            cabecera->entradas, idBackup, log});
    const qint64 idLog = ctx.bd.UltimoId();
    ctx.bd.Ejecutar(QStringLiteral("UPDATE copias SET fin = ?, resultado = ?, id_log = ? WHERE id_backup = ?"),
        {ctx.AhoraTexto(), resultado, idLog, idBackup});
    const int eliminadas = Retencion::AplicarMaximo(ctx, catalogo, int(maximo));
    AlmacenPiezas::Limpiar(ctx);
    QJsonObject campos = ApoyoCopias::CifrasCuota(ctx);
    campos.insert(QStringLiteral("id_log"), QString::number(idLog));
    campos.insert(QStringLiteral("copias_eliminadas"), QString::number(eliminadas));
    return campos;
}

} // namespace servicio

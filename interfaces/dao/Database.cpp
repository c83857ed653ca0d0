#include "dao/Database.h"

#include "dao/CacheSentencias.h"
#include "dao/ErroresSqlite.h"
#include "dao/EsquemaBqz.h"
#include "dao/IdentificadorSql.h"
#include "dao/Sentencia.h"
#include "dao/TiposCampo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace dao {

namespace {

// How long a statement waits for another connection's lock before it fails.
constexpr int EsperaBloqueoMs = 10000;

// unhex(X): the bytes a text of hexadecimal digit pairs stands for, NULL for
// any other text. SQLite has it from 3.41 on; Debian 12 ships 3.40, and the
// service keys its 32-byte identifiers as bytes while its lists of them come
// as JSON text.
void Unhex(sqlite3_context *contexto, int, sqlite3_value **argumentos)
{
    if (sqlite3_value_type(argumentos[0]) == SQLITE_NULL)
        return sqlite3_result_null(contexto);
    const auto *texto = reinterpret_cast<const char *>(sqlite3_value_text(argumentos[0]));
    const int largo = sqlite3_value_bytes(argumentos[0]);
    // QByteArray::fromHex skips what is not a digit: those texts are refused first.
    if (!texto || largo % 2 != 0
        || !std::all_of(texto, texto + largo, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return sqlite3_result_null(contexto);
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromRawData(texto, largo));
    sqlite3_result_blob64(contexto, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
}

struct CerrarConexion
{
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Conexion = std::unique_ptr<sqlite3, CerrarConexion>;

Conexion AbrirConexion(const QString &ruta, int modo)
{
    sqlite3 *abierta = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(ruta).constData(), &abierta, modo, nullptr);
    Conexion db(abierta);
    if (rc != SQLITE_OK)
        throw ErroresSqlite::Traducir(db.get(), rc, ruta);
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), EsperaBloqueoMs);
    // The file may come from anywhere: its schema gets no power to run
    // functions or to be written behind SQLite's back.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    if (sqlite3_libversion_number() < 3041000) {
        const int registrada = sqlite3_create_function_v2(db.get(), "unhex", 1,
            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, Unhex, nullptr, nullptr, nullptr);
        if (registrada != SQLITE_OK)
            throw ErroresSqlite::Traducir(db.get(), registrada, ruta);
    }
    return db;
}

void EjecutarSql(sqlite3 *db, const QString &sql, const QString &ruta)
{
    Sentencia(db, sql, ruta).Completar();
}

qint64 Entero(sqlite3 *db, const QString &sql, const QString &ruta)
{
    Sentencia s(db, sql, ruta);
    if (!s.Paso())
        throw ErroresSqlite::Danada(ruta, QStringLiteral("%1 no dio resultado").arg(sql));
    return s.Valor(0).toLongLong();
}

// Reads the header and the schema, and checks that the file holds every page
// the header counts, so that a file that is no database, or a truncated one,
// fails here with a clear error instead of at some later statement.
void ComprobarArchivo(sqlite3 *db, const QString &ruta, bool soloLectura, Database::Diario diario)
{
    EjecutarSql(db, QStringLiteral("PRAGMA cell_size_check = ON"), ruta);
    if (!soloLectura && diario == Database::Diario::Wal) {
        // The mode is kept in the file; the sync level is this connection's.
        // Committed work is consistent after any crash and durable from the
        // next checkpoint on.
        EjecutarSql(db, QStringLiteral("PRAGMA journal_mode = WAL"), ruta);
        EjecutarSql(db, QStringLiteral("PRAGMA synchronous = NORMAL"), ruta);
    } else if (!soloLectura) {
        // The data folder may be a network share: the rollback journal.
        EjecutarSql(db, QStringLiteral("PRAGMA journal_mode = DELETE"), ruta);
    }
    EjecutarSql(db, QStringLiteral("BEGIN"), ruta);
    Entero(db, QStringLiteral("SELECT count(*) FROM sqlite_schema"), ruta);
    const qint64 paginas = Entero(db, QStringLiteral("PRAGMA page_count"), ruta);
    const qint64 tamanoPagina = Entero(db, QStringLiteral("PRAGMA page_size"), ruta);
    const qint64 tamano = QFileInfo(ruta).size();
    // Pages not yet checkpointed live in the write-ahead log, not in the file.
    const bool paginasEnRegistro = QFileInfo(ruta + QStringLiteral("-wal")).size() > 0;
    if (!paginasEnRegistro && tamano < paginas * tamanoPagina) {
        throw ErroresSqlite::Danada(ruta,
            QStringLiteral("el archivo está truncado: tiene %1 bytes y debería tener %2")
                .arg(tamano)
                .arg(paginas * tamanoPagina));
    }
    EjecutarSql(db, QStringLiteral("COMMIT"), ruta);
}

// The table of that name as the database spells it; raises ErrorDao for a
// name that is no identifier or names no table.
QString TablaExistente(const Database &bd, const QString &nombre)
{
    IdentificadorSql::Comprobar(nombre);
    const QStringList tablas = bd.Tablas();
    for (const QString &t : tablas) {
        if (t.compare(nombre, Qt::CaseInsensitive) == 0)
            return t;
    }
    throw ErrorDao(
        ErrorDao::TablaNoEncontrada, QStringLiteral("No se encuentra la tabla '%1' en '%2'").arg(nombre, bd.Ruta()));
}

bool EsConsulta(const QString &texto)
{
    // Patterns are kept per thread: connections of one process may live on several.
    thread_local const QRegularExpression consulta(
        QStringLiteral("^\\s*(select|with)\\b"), QRegularExpression::CaseInsensitiveOption);
    return consulta.match(texto).hasMatch();
}

// Jet's "delete * from t" is SQLite's "delete from t".
QString TraducirJet(const QString &sql)
{
    thread_local const QRegularExpression borrarTodo(
        QStringLiteral("^(\\s*delete)\\s+\\*\\s*(from\\b)"), QRegularExpression::CaseInsensitiveOption);
    QString texto = sql;
    texto.replace(borrarTodo, QStringLiteral("\\1 \\2"));
    return texto;
}

// Removes the half-made template (and a journal beside it) unless kept.
class ArchivoProvisional
{
public:
    explicit ArchivoProvisional(QString ruta)
        : m_ruta(std::move(ruta))
    {
    }
    ~ArchivoProvisional()
    {
        if (!m_conservar) {
            QFile::remove(m_ruta);
            QFile::remove(m_ruta + QStringLiteral("-journal"));
        }
    }
    ArchivoProvisional(const ArchivoProvisional &) = delete;
    ArchivoProvisional &operator=(const ArchivoProvisional &) = delete;
    const QString &Ruta() const { return m_ruta; }
    void Conservar() { m_conservar = true; }

private:
    QString m_ruta;
    bool m_conservar = false;
};

} // namespace

Database::Database(sqlite3 *db, QString ruta, bool diarioAparte)
    : m_db(db)
    , m_ruta(std::move(ruta))
    , m_diarioAparte(diarioAparte)
    , m_sentencias(std::make_unique<CacheSentencias>())
{
}

Database::~Database()
{
    // The kept statements go before the connection they belong to.
    m_sentencias.reset();
    sqlite3_close_v2(m_db);
}

void Database::setEsperaBloqueo(int milisegundos)
{
    sqlite3_busy_timeout(m_db, std::max(0, milisegundos));
}

std::shared_ptr<Database> Database::Abrir(const QString &ruta, bool soloLectura, Diario diario)
{
    const QFileInfo info(ruta);
    if (!info.exists())
        throw ErrorDao(ErrorDao::ArchivoNoEncontrado, QStringLiteral("No se encuentra el archivo '%1'").arg(ruta));
    if (!info.isFile())
        throw ErrorDao(ErrorDao::NoSePuedeAbrir, QStringLiteral("'%1' no es un archivo").arg(ruta));
    // SQLite would take an empty file for a new database and write one into it.
    if (info.size() == 0)
        throw ErroresSqlite::Danada(ruta, QStringLiteral("el archivo está vacío"));

    Conexion db = AbrirConexion(ruta, soloLectura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    ComprobarArchivo(db.get(), ruta, soloLectura, diario);
    return std::shared_ptr<Database>(new Database(db.release(), ruta, !soloLectura && diario == Diario::Wal));
}

void Database::CrearPlantilla(const QString &ruta)
{
    if (QFileInfo::exists(ruta))
        throw ErrorDao(ErrorDao::BaseDatosExiste, QStringLiteral("La base de datos '%1' ya existe").arg(ruta));

    // Made under a provisional name beside the target and then put in place
    // with a rename that never replaces a file, so no half-made template and
    // no overwritten database can come of it.
    const QFileInfo destino(ruta);
    ArchivoProvisional provisional(destino.absoluteDir().filePath(
        QStringLiteral(".%1.%2.tmp").arg(destino.fileName(), QUuid::createUuid().toString(QUuid::WithoutBraces))));
    {
        Conexion db = AbrirConexion(provisional.Ruta(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const QByteArray sql = (QStringLiteral("BEGIN;") + EsquemaBqz::Sql() + QStringLiteral("COMMIT;")).toUtf8();
        const int rc = sqlite3_exec(db.get(), sql.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw ErroresSqlite::Traducir(db.get(), rc, ruta);
        const int cierre = sqlite3_close(db.release());
        if (cierre != SQLITE_OK)
            throw ErroresSqlite::Traducir(nullptr, cierre, ruta);
    }
    if (!QFile::rename(provisional.Ruta(), ruta)) {
        if (QFileInfo::exists(ruta))
            throw ErrorDao(ErrorDao::BaseDatosExiste, QStringLiteral("La base de datos '%1' ya existe").arg(ruta));
        throw ErrorDao(ErrorDao::NoSePuedeAbrir, QStringLiteral("No se puede crear el archivo '%1'").arg(ruta));
    }
    provisional.Conservar();
}

void Database::Compactar(const QString &ruta)
{
    // VACUUM rewrites the file in place through the rollback journal: the
    // file is never deleted or renamed, so other connections keep a valid
    // database, and a crash midway is rolled back. It needs the write lock
    // and waits for it as any statement does; when other connections keep
    // reading past that wait it fails and changes nothing.
    const std::shared_ptr<Database> bd = Abrir(ruta, false);
    EjecutarSql(bd->m_db, QStringLiteral("VACUUM"), ruta);
}

std::unique_ptr<Recordset> Database::AbrirRecordset(const QString &sqlOTabla, const QVariantList &parametros)
{
    QString sql = sqlOTabla;
    if (!EsConsulta(sqlOTabla)) {
        const QString tabla = TablaExistente(*this, sqlOTabla.trimmed());
        Sentencia definicion(
            m_db, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?"), m_ruta);
        definicion.Vincular({tabla});
        thread_local const QRegularExpression sinRowid(
            QStringLiteral("without\\s+rowid"), QRegularExpression::CaseInsensitiveOption);
        const bool ordenRowid = definicion.Paso() && !sinRowid.match(definicion.Valor(0).toString()).hasMatch();
        sql = QStringLiteral("SELECT * FROM ") + IdentificadorSql::Citado(tabla)
            + (ordenRowid ? QStringLiteral(" ORDER BY rowid") : QString());
    }

    Sentencia s(m_db, sql, m_ruta, m_sentencias.get());
    if (!s.SoloLectura()) {
        throw ErrorDao(ErrorDao::ErrorSintaxis,
            QStringLiteral("Un conjunto de registros se abre con una consulta SELECT o un nombre de tabla"));
    }
    s.Vincular(parametros);
    // The columns are read after the first step: a kept statement whose table
    // changed since is prepared again by it, with the table's columns now.
    bool hayFila = s.Paso();
    QStringList nombres;
    for (int i = 0; i < s.Columnas(); ++i)
        nombres.append(s.NombreColumna(i));
    QVector<QVector<QVariant>> filas;
    for (; hayFila; hayFila = s.Paso()) {
        QVector<QVariant> fila;
        fila.reserve(nombres.size());
        for (int i = 0; i < nombres.size(); ++i)
            fila.append(s.Valor(i));
        filas.append(std::move(fila));
    }
    return std::make_unique<Recordset>(std::move(nombres), std::move(filas));
}

qint64 Database::Ejecutar(const QString &sql, const QVariantList &parametros)
{
    Sentencia s(m_db, TraducirJet(sql), m_ruta, m_sentencias.get());
    s.Vincular(parametros);
    const sqlite3_int64 antes = sqlite3_total_changes64(m_db);
    // One statement outside a transaction takes the write lock as it starts,
    // with the wait, and commits on its own.
    s.Completar();
    // The count of the last INSERT, UPDATE or DELETE, when this statement was one.
    return sqlite3_total_changes64(m_db) == antes ? 0 : sqlite3_changes64(m_db);
}

qint64 Database::UltimoId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

bool Database::EnTransaccion() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

QStringList Database::Tablas() const
{
    Sentencia s(m_db,
        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite!_%' "
                       "ESCAPE '!' ORDER BY rowid"),
        m_ruta);
    QStringList tablas;
    while (s.Paso())
        tablas.append(s.Valor(0).toString());
    return tablas;
}

QList<DefinicionCampo> Database::Campos(const QString &tabla) const
{
    const QString nombre = TablaExistente(*this, tabla);
    Sentencia s(m_db, QStringLiteral("SELECT name, type FROM pragma_table_info(?) ORDER BY cid"), m_ruta);
    s.Vincular({nombre});
    QList<DefinicionCampo> campos;
    while (s.Paso())
        campos.append({s.Valor(0).toString(), TiposCampo::DesdeDeclarado(s.Valor(1).toString())});
    return campos;
}

void Database::AgregarCampo(const QString &tabla, const QString &campo, TipoCampo tipo)
{
    const QString nombreTabla = TablaExistente(*this, tabla);
    IdentificadorSql::Comprobar(campo);
    const QString declarado = TiposCampo::Declarado(tipo);
    const QList<DefinicionCampo> campos = Campos(nombreTabla);
    for (const DefinicionCampo &c : campos) {
        if (c.nombre.compare(campo, Qt::CaseInsensitive) == 0) {
            throw ErrorDao(ErrorDao::CampoDuplicado,
                QStringLiteral("El campo '%1' ya existe en la tabla '%2'").arg(campo, nombreTabla));
        }
    }
    Ejecutar(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                 .arg(IdentificadorSql::Citado(nombreTabla), IdentificadorSql::Citado(campo), declarado));
}

} // namespace dao

#include "server/Repositorio.h"

#include "dao/Database.h"
#include "plataforma/Rutas.h"
#include "server/ErrorPeticion.h"
#include "server/Transaccion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace servicio {

namespace {
constexpr QFile::Permissions kArchivo = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kCarpeta = kArchivo | QFile::ExeOwner;
constexpr QFile::Permissions kAjenos
    = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;

// Accounts, password hashes and every workstation's data are for the
// service's owner only, whatever the umask or an earlier version left. A
// network share's modes come from how it is mounted: there, what it gives.
void Restringir(const QString &ruta, QFile::Permissions modo, bool enRed)
{
    if (!(QFile::permissions(ruta) & kAjenos) || QFile::setPermissions(ruta, modo) || enRed)
        return;
    throw ErrorPeticion(
        kErrorInterno, QStringLiteral("%1 lo pueden leer otros usuarios y no se puede restringir").arg(ruta));
}

// Schema version 1. Every statement is idempotent, so several processes that
// open a new repository at once all end with the same tables. The tables with
// a row per file, copy or piece keep their rows in their primary key's tree
// (WITHOUT ROWID): with a rowid each row would be stored twice, once in the
// table and once in the key's index, which made the metadata a sixth of an
// account's stored bytes. Repositories made before keep their tables; every
// query reads both alike.
const char *const kEsquema[] = {
    "CREATE TABLE IF NOT EXISTS cuentas (id INTEGER PRIMARY KEY, usuario TEXT NOT NULL,"
    " usuario_clave TEXT NOT NULL UNIQUE, hash_clave TEXT NOT NULL, cuota INTEGER NOT NULL,"
    " sal_cifrado TEXT NOT NULL, fecha_contratacion TEXT NOT NULL, fecha_renovacion TEXT NOT NULL,"
    " fecha_caducidad TEXT NOT NULL, grupoa_email TEXT NOT NULL DEFAULT '',"
    " grupoa_prop_noti INTEGER NOT NULL DEFAULT 0, grupob_email TEXT NOT NULL DEFAULT '',"
    " grupob_prop_noti INTEGER NOT NULL DEFAULT 0, exceso_cuota INTEGER NOT NULL DEFAULT 0,"
    " exceso_cuota_max INTEGER NOT NULL DEFAULT 10, exceso_cuota_txt TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS sesiones (token TEXT PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " ultimo_uso INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS catalogos (id INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " nombre TEXT NOT NULL, definicion TEXT NOT NULL, creado TEXT NOT NULL, modificado TEXT NOT NULL,"
    " UNIQUE (id_cuenta, nombre))",
    "CREATE TABLE IF NOT EXISTS programaciones (id_cuenta INTEGER NOT NULL, nombre TEXT NOT NULL, texto TEXT NOT NULL,"
    " modificado TEXT NOT NULL, PRIMARY KEY (id_cuenta, nombre))",
    "CREATE TABLE IF NOT EXISTS copias (id_backup INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " catalogo TEXT NOT NULL, inicio TEXT NOT NULL, inicio_s INTEGER NOT NULL, fin TEXT, resultado INTEGER,"
    " id_log INTEGER)",
    "CREATE INDEX IF NOT EXISTS copias_catalogo ON copias (id_cuenta, catalogo)",
    "CREATE TABLE IF NOT EXISTS versiones (id_version INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " catalogo TEXT NOT NULL, ruta TEXT NOT NULL, numero INTEGER NOT NULL, tipo TEXT NOT NULL,"
    " version_base INTEGER, id_clave TEXT NOT NULL, algoritmo TEXT NOT NULL, tamano_real INTEGER NOT NULL,"
    " tamano_almacenado INTEGER NOT NULL, fh_modificado TEXT NOT NULL, fh_creacion TEXT NOT NULL,"
    " atributos INTEGER NOT NULL, hash TEXT NOT NULL, id_backup INTEGER NOT NULL, fecha_copia TEXT NOT NULL,"
    " instante_ns INTEGER, huella TEXT)",
    "CREATE INDEX IF NOT EXISTS versiones_ruta ON versiones (id_cuenta, catalogo, ruta)",
    // Only differences have a base: a full version adds no entry (and no
    // write to the index) for the look-ups of a version's differences.
    "CREATE INDEX IF NOT EXISTS versiones_base ON versiones (version_base) WHERE version_base IS NOT NULL",
    "CREATE TABLE IF NOT EXISTS version_piezas (id_version INTEGER NOT NULL, orden INTEGER NOT NULL,"
    " id_pieza BLOB NOT NULL, desplazamiento INTEGER, longitud INTEGER, PRIMARY KEY (id_version, orden)) WITHOUT ROWID",
    "CREATE INDEX IF NOT EXISTS version_piezas_pieza ON version_piezas (id_pieza)",
    // A copy's files are the versions it holds: the path is the version's.
    // With the path in each copy's row (and again in the index by version)
    // every unchanged backup stored every path twice more, over half of a
    // small-file account's metadata.
    "CREATE TABLE IF NOT EXISTS archivos_copia (id_backup INTEGER NOT NULL, id_version INTEGER NOT NULL,"
    " PRIMARY KEY (id_backup, id_version)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS carpetas_copia (id_backup INTEGER NOT NULL, ruta TEXT NOT NULL,"
    " atributos INTEGER NOT NULL, instante_ns INTEGER NOT NULL, PRIMARY KEY (id_backup, ruta)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS piezas (id_cuenta INTEGER NOT NULL, id_pieza BLOB NOT NULL,"
    " tamano INTEGER NOT NULL, subida INTEGER NOT NULL, paquete TEXT, posicion INTEGER,"
    " PRIMARY KEY (id_cuenta, id_pieza)) WITHOUT ROWID",
    // Per account, the moment below which the last clean-up of pieces saw
    // every piece (none: the next one looks at them all).
    "CREATE TABLE IF NOT EXISTS limpieza_piezas (id_cuenta INTEGER PRIMARY KEY, hasta INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS paquetes (id_cuenta INTEGER NOT NULL, nombre TEXT NOT NULL,"
    " entradas INTEGER NOT NULL, PRIMARY KEY (id_cuenta, nombre)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS registros (id INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " codigo TEXT NOT NULL, descripcion TEXT NOT NULL, usuario TEXT NOT NULL, equipo TEXT NOT NULL,"
    " fecha TEXT NOT NULL, entradas INTEGER NOT NULL, origen TEXT NOT NULL, id_backup INTEGER,"
    " texto TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS registros_fecha ON registros (id_cuenta, fecha)",
    "CREATE TABLE IF NOT EXISTS consultas (id INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " fecha TEXT NOT NULL, texto TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS contrato (id INTEGER PRIMARY KEY CHECK (id = 1), texto TEXT NOT NULL)",
};
} // namespace

Repositorio::Repositorio(QString carpeta)
    : m_carpeta(QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath()))
{
}

Repositorio::~Repositorio() = default;

QString Repositorio::RutaPieza(qint64 cuenta, const QString &idPieza) const
{
    return QStringLiteral("%1/piezas/%2/%3/%4").arg(m_carpeta).arg(cuenta).arg(idPieza.left(2), idPieza);
}

QString Repositorio::RutaPaquete(qint64 cuenta, const QString &paquete) const
{
    return QStringLiteral("%1/piezas/%2/paquetes/%3").arg(m_carpeta).arg(cuenta).arg(paquete);
}

QString Repositorio::CarpetaTemporal() const
{
    return m_carpeta + QStringLiteral("/piezas/tmp");
}

dao::Database &Repositorio::Bd()
{
    if (m_bd)
        return *m_bd;
    if (!QDir().mkpath(m_carpeta) || !QDir().mkpath(CarpetaTemporal()))
        throw ErrorPeticion(kErrorInterno, QStringLiteral("No se puede crear la carpeta del repositorio"));
    const bool enRed = plataforma::Rutas::EsRutaRed(m_carpeta);
    for (const QString &carpeta : {m_carpeta, m_carpeta + QStringLiteral("/piezas"), CarpetaTemporal()})
        Restringir(carpeta, kCarpeta, enRed);
    const QString ruta = m_carpeta + QStringLiteral("/repositorio.db");
    bool creada = false;
    if (!QFileInfo::exists(ruta)) {
        // The database layer makes new files only whole and under their final
        // name at once (it never replaces one); the service's tables follow.
        try {
            dao::Database::CrearPlantilla(ruta);
            creada = true;
        } catch (const dao::ErrorDao &e) {
            // Another process made it a moment ago.
            if (e.Numero() != dao::ErrorDao::BaseDatosExiste)
                throw;
        }
    }
    QuitarTemporalesViejos();
    // Write-ahead logging needs memory shared by every process that opens the
    // file, which a network share does not give: there, the rollback journal.
    const auto diario = enRed ? dao::Database::Diario::Rollback : dao::Database::Diario::Wal;
    std::shared_ptr<dao::Database> bd = dao::Database::Abrir(ruta, false, diario);
    m_bd = bd;
    try {
        // The journal files take the database file's mode.
        for (const char *sufijo : {"", "-wal", "-shm", "-journal"}) {
            if (QFileInfo::exists(ruta + QLatin1String(sufijo)))
                Restringir(ruta + QLatin1String(sufijo), kArchivo, enRed);
        }
        // An answered FBK is a copy the workstation counts on: every commit
        // reaches the disk before its answer, in either journal.
        m_bd->Ejecutar(QStringLiteral("PRAGMA synchronous = FULL"));
        // The piece and version tables are keyed by random identifiers: each
        // lote of a backup touches pages all over them. A larger cache reads
        // fewer of them back from the file, and rarer checkpoints copy a page
        // rewritten by many commits once instead of once per few commits (the
        // log is emptied when the last connection closes, as before). 24 MiB:
        // beside a small-file backup's own buffers, a larger one took the
        // process past 200 MB for little more speed.
        m_bd->Ejecutar(QStringLiteral("PRAGMA cache_size = -24576"));
        m_bd->Ejecutar(QStringLiteral("PRAGMA wal_autocheckpoint = 10000"));
        if (creada)
            QuitarTablasDePlantilla();
        CrearEsquema();
    } catch (...) {
        m_bd.reset();
        throw;
    }
    return *m_bd;
}

void Repositorio::QuitarTemporalesViejos()
{
    // A piece is written in milliseconds; a temporary file a day old is what
    // a crash left behind.
    const QDateTime limite = QDateTime::currentDateTime().addDays(-1);
    QDir carpeta(CarpetaTemporal());
    const QFileInfoList archivos = carpeta.entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo &archivo : archivos) {
        if (archivo.lastModified() < limite)
            QFile::remove(archivo.absoluteFilePath());
    }
}

void Repositorio::QuitarTablasDePlantilla()
{
    // A new file comes with the workstation's five tables; a repository has
    // no use for them (none of its own tables shares their names).
    Transaccion transaccion(*m_bd, Transaccion::Modo::Escritura);
    for (const char *tabla : {"tareas", "log", "elog", "fichero_version", "aplica_qz"})
        m_bd->Ejecutar(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QLatin1String(tabla)));
    transaccion.Confirmar();
}

void Repositorio::CrearEsquema()
{
    Transaccion transaccion(*m_bd, Transaccion::Modo::Escritura);
    for (const char *sentencia : kEsquema)
        m_bd->Ejecutar(QString::fromLatin1(sentencia));
    AnadirHuella();
    AnadirPaquetes();
    PiezasPorSusBytes();
    AnadirUsoPiezas();
    QuitarRutasDeCopias();
    SoloBasesEnIndice();
    transaccion.Confirmar();
}

void Repositorio::AnadirHuella()
{
    // Repositories made before versions kept the change moment and inode.
    auto columnas = m_bd->AbrirRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM pragma_table_info('versiones') WHERE name = 'huella'"));
    if (columnas->Campo(QStringLiteral("n")).toLongLong() > 0)
        return;
    m_bd->Ejecutar(QStringLiteral("ALTER TABLE versiones ADD COLUMN huella TEXT"));
}

void Repositorio::AnadirPaquetes()
{
    // Repositories made before small pieces were stored in packs: every piece
    // they hold is a file of its own, which a NULL pack says.
    auto columnas = m_bd->AbrirRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM pragma_table_info('piezas') WHERE name = 'paquete'"));
    if (columnas->Campo(QStringLiteral("n")).toLongLong() == 0) {
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE piezas ADD COLUMN paquete TEXT"));
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE piezas ADD COLUMN posicion INTEGER"));
    }
    m_bd->Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS piezas_paquete ON piezas (id_cuenta, paquete)"));
}

void Repositorio::AnadirUsoPiezas()
{
    // Each upload checks the quota: summing every piece of the account each
    // time grew with the account. Triggers keep the sum instead, whatever
    // writes the pieces (older services that open the same file included).
    // A repository made before gets the table filled from its pieces, in the
    // same transaction that adds the triggers.
    auto tablas = m_bd->AbrirRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'table' AND name = 'uso_piezas'"));
    const bool existia = tablas->Campo(QStringLiteral("n")).toLongLong() > 0;
    tablas.reset();
    if (!existia) {
        m_bd->Ejecutar(
            QStringLiteral("CREATE TABLE uso_piezas (id_cuenta INTEGER PRIMARY KEY, bytes INTEGER NOT NULL)"));
        m_bd->Ejecutar(QStringLiteral("INSERT INTO uso_piezas (id_cuenta, bytes)"
                                      " SELECT id_cuenta, SUM(tamano) FROM piezas GROUP BY id_cuenta"));
    }
    m_bd->Ejecutar(QStringLiteral("CREATE TRIGGER IF NOT EXISTS uso_piezas_alta AFTER INSERT ON piezas BEGIN"
                                  " INSERT INTO uso_piezas (id_cuenta, bytes) VALUES (NEW.id_cuenta, NEW.tamano)"
                                  " ON CONFLICT (id_cuenta) DO UPDATE SET bytes = bytes + excluded.bytes; END"));
    m_bd->Ejecutar(QStringLiteral("CREATE TRIGGER IF NOT EXISTS uso_piezas_baja AFTER DELETE ON piezas BEGIN"
                                  " UPDATE uso_piezas SET bytes = bytes - OLD.tamano WHERE id_cuenta = OLD.id_cuenta;"
                                  " END"));
    m_bd->Ejecutar(QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS uso_piezas_cambio AFTER UPDATE OF id_cuenta, tamano ON piezas BEGIN"
        " UPDATE uso_piezas SET bytes = bytes - OLD.tamano WHERE id_cuenta = OLD.id_cuenta;"
        " INSERT INTO uso_piezas (id_cuenta, bytes) VALUES (NEW.id_cuenta, NEW.tamano)"
        " ON CONFLICT (id_cuenta) DO UPDATE SET bytes = bytes + excluded.bytes; END"));
}

void Repositorio::PiezasPorSusBytes()
{
    // Repositories made before keyed pieces by their ids' digits. Both tables
    // are rebuilt in the schema's transaction (their indexes with them, and
    // the quota's triggers after, in AnadirUsoPiezas); the usage sum is the
    // same. A key that is no id stays as it was: nothing is lost, and no
    // request can name it, as before.
    auto columna = m_bd->AbrirRecordset(QStringLiteral(
        "SELECT COUNT(*) AS n FROM pragma_table_info('piezas') WHERE name = 'id_pieza' AND type = 'TEXT'"));
    const bool enTexto = columna->Campo(QStringLiteral("n")).toLongLong() > 0;
    columna.reset();
    if (!enTexto)
        return;
    for (const char *sentencia : {
             "CREATE TABLE piezas_nueva (id_cuenta INTEGER NOT NULL, id_pieza BLOB NOT NULL, tamano INTEGER NOT NULL,"
             " subida INTEGER NOT NULL, paquete TEXT, posicion INTEGER, PRIMARY KEY (id_cuenta, id_pieza)) WITHOUT "
             "ROWID",
             "INSERT INTO piezas_nueva (id_cuenta, id_pieza, tamano, subida, paquete, posicion)"
             " SELECT id_cuenta, COALESCE(unhex(id_pieza), id_pieza), tamano, subida, paquete, posicion FROM piezas",
             "DROP TABLE piezas",
             "ALTER TABLE piezas_nueva RENAME TO piezas",
             "CREATE INDEX piezas_paquete ON piezas (id_cuenta, paquete)",
             "CREATE TABLE version_piezas_nueva (id_version INTEGER NOT NULL, orden INTEGER NOT NULL,"
             " id_pieza BLOB NOT NULL, desplazamiento INTEGER, longitud INTEGER, PRIMARY KEY (id_version, orden))"
             " WITHOUT ROWID",
             "INSERT INTO version_piezas_nueva (id_version, orden, id_pieza, desplazamiento, longitud)"
             " SELECT id_version, orden, COALESCE(unhex(id_pieza), id_pieza), desplazamiento, longitud"
             " FROM version_piezas",
             "DROP TABLE version_piezas",
             "ALTER TABLE version_piezas_nueva RENAME TO version_piezas",
             "CREATE INDEX version_piezas_pieza ON version_piezas (id_pieza)",
         })
        m_bd->Ejecutar(QString::fromLatin1(sentencia));
}

void Repositorio::SoloBasesEnIndice()
{
    // Repositories made before indexed every version's base, NULL included.
    auto indice = m_bd->AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM sqlite_master WHERE type = 'index' "
                                                      "AND name = 'versiones_base' AND sql LIKE '%WHERE%'"));
    const bool parcial = indice->Campo(QStringLiteral("n")).toLongLong() > 0;
    indice.reset();
    if (parcial)
        return;
    m_bd->Ejecutar(QStringLiteral("DROP INDEX IF EXISTS versiones_base"));
    m_bd->Ejecutar(
        QStringLiteral("CREATE INDEX versiones_base ON versiones (version_base) WHERE version_base IS NOT NULL"));
}

void Repositorio::QuitarRutasDeCopias()
{
    // Repositories made before kept each file's path in its copy's row. The
    // rows move to the new table in the schema's transaction: every process
    // sees the old table or the new one, never half of either.
    auto columnas = m_bd->AbrirRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM pragma_table_info('archivos_copia') WHERE name = 'ruta'"));
    const bool conRutas = columnas->Campo(QStringLiteral("n")).toLongLong() > 0;
    columnas.reset();
    if (conRutas) {
        m_bd->Ejecutar(
            QStringLiteral("CREATE TABLE archivos_copia_nueva (id_backup INTEGER NOT NULL,"
                           " id_version INTEGER NOT NULL, PRIMARY KEY (id_backup, id_version)) WITHOUT ROWID"));
        m_bd->Ejecutar(QStringLiteral("INSERT OR IGNORE INTO archivos_copia_nueva (id_backup, id_version)"
                                      " SELECT id_backup, id_version FROM archivos_copia"));
        m_bd->Ejecutar(QStringLiteral("DROP TABLE archivos_copia"));
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE archivos_copia_nueva RENAME TO archivos_copia"));
    }
    m_bd->Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS archivos_copia_version ON archivos_copia (id_version)"));
}

} // namespace servicio

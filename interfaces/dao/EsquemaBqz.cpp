#include "dao/EsquemaBqz.h"

#include "dao/Database.h"
#include "dao/Recordset.h"

namespace dao {

// The one definition of bqz.mdb's tables; the template file is made from it.
//
// Conventions shared by every table:
// - Booleans are INTEGER 0/1, so a bare column works in a WHERE clause.
// - Dates are TEXT "yyyy-MM-dd HH:mm:ss" (a date alone "yyyy-MM-dd", a time
//   of day "HH:mm"), so they sort and compare as text.
// - Keys compare exactly: a task is named after its catalogue and a
//   catalogue is a file, and an application is keyed by its data folder,
//   and on this system two names that differ only in case are two files.
//
// tareas: one row per scheduled task; the task's name is its catalogue's name.
//   periodicidad 0 daily, 1 weekly, 2 monthly, 3 at system start-up, 4 at
//   shut-down; hora_inicio exactly five characters; fh_ultima_ejecucion NULL
//   until the first run. The schedule members follow the task object.
// log: one row per pending local event record; id is the record's identifier,
//   never reused (AUTOINCREMENT), so that a purge of the ids an upload sent
//   cannot hit a record saved after it.
// elog: the entries of the records in log (id_log refers to log.id, orden
//   keeps their order, tipo the entry type).
// aplica_qz: one row per registered integrated application; datos_dir is the
//   application's key and no column may be empty of value.
// fichero_version: the file cache index of the backup engine: per catalogue
//   and file path the last size, modification moment and content hash, the
//   server's base version and contador, the differential copies since the
//   last full one.
namespace {

// Rebuilds `tabla` with `definicion` (which creates `<tabla>_nueva`), keeping
// every row, when its stored definition still holds `antigua`.
void Reconstruir(Database &bd, const QString &tabla, const QString &antigua, const QString &definicion)
{
    auto rs
        = bd.AbrirRecordset(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {tabla});
    if (rs->Fin() || !rs->Campo(QStringLiteral("sql")).toString().contains(antigua))
        return;
    rs.reset();
    bd.Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        bd.Ejecutar(definicion);
        bd.Ejecutar(QStringLiteral("INSERT INTO %1_nueva SELECT * FROM %1").arg(tabla));
        bd.Ejecutar(QStringLiteral("DROP TABLE %1").arg(tabla));
        bd.Ejecutar(QStringLiteral("ALTER TABLE %1_nueva RENAME TO %1").arg(tabla));
        bd.Ejecutar(QStringLiteral("COMMIT"));
    } catch (...) {
        bd.Ejecutar(QStringLiteral("ROLLBACK"));
        throw;
    }
}

QString DefinicionTareas(const QString &nombre)
{
    return QStringLiteral(R"sql(
CREATE TABLE %1 (
    nombre TEXT NOT NULL PRIMARY KEY,
    activa INTEGER,
    periodicidad INTEGER,
    hora_inicio TEXT,
    fh_ultima_ejecucion TEXT,
    fecha_inicio TEXT,
    intervalo_dias INTEGER,
    intervalo_semanas INTEGER,
    dias_semana INTEGER,
    dia_mes INTEGER,
    ordinal_mes INTEGER,
    dia_semana_mes INTEGER,
    meses INTEGER,
    dias_alerta INTEGER
))sql")
        .arg(nombre);
}

QString DefinicionAplicaciones(const QString &nombre)
{
    return QStringLiteral(R"sql(
CREATE TABLE %1 (
    nombre TEXT NOT NULL,
    equipo TEXT NOT NULL,
    nombre_clave TEXT NOT NULL,
    ruta TEXT NOT NULL,
    datos_dir TEXT NOT NULL UNIQUE,
    ver_al_integrar TEXT NOT NULL
))sql")
        .arg(nombre);
}

} // namespace

void EsquemaBqz::Actualizar(Database &bd)
{
    // Files made before the keys compared exactly: their keys compared
    // without regard to case, so that one catalogue's task row could take
    // another's place.
    Reconstruir(bd, QStringLiteral("tareas"), QStringLiteral("COLLATE NOCASE"),
        DefinicionTareas(QStringLiteral("tareas_nueva")));
    Reconstruir(bd, QStringLiteral("aplica_qz"), QStringLiteral("COLLATE NOCASE"),
        DefinicionAplicaciones(QStringLiteral("aplica_qz_nueva")));
}

QString EsquemaBqz::Sql()
{
    return DefinicionTareas(QStringLiteral("tareas")) + QStringLiteral(";\n") + QStringLiteral(R"sql(
CREATE TABLE log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    codigo TEXT,
    descripcion TEXT,
    usuario TEXT,
    equipo TEXT,
    fecha_hora TEXT
);

CREATE TABLE elog (
    id INTEGER PRIMARY KEY,
    id_log INTEGER,
    orden INTEGER,
    tipo INTEGER,
    fecha_hora TEXT,
    texto TEXT
);
CREATE INDEX elog_id_log ON elog (id_log, orden);

CREATE TABLE fichero_version (
    id INTEGER PRIMARY KEY,
    catalogo TEXT,
    ruta TEXT,
    tamano INTEGER,
    fh_modificado TEXT,
    hash TEXT,
    version_base TEXT,
    contador INTEGER
);
CREATE INDEX fichero_version_catalogo_ruta ON fichero_version (catalogo, ruta);

)sql") + DefinicionAplicaciones(QStringLiteral("aplica_qz"))
        + QStringLiteral(";\n");
}

} // namespace dao

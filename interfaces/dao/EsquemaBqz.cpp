#include "dao/EsquemaBqz.h"

namespace dao {

// The one definition of bqz.mdb's tables; the template file is made from it.
//
// Conventions shared by every table:
// - Booleans are INTEGER 0/1, so a bare column works in a WHERE clause.
// - Dates are TEXT "yyyy-MM-dd HH:mm:ss" (a date alone "yyyy-MM-dd", a time
//   of day "HH:mm"), so they sort and compare as text.
// - Names that act as keys compare without regard to case (COLLATE NOCASE),
//   as the programs look them up.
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
QString EsquemaBqz::Sql()
{
    return QStringLiteral(R"sql(
CREATE TABLE tareas (
    nombre TEXT NOT NULL COLLATE NOCASE PRIMARY KEY,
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
);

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

CREATE TABLE aplica_qz (
    nombre TEXT NOT NULL,
    equipo TEXT NOT NULL,
    nombre_clave TEXT NOT NULL,
    ruta TEXT NOT NULL,
    datos_dir TEXT NOT NULL COLLATE NOCASE UNIQUE,
    ver_al_integrar TEXT NOT NULL
);
)sql");
}

} // namespace dao

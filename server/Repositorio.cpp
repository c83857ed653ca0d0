#include "server/Repositorio.h"

#include "dao/Database.h"
#include "plataforma/Rutas.h"
#include "server/ErrorPeticion.h"
#include "server/Transaccion.h"
#include "server/ValoresCompactos.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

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

// Every statement is idempotent, so several processes that open a new
// repository at once all end with the same tables. The tables keyed by more
// than a number keep their rows in their primary key's tree (WITHOUT
// ROWID): with a rowid each row would be stored twice, once in the table and
// once in the key's index, which made the metadata a sixth of an account's
// stored bytes. The steps of CrearEsquema bring a repository made before to
// these tables.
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
    // A copy's files are the versions it holds: the path is the version's.
    // With the path in each copy's row (and again in the index by version)
    // every unchanged backup stored every path twice more, over half of a
    // small-file account's metadata.
    "CREATE TABLE IF NOT EXISTS archivos_copia (id_backup INTEGER NOT NULL, id_version INTEGER NOT NULL,"
    " PRIMARY KEY (id_backup, id_version)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS carpetas_copia (id_backup INTEGER NOT NULL, ruta TEXT NOT NULL,"
    " atributos INTEGER NOT NULL, instante_ns INTEGER NOT NULL, extendidos INTEGER,"
    " PRIMARY KEY (id_backup, ruta)) WITHOUT ROWID",
    // Per account, the moment below which the last clean-up of pieces saw
    // every piece (none: the next one looks at them all).
    "CREATE TABLE IF NOT EXISTS limpieza_piezas (id_cuenta INTEGER PRIMARY KEY, hasta INTEGER NOT NULL)",
    "CREATE TABLE IF NOT EXISTS registros (id INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " codigo TEXT NOT NULL, descripcion TEXT NOT NULL, usuario TEXT NOT NULL, equipo TEXT NOT NULL,"
    " fecha TEXT NOT NULL, entradas INTEGER NOT NULL, origen TEXT NOT NULL, id_backup INTEGER,"
    " texto TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS registros_fecha ON registros (id_cuenta, fecha)",
    "CREATE TABLE IF NOT EXISTS consultas (id INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
    " fecha TEXT NOT NULL, texto TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS contrato (id INTEGER PRIMARY KEY CHECK (id = 1), texto TEXT NOT NULL)",
};
// The versions: a version's digest, key id, moments and huella are kept in
// the forms of ValoresCompactos, and generated columns under their old names
// (which take no room on disk) read them back as the texts they came as, so
// that every query reads them as before. A version is a difference when it
// has a base.
QString TablaVersiones(const QString &nombre)
{
    using V = ValoresCompactos;
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (id_version INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL,"
        " catalogo TEXT NOT NULL, ruta TEXT NOT NULL, numero INTEGER NOT NULL, version_base INTEGER,"
        " id_clave_c NOT NULL, algoritmo TEXT NOT NULL, tamano_real INTEGER NOT NULL,"
        " tamano_almacenado INTEGER NOT NULL, fh_modificado_c NOT NULL, fh_creacion_c NOT NULL,"
        " atributos INTEGER NOT NULL, hash_c NOT NULL, id_backup INTEGER NOT NULL, fecha_copia_c NOT NULL,"
        " instante_ns INTEGER, huella_ns, huella_inodo, ruta_control INTEGER, extendidos INTEGER,"
        " tipo TEXT AS (CASE WHEN version_base IS NULL THEN 'Completa' ELSE 'Diferencial' END),"
        " id_clave TEXT AS %2, fh_modificado TEXT AS %3, fh_creacion TEXT AS %4, hash TEXT AS %5,"
        " fecha_copia TEXT AS %6, huella TEXT AS %7)")
        .arg(nombre, V::SqlTextoHex(QStringLiteral("id_clave_c")),
            V::SqlTextoMomento(QStringLiteral("fh_modificado_c")), V::SqlTextoMomento(QStringLiteral("fh_creacion_c")),
            V::SqlTextoHex(QStringLiteral("hash_c")), V::SqlTextoMomento(QStringLiteral("fecha_copia_c")),
            V::SqlTextoHuella(QStringLiteral("huella_ns"), QStringLiteral("huella_inodo")));
}

// The pieces are numbered: a version names its pieces by number, so that
// the 32 bytes of a piece's id are kept once (in the piece's row and the
// index that finds it), not again in every version's list and in that
// list's index; and that index, ordered by number, takes its new entries at
// its end instead of all over it. A pack is named by its 8 bytes.
const char *const kTablasPiezas[] = {
    "CREATE TABLE IF NOT EXISTS %1 (n INTEGER PRIMARY KEY, id_cuenta INTEGER NOT NULL, id_pieza BLOB NOT NULL,"
    " tamano INTEGER NOT NULL, subida INTEGER NOT NULL, paquete, posicion INTEGER)",
    "CREATE TABLE IF NOT EXISTS %1 (id_version INTEGER NOT NULL, orden INTEGER NOT NULL, pieza INTEGER NOT NULL,"
    " desplazamiento INTEGER, longitud INTEGER, PRIMARY KEY (id_version, orden)) WITHOUT ROWID",
    "CREATE TABLE IF NOT EXISTS %1 (id_cuenta INTEGER NOT NULL, nombre NOT NULL, entradas INTEGER NOT NULL,"
    " PRIMARY KEY (id_cuenta, nombre)) WITHOUT ROWID",
};

QString Tabla(int cual, const QString &nombre)
{
    return QString::fromLatin1(kTablasPiezas[cual]).arg(nombre);
}

bool TieneColumna(dao::Database &bd, const char *tabla, const char *columna)
{
    // table_xinfo: generated columns included.
    auto rs = bd.AbrirRecordset(QStringLiteral("SELECT COUNT(*) AS n FROM pragma_table_xinfo(?) WHERE name = ?"),
        {QString::fromLatin1(tabla), QString::fromLatin1(columna)});
    return rs->Campo(QStringLiteral("n")).toLongLong() > 0;
}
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
    if (!CrearCarpeta(m_carpeta) || !CrearCarpeta(CarpetaTemporal()))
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
    // The last connection to close empties the write-ahead log: one left
    // with pages in it is a process that ended without closing (or one that
    // has it open now), and what it wrote may be damaged.
    const bool sinCerrar = QFileInfo(ruta + QStringLiteral("-wal")).size() > 0;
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
        // A statement that writes many rows, and each request that shares a
        // commit with others, keeps the pages it changes in a journal of its
        // own until it ends: in a temporary file, those copies took half the
        // time of a lote's insert of its pieces, under the service's lock.
        m_bd->Ejecutar(QStringLiteral("PRAGMA temp_store = MEMORY"));
        if (sinCerrar)
            ComprobarIntegridad(*m_bd);
        if (creada)
            QuitarTablasDePlantilla();
        CrearEsquema();
    } catch (...) {
        m_bd.reset();
        throw;
    }
    return *m_bd;
}

void Repositorio::ComprobarIntegridad(dao::Database &bd)
{
    // The whole file, indexes included: a quick check reads the tables'
    // pages but not whether each index agrees with its table.
    QStringList problemas;
    for (auto rs = bd.AbrirRecordset(QStringLiteral("SELECT integrity_check AS estado FROM pragma_integrity_check(5)"));
         !rs->Fin(); rs->MoverSiguiente())
        problemas << rs->Campo(QStringLiteral("estado")).toString();
    if (problemas == QStringList {QStringLiteral("ok")})
        return;
    throw ErrorPeticion(kErrorInterno,
        QStringLiteral(
            "la base de datos del repositorio está dañada (%1). Detenga todo servicio que use el repositorio, "
            "guarde una copia de su carpeta y recupere lo legible con «sqlite3 repositorio.db \".recover\" "
            "| sqlite3 recuperada.db» (después, sustituya repositorio.db por recuperada.db), o vuelva a "
            "una copia de seguridad de la carpeta")
            .arg(problemas.join(QStringLiteral("; "))));
}

void Repositorio::PonerEscritura(Escritura escritura)
{
    m_escritura = std::move(escritura);
}

bool Repositorio::Escribir(QFile &archivo, const char *datos, qint64 largo) const
{
    if (m_escritura)
        return m_escritura(archivo, datos, largo);
    return archivo.write(datos, largo) == largo;
}

bool Repositorio::CrearCarpeta(const QString &ruta)
{
    const QString limpia = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
    if (QFileInfo(limpia).isDir())
        return true;
    const QString padre = QFileInfo(limpia).path();
    if (padre != limpia && !CrearCarpeta(padre))
        return false;
    const QByteArray nombre = QFile::encodeName(limpia);
    if (::mkdir(nombre.constData(), 0700) != 0)
        return errno == EEXIST && QFileInfo(limpia).isDir();
    // The umask may have taken bits the owner needs.
    return ::chmod(nombre.constData(), 0700) == 0;
}

void Repositorio::RestringirTodo() const
{
    const bool enRed = plataforma::Rutas::EsRutaRed(m_carpeta);
    Restringir(m_carpeta, kCarpeta, enRed);
    QDirIterator it(
        m_carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        Restringir(ruta, info.isDir() ? kCarpeta : kArchivo, enRed);
    }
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
    // A new repository gets these tables as they are now; one made before
    // keeps its own until the steps below bring them here.
    m_bd->Ejecutar(TablaVersiones(QStringLiteral("versiones")));
    m_bd->Ejecutar(Tabla(0, QStringLiteral("piezas")));
    m_bd->Ejecutar(Tabla(1, QStringLiteral("version_piezas")));
    m_bd->Ejecutar(Tabla(2, QStringLiteral("paquetes")));
    for (const char *sentencia : kEsquema)
        m_bd->Ejecutar(QString::fromLatin1(sentencia));
    AnadirHuella();
    VersionesCompactas();
    AnadirPaquetes();
    PiezasPorSusBytes();
    PiezasNumeradas();
    AnadirUsoPiezas();
    QuitarRutasDeCopias();
    SoloBasesEnIndice();
    AnadirControlRuta();
    AnadirExtendidos();
    transaccion.Confirmar();
}

void Repositorio::AnadirControlRuta()
{
    // The versions of a repository made before keep no check of their path
    // (NULL): they read as they did.
    if (!TieneColumna(*m_bd, "versiones", "ruta_control"))
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE versiones ADD COLUMN ruta_control INTEGER"));
}

void Repositorio::AnadirExtendidos()
{
    // The piece (by its number) of a version's or a folder's extended
    // attributes; what was stored before has none (NULL) and reads as it
    // did. The clean-up of pieces looks a piece up in both, through these
    // indexes of the few rows that name one.
    if (!TieneColumna(*m_bd, "versiones", "extendidos"))
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE versiones ADD COLUMN extendidos INTEGER"));
    if (!TieneColumna(*m_bd, "carpetas_copia", "extendidos"))
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE carpetas_copia ADD COLUMN extendidos INTEGER"));
    m_bd->Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS versiones_extendidos ON versiones (extendidos) WHERE extendidos IS NOT NULL"));
    m_bd->Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS carpetas_extendidos ON carpetas_copia (extendidos)"
                                  " WHERE extendidos IS NOT NULL"));
}

void Repositorio::AnadirHuella()
{
    // Repositories made before versions kept the change moment and inode.
    if (TieneColumna(*m_bd, "versiones", "huella"))
        return;
    m_bd->Ejecutar(QStringLiteral("ALTER TABLE versiones ADD COLUMN huella TEXT"));
}

void Repositorio::VersionesCompactas()
{
    // Repositories made before kept every value of a version as it came. The
    // rows are rewritten in the schema's transaction with the same ids; a
    // value that no form reads back exactly stays as it was.
    if (!TieneColumna(*m_bd, "versiones", "fh_modificado_c")) {
        using V = ValoresCompactos;
        m_bd->Ejecutar(TablaVersiones(QStringLiteral("versiones_compactas")));
        m_bd->Ejecutar(QStringLiteral(
            "INSERT INTO versiones_compactas (id_version, id_cuenta, catalogo, ruta, numero, version_base,"
            " id_clave_c, algoritmo, tamano_real, tamano_almacenado, fh_modificado_c, fh_creacion_c, atributos,"
            " hash_c, id_backup, fecha_copia_c, instante_ns, huella_ns, huella_inodo)"
            " SELECT id_version, id_cuenta, catalogo, ruta, numero, version_base, %1, algoritmo, tamano_real,"
            " tamano_almacenado, %2, %3, atributos, %4, id_backup, %5, instante_ns, %6, %7 FROM versiones")
                           .arg(V::SqlHex(QStringLiteral("id_clave")), V::SqlMomento(QStringLiteral("fh_modificado")),
                               V::SqlMomento(QStringLiteral("fh_creacion")), V::SqlHex(QStringLiteral("hash")),
                               V::SqlMomento(QStringLiteral("fecha_copia")), V::SqlHuellaNs(QStringLiteral("huella")),
                               V::SqlHuellaInodo(QStringLiteral("huella"))));
        m_bd->Ejecutar(QStringLiteral("DROP TABLE versiones"));
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE versiones_compactas RENAME TO versiones"));
    }
    m_bd->Ejecutar(
        QStringLiteral("CREATE INDEX IF NOT EXISTS versiones_ruta ON versiones (id_cuenta, catalogo, ruta)"));
    // Only differences have a base: a full version adds no entry (and no
    // write to the index) for the look-ups of a version's differences.
    m_bd->Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS versiones_base ON versiones (version_base) WHERE version_base IS NOT NULL"));
}

void Repositorio::PiezasNumeradas()
{
    // Repositories made before named pieces by their ids in the version
    // lists, and packs by their digits. The three tables are rewritten in the
    // schema's transaction. A version whose list names a piece its account
    // does not hold could not be rewritten without losing that name: the
    // repository is refused, unchanged, rather than made to forget it.
    if (!TieneColumna(*m_bd, "piezas", "n")) {
        auto sueltas = m_bd->AbrirRecordset(QStringLiteral(
            "SELECT COUNT(*) AS n FROM version_piezas vp JOIN versiones v ON v.id_version = vp.id_version"
            " WHERE NOT EXISTS (SELECT 1 FROM piezas p WHERE p.id_cuenta = v.id_cuenta"
            " AND p.id_pieza = vp.id_pieza)"));
        const qint64 faltan = sueltas->Campo(QStringLiteral("n")).toLongLong();
        sueltas.reset();
        if (faltan > 0)
            throw ErrorPeticion(kErrorInterno,
                QStringLiteral("El repositorio no se puede poner al día: %1 piezas que nombran sus versiones no están"
                               " en él")
                    .arg(faltan));
        const QString paquete = ValoresCompactos::SqlHex(QStringLiteral("paquete"));
        for (const QString &sentencia : {
                 Tabla(0, QStringLiteral("piezas_numeradas")),
                 QStringLiteral("INSERT INTO piezas_numeradas (id_cuenta, id_pieza, tamano, subida, paquete, posicion)"
                                " SELECT id_cuenta, id_pieza, tamano, subida, %1, posicion FROM piezas")
                     .arg(paquete),
                 QStringLiteral("CREATE UNIQUE INDEX piezas_id ON piezas_numeradas (id_cuenta, id_pieza)"),
                 Tabla(1, QStringLiteral("version_piezas_numeradas")),
                 QStringLiteral("INSERT INTO version_piezas_numeradas (id_version, orden, pieza, desplazamiento,"
                                " longitud) SELECT vp.id_version, vp.orden, p.n, vp.desplazamiento, vp.longitud"
                                " FROM version_piezas vp JOIN versiones v ON v.id_version = vp.id_version"
                                " JOIN piezas_numeradas p ON p.id_cuenta = v.id_cuenta AND p.id_pieza = vp.id_pieza"),
                 Tabla(2, QStringLiteral("paquetes_numerados")),
                 QStringLiteral("INSERT INTO paquetes_numerados (id_cuenta, nombre, entradas)"
                                " SELECT id_cuenta, %1, entradas FROM paquetes")
                     .arg(ValoresCompactos::SqlHex(QStringLiteral("nombre"))),
                 QStringLiteral("DROP TABLE version_piezas"),
                 QStringLiteral("DROP TABLE piezas"),
                 QStringLiteral("DROP TABLE paquetes"),
                 QStringLiteral("ALTER TABLE piezas_numeradas RENAME TO piezas"),
                 QStringLiteral("ALTER TABLE version_piezas_numeradas RENAME TO version_piezas"),
                 QStringLiteral("ALTER TABLE paquetes_numerados RENAME TO paquetes"),
             })
            m_bd->Ejecutar(sentencia);
    }
    m_bd->Ejecutar(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS piezas_id ON piezas (id_cuenta, id_pieza)"));
    // The clean-up at the end of every copy looks at the pieces that arrived
    // since the one before; without this it read every piece of the account
    // for them (0.13 s of each copy of an account of 100,000 files).
    m_bd->Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS piezas_subida ON piezas (id_cuenta, subida)"));
    m_bd->Ejecutar(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS piezas_paquete ON piezas (id_cuenta, paquete) WHERE paquete IS NOT NULL"));
    m_bd->Ejecutar(QStringLiteral("CREATE INDEX IF NOT EXISTS version_piezas_pieza ON version_piezas (pieza)"));
}

void Repositorio::AnadirPaquetes()
{
    // Repositories made before small pieces were stored in packs: every piece
    // they hold is a file of its own, which a NULL pack says.
    if (!TieneColumna(*m_bd, "piezas", "paquete")) {
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE piezas ADD COLUMN paquete TEXT"));
        m_bd->Ejecutar(QStringLiteral("ALTER TABLE piezas ADD COLUMN posicion INTEGER"));
    }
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

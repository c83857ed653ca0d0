#pragma once

#include "dao/ErrorDao.h"
#include "dao/Recordset.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

struct sqlite3;

namespace dao {

class CacheSentencias;

// Field types by their DAO numbers, as table definitions report them.
enum class TipoCampo { Booleano = 1, Byte = 2, Entero = 3, Largo = 4, Doble = 7, Fecha = 8, Texto = 10, Memo = 12 };

struct DefinicionCampo
{
    QString nombre;
    TipoCampo tipo;
};

// One open database file (bqz.mdb, SQLite format). Statements take bound
// parameters only ("?" placeholders); the Jet forms used by the programs
// ("delete * from", "+" between texts written as "||" by the caller) are
// the caller's to translate except "delete * from", accepted as it is.
class Database
{
public:
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // How commits reach the disk. Rollback is the only safe one for a file
    // that may sit on a network share; Wal (with its log synced at
    // checkpoints only) is for a database its own service keeps on a local
    // disk, where a commit must not cost several disk flushes.
    enum class Diario { Rollback, Wal };

    // Opens shared read-write (or read-only); raises ErrorDao for a missing or
    // damaged file.
    static std::shared_ptr<Database> Abrir(
        const QString &ruta, bool soloLectura = false, Diario diario = Diario::Rollback);
    // Creates a database file with the five tables of the template (empty).
    static void CrearPlantilla(const QString &ruta);
    // Compacts the file in place; raises ErrorDao when it cannot.
    static void Compactar(const QString &ruta);

    // A recordset from a SELECT statement, or from a table name (all rows in
    // table order).
    std::unique_ptr<Recordset> AbrirRecordset(const QString &sqlOTabla, const QVariantList &parametros = {});
    // Runs one statement; answers the number of rows changed.
    qint64 Ejecutar(const QString &sql, const QVariantList &parametros = {});
    qint64 UltimoId() const;
    // True while a transaction is open (SQLite ends one by itself after some
    // failures, a full disk among them).
    bool EnTransaccion() const;

    QStringList Tablas() const;
    // Raises ErrorDao when the table does not exist.
    QList<DefinicionCampo> Campos(const QString &tabla) const;
    void AgregarCampo(const QString &tabla, const QString &campo, TipoCampo tipo);

    QString Ruta() const { return m_ruta; }
    // How long each statement of this connection waits for another
    // connection's lock before it fails with ErrorDao::Bloqueada (10 s
    // from the open); 0 gives up at once.
    void setEsperaBloqueo(int milisegundos);
    // Whether this connection writes through a log apart from the file
    // (Wal): a commit made under `PRAGMA synchronous = NORMAL` is then in the
    // log, whole, though maybe not on the disk until the log's file
    // (RutaDiario) is flushed.
    bool DiarioAparte() const { return m_diarioAparte; }
    QString RutaDiario() const { return m_ruta + QStringLiteral("-wal"); }

private:
    Database(sqlite3 *db, QString ruta, bool diarioAparte);
    sqlite3 *m_db;
    QString m_ruta;
    bool m_diarioAparte;
    // The statements of AbrirRecordset and Ejecutar, kept prepared.
    std::unique_ptr<CacheSentencias> m_sentencias;
};

} // namespace dao

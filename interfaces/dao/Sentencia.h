#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

struct sqlite3;
struct sqlite3_stmt;

namespace dao {

class CacheSentencias;

// One prepared SQLite statement, finalized with the object.
//
// Values bind as: an invalid QVariant (or nullptr) -> NULL; bool -> 0/1;
// integral types -> INTEGER; double/float -> REAL; QString -> TEXT (a null
// QString is the empty text, never NULL), and so does a TextoUtf8;
// QByteArray -> BLOB; QDateTime ->
// TEXT "yyyy-MM-dd HH:mm:ss" and QDate -> TEXT "yyyy-MM-dd" (NULL when
// invalid). Anything else is refused. Columns read back as: INTEGER ->
// qlonglong, REAL -> double, TEXT -> QString, BLOB -> QByteArray, NULL -> a
// null QVariant.
class Sentencia
{
public:
    // Prepares exactly one statement; raises ErrorDao for a faulty statement,
    // an empty text or any statement after the first.
    Sentencia(sqlite3 *db, const QString &sql, const QString &ruta);
    // The same, taking a kept statement of that text from `cache` when there
    // is one, and giving it back there at the end instead of finalizing it.
    Sentencia(sqlite3 *db, const QString &sql, const QString &ruta, CacheSentencias *cache);
    ~Sentencia();
    Sentencia(const Sentencia &) = delete;
    Sentencia &operator=(const Sentencia &) = delete;

    // Raises ErrorDao unless there is one value per "?" of the statement.
    void Vincular(const QVariantList &parametros);
    // True with a row to read, false when done; raises ErrorDao on failure.
    bool Paso();
    // Steps to the end, rows ignored.
    void Completar();
    bool SoloLectura() const;

    int Columnas() const;
    QString NombreColumna(int i) const;
    QVariant Valor(int i) const;

private:
    void Preparar(const QString &sql);
    void Vincular(int i, const QVariant &v);
    [[noreturn]] void Fallo(int rc) const;

    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_ruta;
    CacheSentencias *m_cache = nullptr;
    QString m_sql; // the cache's key
};

} // namespace dao

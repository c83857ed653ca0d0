/*
 * Compiles SQL text into one SQLite statement, gives it its values, steps it and turns the columns
 * of the current row into QVariants. The constructor takes a kept statement from the cache or
 * prepares a new one; the caller then binds with Vincular, calls Paso until it returns false and
 * reads with Valor between steps. SQLite results that mean failure go through Fallo, which throws.
 * The destructor ends the statement, handing it to the cache when there is one.
 */
#include "dao/Sentencia.h"

#include "dao/CacheSentencias.h"
#include "dao/ErrorDao.h"
#include "dao/ErroresSqlite.h"
#include "dao/TextoUtf8.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

#include <limits>

namespace dao {

Sentencia::Sentencia(sqlite3 *db, const QString &sql, const QString &ruta)
    : m_db(db)
    , m_ruta(ruta)
{
    Preparar(sql);
}

Sentencia::Sentencia(sqlite3 *db, const QString &sql, const QString &ruta, CacheSentencias *cache)
    : m_db(db)
    , m_ruta(ruta)
{
    if (cache)
        m_stmt = cache->Tomar(sql);
    if (!m_stmt)
        Preparar(sql);
    // Only once it is prepared: a statement refused is never kept.
    m_cache = cache;
    m_sql = sql;
}

void Sentencia::Preparar(const QString &sql)
{
    // resto and siguiente point into this buffer, so it has to live until the loop below ends.
    const QByteArray texto = sql.toUtf8();
    const char *const fin = texto.constData() + texto.size();
    const char *resto = nullptr;
    int rc = sqlite3_prepare_v2(m_db, texto.constData(), static_cast<int>(texto.size()), &m_stmt, &resto);
    if (rc != SQLITE_OK)
        Fallo(rc);
    // SQLite reports success with no statement for a text of blanks or comments alone.
    if (!m_stmt)
        throw ErrorDao(ErrorDao::ErrorSintaxis, QStringLiteral("La instrucción SQL está vacía"));

    // What follows the statement may only be blanks, ";" and comments: a
    // second statement is refused, never run.
    while (resto && resto < fin) {
        // Compiling the rest is the test: in "delete from log;  -- vaciado" what follows the ";"
        // gives OK and a null statement, while "; drop table tareas" gives a statement and "; no
        // es sql" an error, and both of these are refused.
        sqlite3_stmt *otra = nullptr;
        const char *siguiente = nullptr;
        rc = sqlite3_prepare_v2(m_db, resto, static_cast<int>(fin - resto), &otra, &siguiente);
        const bool hayOtra = rc != SQLITE_OK || otra != nullptr;
        sqlite3_finalize(otra);
        if (hayOtra) {
            // The constructor is about to throw, so the destructor will not run and the first
            // statement must be finalized here.
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            throw ErrorDao(ErrorDao::TextoTrasInstruccion,
                QStringLiteral("Se encontraron caracteres después del final de la instrucción SQL"));
        }
        // Without progress the loop would repeat for ever.
        if (siguiente <= resto)
            break;
        resto = siguiente;
    }
}

Sentencia::~Sentencia()
{
    // The cache is held by a plain pointer and must outlive this object.
    if (m_cache)
        m_cache->Devolver(m_sql, m_stmt);
    else
        sqlite3_finalize(m_stmt);
}

void Sentencia::Fallo(int rc) const
{
    throw ErroresSqlite::Traducir(m_db, rc, m_ruta);
}

void Sentencia::Vincular(const QVariantList &parametros)
{
    const int esperados = sqlite3_bind_parameter_count(m_stmt);
    if (esperados != parametros.size()) {
        throw ErrorDao(ErrorDao::ParametrosIncorrectos,
            QStringLiteral("La instrucción espera %1 parámetros y se dieron %2").arg(esperados).arg(parametros.size()));
    }
    // SQLite numbers parameters from 1, the list from 0.
    for (int i = 0; i < parametros.size(); ++i)
        Vincular(i + 1, parametros.at(i));
}

void Sentencia::Vincular(int i, const QVariant &v)
{
    int rc = SQLITE_OK;
    const auto texto = [&](const QString &s) {
        // u dies when the lambda returns, so SQLITE_TRANSIENT makes SQLite copy the bytes. Its
        // constData is no null pointer even for a null QString, which is why that binds as empty
        // text and not as NULL.
        const QByteArray u = s.toUtf8();
        return sqlite3_bind_text64(
            m_stmt, i, u.constData(), static_cast<sqlite3_uint64>(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    };
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        rc = sqlite3_bind_null(m_stmt, i);
        break;
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(m_stmt, i, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong());
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = v.toULongLong();
        // Values up to 9223372036854775807 fit SQLite's signed 64 bits; one more would turn
        // negative in the cast below.
        if (n > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            throw ErrorDao(ErrorDao::TipoNoAdmitido, QStringLiteral("El parámetro %1 no cabe en un entero").arg(i));
        rc = sqlite3_bind_int64(m_stmt, i, static_cast<sqlite3_int64>(n));
        break;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(m_stmt, i, v.toDouble());
        break;
    case QMetaType::QString:
        rc = texto(v.toString());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        rc = sqlite3_bind_blob64(m_stmt, i, b.constData(), static_cast<sqlite3_uint64>(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime d = v.toDateTime();
        rc = d.isValid() ? texto(d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))) : sqlite3_bind_null(m_stmt, i);
        break;
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        rc = d.isValid() ? texto(d.toString(QStringLiteral("yyyy-MM-dd"))) : sqlite3_bind_null(m_stmt, i);
        break;
    }
    default:
        // The id of this type is given at run time and cannot be a case label, hence the
        // comparison here.
        if (v.metaType() == QMetaType::fromType<TextoUtf8>()) {
            const QByteArray &u = static_cast<const TextoUtf8 *>(v.constData())->bytes;
            rc = sqlite3_bind_text64(
                m_stmt, i, u.constData(), static_cast<sqlite3_uint64>(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        throw ErrorDao(ErrorDao::TipoNoAdmitido,
            QStringLiteral("El parámetro %1 es de un tipo no admitido (%2)")
                .arg(i)
                .arg(QString::fromLatin1(v.typeName())));
    }
    if (rc != SQLITE_OK)
        Fallo(rc);
}

bool Sentencia::Paso()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Fallo does not return, so no value is needed after it.
    Fallo(rc);
}

void Sentencia::Completar()
{
    while (Paso()) { }
}

bool Sentencia::SoloLectura() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

int Sentencia::Columnas() const
{
    return sqlite3_column_count(m_stmt);
}

QString Sentencia::NombreColumna(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QVariant Sentencia::Valor(int i) const
{
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qlonglong>(sqlite3_column_int64(m_stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, i));
    case SQLITE_TEXT: {
        // The pointer is fetched before the length, so that the length is that of the UTF-8 text;
        // passing it keeps text with embedded zeros whole.
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, i)));
    }
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        const int n = sqlite3_column_bytes(m_stmt, i);
        // SQLite gives a null pointer for an empty blob. QByteArray("") is empty but not null,
        // which keeps it apart from a NULL column.
        return QVariant(n > 0 ? QByteArray(p, n) : QByteArray(""));
    }
    default:
        return QVariant();
    }
}

} // namespace dao

/*
 * Translates field types to SQLite column declarations and back. Declarado is a plain switch;
 * DesdeDeclarado normalizes the text, looks for an exact name and falls back on substrings for the
 * rest. The names that Declarado gives are also in the table of DesdeDeclarado with the same type,
 * so a type survives the round trip; a name changed on one side has to be known to the other.
 */
#include "dao/TiposCampo.h"

#include "dao/ErrorDao.h"

#include <QRegularExpression>

namespace dao {

QString TiposCampo::Declarado(TipoCampo tipo)
{
    switch (tipo) {
    case TipoCampo::Booleano:
        return QStringLiteral("BOOLEAN");
    case TipoCampo::Byte:
        return QStringLiteral("TINYINT");
    case TipoCampo::Entero:
        return QStringLiteral("SMALLINT");
    case TipoCampo::Largo:
        return QStringLiteral("INTEGER");
    case TipoCampo::Doble:
        return QStringLiteral("DOUBLE");
    case TipoCampo::Fecha:
        return QStringLiteral("DATETIME");
    case TipoCampo::Texto:
        return QStringLiteral("TEXT");
    case TipoCampo::Memo:
        return QStringLiteral("LONGTEXT");
    }
    // Reached by a number cast to TipoCampo that matches no case; without a default label the
    // compiler can warn about an enumerator left out.
    throw ErrorDao(ErrorDao::TipoCampoNoValido,
        QStringLiteral("Tipo de datos de campo no válido (%1)").arg(static_cast<int>(tipo)));
}

TipoCampo TiposCampo::DesdeDeclarado(const QString &declarado)
{
    // "varchar(50)" becomes "VARCHAR" and "decimal (10, 2)" becomes "DECIMAL": the cut leaves a
    // blank that simplified() then trims.
    thread_local const QRegularExpression tamano(QStringLiteral("\\(.*$"));
    const QString t = QString(declarado).remove(tamano).simplified().toUpper();

    static const struct
    {
        const char *nombre;
        TipoCampo tipo;
    } conocidos[] = {
        {"BOOLEAN", TipoCampo::Booleano},
        {"BOOL", TipoCampo::Booleano},
        {"BIT", TipoCampo::Booleano},
        {"YESNO", TipoCampo::Booleano},
        {"LOGICAL", TipoCampo::Booleano},
        {"TINYINT", TipoCampo::Byte},
        {"BYTE", TipoCampo::Byte},
        {"UNSIGNED TINYINT", TipoCampo::Byte},
        {"INT1", TipoCampo::Byte},
        {"SMALLINT", TipoCampo::Entero},
        {"SHORT", TipoCampo::Entero},
        {"INT2", TipoCampo::Entero},
        {"INTEGER", TipoCampo::Largo},
        {"INT", TipoCampo::Largo},
        {"LONG", TipoCampo::Largo},
        {"BIGINT", TipoCampo::Largo},
        {"MEDIUMINT", TipoCampo::Largo},
        {"INT4", TipoCampo::Largo},
        {"INT8", TipoCampo::Largo},
        {"COUNTER", TipoCampo::Largo},
        {"DOUBLE", TipoCampo::Doble},
        {"DOUBLE PRECISION", TipoCampo::Doble},
        {"REAL", TipoCampo::Doble},
        {"FLOAT", TipoCampo::Doble},
        {"NUMERIC", TipoCampo::Doble},
        {"DECIMAL", TipoCampo::Doble},
        {"DATETIME", TipoCampo::Fecha},
        {"DATE", TipoCampo::Fecha},
        {"TIME", TipoCampo::Fecha},
        {"TIMESTAMP", TipoCampo::Fecha},
        {"TEXT", TipoCampo::Texto},
        {"VARCHAR", TipoCampo::Texto},
        {"CHAR", TipoCampo::Texto},
        {"NVARCHAR", TipoCampo::Texto},
        {"NCHAR", TipoCampo::Texto},
        {"VARYING CHARACTER", TipoCampo::Texto},
        {"CHARACTER", TipoCampo::Texto},
        {"STRING", TipoCampo::Texto},
        {"LONGTEXT", TipoCampo::Memo},
        {"MEMO", TipoCampo::Memo},
        {"CLOB", TipoCampo::Memo},
        {"MEDIUMTEXT", TipoCampo::Memo},
    };
    // Exact names go first because the substrings below would misplace some: "TINYINT" contains
    // "INT" and would be Largo, "LONGTEXT" contains "TEXT" and would be Texto.
    for (const auto &c : conocidos) {
        if (t == QLatin1String(c.nombre))
            return c.tipo;
    }

    // SQLite's own affinity rules, in its order.
    if (t.contains(QLatin1String("INT")))
        return TipoCampo::Largo;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return TipoCampo::Texto;
    // A column declared without a type arrives here as an empty text.
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return TipoCampo::Memo;
    // Takes REAL and NUMERIC affinity alike, so neither needs a test of its own.
    return TipoCampo::Doble;
}

} // namespace dao

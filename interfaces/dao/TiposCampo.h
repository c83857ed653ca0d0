#pragma once

#include "dao/Database.h"

#include <QString>

namespace dao {

// Field types between their DAO numbers and SQLite's declared column types.
//
// A field appended with a DAO type gets this declared type (and so this
// SQLite affinity):
//
//   DAO type       number  declared type  affinity
//   Booleano         1     BOOLEAN        NUMERIC (stored 0/1)
//   Byte             2     TINYINT        INTEGER
//   Entero           3     SMALLINT       INTEGER
//   Largo            4     INTEGER        INTEGER
//   Doble            7     DOUBLE         REAL
//   Fecha            8     DATETIME       NUMERIC (dates are stored as text
//                                          "yyyy-MM-dd HH:mm:ss", which is no
//                                          number, so it stays text)
//   Texto           10     TEXT           TEXT
//   Memo            12     LONGTEXT       TEXT
//
// A table definition reports the DAO type of a declared type (upper-cased,
// blanks collapsed, a size in parentheses ignored) as follows:
//
//   BOOLEAN, BOOL, BIT, YESNO, LOGICAL                         -> Booleano
//   TINYINT, BYTE, UNSIGNED TINYINT, INT1                      -> Byte
//   SMALLINT, SHORT, INT2                                      -> Entero
//   INTEGER, INT, LONG, BIGINT, MEDIUMINT, INT4, INT8, COUNTER -> Largo
//   DOUBLE, DOUBLE PRECISION, REAL, FLOAT, NUMERIC, DECIMAL    -> Doble
//   DATETIME, DATE, TIME, TIMESTAMP                            -> Fecha
//   TEXT, VARCHAR, CHAR, NVARCHAR, NCHAR, VARYING CHARACTER,
//   CHARACTER, STRING                                          -> Texto
//   LONGTEXT, MEMO, CLOB, MEDIUMTEXT                           -> Memo
//
// Any other declared type goes by SQLite's affinity rules: one containing
// "INT" is Largo; "CHAR", "CLOB" or "TEXT" is Texto; "REAL", "FLOA" or "DOUB"
// is Doble; none at all or "BLOB" (untyped content) is Memo; the rest
// (NUMERIC affinity) is Doble.
class TiposCampo
{
public:
    // Raises ErrorDao (TipoCampoNoValido) for a number outside the table above.
    static QString Declarado(TipoCampo tipo);
    static TipoCampo DesdeDeclarado(const QString &declarado);
};

} // namespace dao

#pragma once

#include <QString>

namespace dao {

// The tables of bqz.mdb, as the template holds them (empty).
class EsquemaBqz
{
public:
    // The SQL text that creates every table and index of the template.
    static QString Sql();
};

} // namespace dao

#pragma once

#include <QString>

namespace nuvex {

// One key to write into an INI file.
struct EscrituraIni
{
    QString seccion;
    QString clave;
    QString valor;
};

} // namespace nuvex

#pragma once

#include <QString>

namespace archpick {

// Whole numbers as the Spanish rules write them where the views group digits:
// "." between groups of three, "-" before a negative number. The system
// locale is never asked: the views show the same text on every machine.
class FormatoNumeros
{
public:
    static QString Agrupado(qint64 valor);
};

} // namespace archpick

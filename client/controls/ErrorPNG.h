#pragma once

#include <QString>

namespace controles {

// A failure that ends a picture load besides the four error numbers of the loader: a number in the run-time error
// numbering (5 invalid argument, 6 overflow, 7 out of memory, 9 out of range, 75 file access, 91 no target) and a
// description. Number 0 means none.
struct ErrorPNG
{
    int Numero = 0;
    QString Descripcion;

    bool Hay() const { return Numero != 0; }
};

} // namespace controles

#pragma once

#include "selector/EstadoMarca.h"

#include <QtGlobal>

namespace archpick::mTVEstado {

// The state a click on a tree item's box leaves: checked becomes unchecked,
// unchecked or partly checked becomes checked, no box stays no box. Values
// outside the four states are treated as no box.
int TVSiguienteEstado(int estado);

// A state value as the bits of an item's state word (bits 12 and up) and
// back; the bits below 12 belong to other flags and are ignored.
constexpr quint32 MascaraEstado = 0xFFFFF000u;
constexpr quint32 EstadoAMascara(int estado)
{
    return static_cast<quint32>(estado) << 12;
}
constexpr int MascaraAEstado(quint32 palabra)
{
    return static_cast<int>((palabra & MascaraEstado) >> 12);
}

} // namespace archpick::mTVEstado

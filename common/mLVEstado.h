#pragma once

// Helpers of the list views.

class QAbstractItemView;

namespace mLVEstado {

// Makes a click anywhere in a row select the whole row, and shows the
// selection across all the columns. A view that already selects rows is left
// as it is.
void LVSeleccionFilaCompleta(QAbstractItemView *lista);

} // namespace mLVEstado

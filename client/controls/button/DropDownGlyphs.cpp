/*
 * Draws small symbols from rows of text, setting one canvas pixel for each '#'. The other pixels
 * of the cell are left as they are, so the background already painted shows through.
 */
#include "DropDownGlyphs.h"

#include <array>
#include <cstddef>

namespace controles {

namespace {

using Celda = std::array<const char *, DropDownGlyphs::CellSize>;

// '#' marks a pixel of the glyph.
constexpr Celda Minimizar = {"", "", "", "", "", "", "", "", "", "  ######", "  ######"};
constexpr Celda Maximizar = {"", " #########", " #########", " #       #", " #       #", " #       #", " #       #",
    " #       #", " #       #", " #########"};
constexpr Celda Restaurar = {"", "    ######", "    ######", "    #    #", " ######   #", " ######   #", " #    ####",
    " #    #", " #    #", " ######"};
constexpr Celda Izquierda = {"", "", "", "      #", "     ##", "    ###", "   ####", "    ###", "     ##", "      #"};
constexpr Celda Derecha = {"", "", "", "   #", "   ##", "   ###", "   ####", "   ###", "   ##", "   #"};
constexpr Celda Arriba = {"", "", "", "", "", "     #", "    ###", "   #####", "  #######"};
constexpr Celda Abajo = {"", "", "", "", "", "  #######", "   #####", "    ###", "     #"};

// Returns a reference to a constant table that lives as long as the program, so nothing is copied
// or freed.
const Celda &CeldaDe(int digito)
{
    switch (digito) {
    case 0:
        return Minimizar;
    case 1:
        return Maximizar;
    case 2:
        return Restaurar;
    case 3:
        return Izquierda;
    case 4:
        return Derecha;
    case 5:
        return Arriba;
    default:
        return Abajo;
    }
}

} // namespace

void DropDownGlyphs::Draw(ButtonCanvas &lienzo, int digito, int x, int y, uint32_t color)
{
    const Celda &celda = CeldaDe(digito);
    for (int fila = 0; fila < CellSize; ++fila) {
        const char *linea = celda[static_cast<size_t>(fila)];
        // The tables list fewer than 14 rows, and the array fills the rest with null pointers.
        // Without this test the loop below would read through them.
        if (linea == nullptr)
            continue;
        // Rows end at their last mark, so the terminator sets the width. Row 3 of Izquierda has
        // its '#' after six spaces and sets the pixel (x + 6, y + 3).
        for (int col = 0; linea[col] != '\0'; ++col)
            if (linea[col] == '#')
                lienzo.SetPixel(x + col, y + fila, color);
    }
}

} // namespace controles

/*
 * Keeps the saved settings of the toolbar buttons in one table and applies them to a VxButton.
 * Configure names and places the button, then hands it the PropertyBag built by SavedKeys, which
 * takes its texts from the same table and its picture from ToolbarIcons. The index ties these
 * together, so a row moved in the table needs its picture moved to the same index in
 * ToolbarIcons::Image.
 */
#include "ToolbarButtons.h"

#include "ButtonFont.h"
#include "ToolbarIcons.h"
#include "VxButton.h"
#include "common/Twips.h"

#include <array>

namespace controles {

namespace {

struct Boton
{
    int izquierdaTwips;
    const char *titulo;
    const char *texto;
};

// By index: the left edge in twips, TooltipTitle and Tooltip.
const std::array<Boton, ToolbarButtons::Count> &Botones()
{
    // Rows follow the index, not the place on the strip: sorted by left edge the buttons read 1,
    // 2, 0, 6, 4, 5, 3. Index 0 spans 1680 to 2325 twips and so ends 75 before index 6 at 2400.
    static const std::array<Boton, ToolbarButtons::Count> botones = {{
        {1680, "Programación de la copia", "Definir las propiedades para la copia automatizada del catálogo actual"},
        {210, "Nuevo Catálogo", "Crear un nuevo catálogo de especificaciones de copia"},
        {930, "Guardar Cambios", "Guardar los cambios del catálogo de copia actual"},
        {5730, "Salir", "Cerrar esta aplicación"},
        {3360, "Configuración", "Realizar ajustes genéricos en la configuración de la aplicación"},
        {4110, "Ayuda", "Obtener indicaciones acerca del uso de Salvix"},
        {2400, "Eliminar Catálogo", "Eliminar el catálogo de copia actual"},
    }};
    return botones;
}

// Has to pass before a row is read: the cast to size_t would turn -1 into a huge subscript, and
// the array's operator[] need not check it.
bool Valido(int indice)
{
    return indice >= 0 && indice < ToolbarButtons::Count;
}

} // namespace

QString ToolbarButtons::TooltipTitle(int indice)
{
    return Valido(indice) ? QString::fromUtf8(Botones()[static_cast<size_t>(indice)].titulo) : QString();
}

QString ToolbarButtons::Tooltip(int indice)
{
    return Valido(indice) ? QString::fromUtf8(Botones()[static_cast<size_t>(indice)].texto) : QString();
}

int ToolbarButtons::LeftTwips(int indice)
{
    return Valido(indice) ? Botones()[static_cast<size_t>(indice)].izquierdaTwips : 0;
}

QRect ToolbarButtons::Geometry(int indice)
{
    if (!Valido(indice))
        return {};
    return Twips::APixeles(Botones()[static_cast<size_t>(indice)].izquierdaTwips, 30, 645, 615);
}

PropertyBag ToolbarButtons::SavedKeys(int indice)
{
    PropertyBag b;
    if (!Valido(indice))
        return b;
    b.Set(QStringLiteral("ButtonStyle"), 6);
    b.Set(QStringLiteral("Font"), QVariant::fromValue(ButtonFont {QStringLiteral("Tahoma"), 8.25}));
    // The system button-face colour, kept as the system colour so the button follows the desktop's palette.
    b.Set(QStringLiteral("BackColor"), static_cast<int>(0x8000000F));
    b.Set(QStringLiteral("Caption"), QString());
    b.Set(QStringLiteral("HandPointer"), true);
    b.Set(QStringLiteral("PictureNormal"), QVariant::fromValue(ToolbarIcons::Picture(indice)));
    // Only index 1 has this key; for the others it stays out of the bag, which is not the same as
    // storing a value.
    if (indice == 1)
        b.Set(QStringLiteral("PictureAlign"), 4);
    b.Set(QStringLiteral("PictureEffectOnDown"), 0);
    b.Set(QStringLiteral("PictureShadow"), true);
    b.Set(QStringLiteral("CaptionEffects"), 0);
    b.Set(QStringLiteral("ToolTip"), Tooltip(indice));
    b.Set(QStringLiteral("TooltipTitle"), TooltipTitle(indice));
    b.Set(QStringLiteral("TooltipBackColor"), 0);
    b.Set(QStringLiteral("ColorScheme"), 3);
    return b;
}

bool ToolbarButtons::Configure(VxButton &boton, int indice)
{
    if (!Valido(indice))
        return false;
    boton.setObjectName(QStringLiteral("sscommand1_%1").arg(indice));
    boton.setProperty("Index", indice);
    boton.setGeometry(Geometry(indice));
    boton.ReadProperties(SavedKeys(indice));
    return true;
}

} // namespace controles

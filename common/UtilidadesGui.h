#pragma once

// The shared procedures that need widgets: folder picker, file-type icons,
// combo filling and the folder move that reports its own failure.

#include "common/Utilidades.h"

#include <QIcon>
#include <QList>
#include <QString>

class QAbstractItemView;
class QComboBox;
class QHeaderView;
class QWidget;

namespace Utilidades {

// Moves every entry of `origen` into `destino` (see MoverContenido) with the
// busy pointer shown. A failure is reported to the user ("Se produjo un error
// tratando de mover el contenido de la carpeta. " + number + " " +
// description) and answers False.
bool MoverContenidoCarpeta(const QString &origen, const QString &destino);

// The folder picker (plataforma::DialogosArchivo), owned by `propietario`,
// opening in the user's home: the chosen folder's path, or "" when the user
// cancels. `indicadores` is kept for the
// callers that pass it; every choice is a folder of the file system.
QString SeleccionarCarpeta(QWidget *propietario, const QString &titulo, quint32 indicadores = 0);

// The small icon and the type name of a file name, from its extension alone
// (the disk is not touched): the folder's icon and type when `atributos`
// holds AtributoCarpeta.
struct InfoArchivo
{
    QIcon icono;
    QString tipo;
};
inline constexpr quint32 AtributoCarpeta = 0x10;
inline constexpr quint32 AtributoNormal = 0x80;
InfoArchivo ObtenerInfoArchivo(const QString &nombre, quint32 atributos);
// Sets the icon of row `fila` (column 0) of a list to the icon of the file
// type of `nombre`. A row out of range is left alone.
void AsignarIconoFila(QAbstractItemView *lista, int fila, const QString &nombre);

// Clears the combo and adds "1 GB" ... `cantidad` + " GB"; selects the entry
// of `seleccionado`, else the first one; a count below 1 leaves it empty with
// nothing selected.
void CargarComboGB(QComboBox *combo, int seleccionado, int cantidad);

// Widens the columns of a list that are narrower than their captions, and
// the columns `porContenido` that are narrower than the texts they show (or
// than `muestra`, a usual value of that column, for a list still empty), so
// that nothing a user needs is cut in the font at hand. A column is never
// narrowed: the widths set before are the least.
void AnchoMinimoColumnas(QAbstractItemView *vista, QHeaderView *cabecera, const QList<int> &porContenido = {},
    const QString &muestra = QString());

// Loads Qt's own Spanish texts (the standard buttons of message boxes, the
// file and folder pickers, the text boxes' context menus) into the running
// application, whatever the machine's locale, so that every window of the
// program speaks one language. Called once, before the first window is made.
// False when the translation is not installed (the texts stay Qt's English).
bool CargarTraduccionQt();

} // namespace Utilidades

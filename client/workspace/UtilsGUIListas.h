#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QString>

class QComboBox;
class QTreeWidget;

// The workspace's list helpers: the contents of a catalogue's selection,
// the event-log columns, the log periods, the quota text of the status bar
// and the confirmation before a deletion from the stored copies. Those that the original ran on the main window
// read its one instance (frm_Principal::Instancia()) at the moment of use;
// without a main window they do nothing.
namespace UtilsGUI {

// Adds the six log periods to the combo (not cleared first) and selects
// "Registros de la última semana"; sets the main window's DTPicker3 to today
// minus 7 days and DTPicker4 to today (plataforma::Reloj).
void CargarComboPeriodos(QComboBox *combo);

// Fills the list with the catalogue's selection: mode 0 the live selection
// of the catalogue being edited, any other mode the files marked in a stored
// copy. The first call gives the list its mode's columns, which it keeps.
// A database file of an application's data folder is hidden only by its
// exact name (letter case ignored) among that application's own database
// files. A row that cannot be built (a data set of an application that is
// not registered, a key already listed, a file gone meanwhile) is left out
// and the listing goes on.
void MostrarContenidoCatalogo(const nuvex::CatalogoCopiaPtr &catalogo, QTreeWidget *lista, int modo);
// The keyed columns of a mode; none for a mode other than 0 and 1.
void ColumnasContenidoCatalogo(QTreeWidget *lista, int modo);
// Removes every column and adds the five event-log columns.
void ColumnasRegistros(QTreeWidget *lista);

// "    Cuota: " + used (or "-" when empty) + " / " + total.
QString TextoCuota(const QString &usada, const QString &total);
// The quota text of the settings into panel 2 of the main window's status bar.
void MostrarCuota(const SesionBqz &sesion);

// The chain before files are deleted from every stored copy: the question,
// the confirmation dialog frmDelete (over the main window's CatalogoDelete)
// and the service password (three attempts). True only when all three agreed.
bool ConfirmarEliminacion(const SesionBqz &sesion);

} // namespace UtilsGUI

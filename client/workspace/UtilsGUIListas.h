#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QTreeWidget;
class QWidget;

// The workspace's list helpers: the contents of a catalogue's selection,
// the event-log columns, the log periods, the quota text of the status bar
// and the confirmation before a deletion from the stored copies. What they
// touch of the main window (its date boxes, its status panel, its holder of
// integrated applications, the catalogue to delete from) is handed in; a
// control not given (nullptr) is left alone.
namespace UtilsGUI {

// Adds the six log periods to the combo (not cleared first) and selects
// "Registros de la última semana"; sets `desde` (the main window's DTPicker3)
// to today minus 7 days and `hasta` (DTPicker4) to today (plataforma::Reloj).
void CargarComboPeriodos(QComboBox *combo, QDateEdit *desde, QDateEdit *hasta);

// Fills the list with the catalogue's selection: mode 0 the live selection
// of the catalogue being edited, any other mode the files marked in a stored
// copy. The first call gives the list its mode's columns, which it keeps.
// A database file of an application's data folder is hidden only by its
// exact name (letter case ignored) among that application's own database
// files. A row that cannot be built (a data set of an application that is
// not registered, a key already listed, a file gone meanwhile) is left out
// and the listing goes on. `aplicaciones`: the session's holder of
// integrated applications (the main window's AplicasInt), or nullptr.
void MostrarContenidoCatalogo(const nuvex::CatalogoCopiaPtr &catalogo, QTreeWidget *lista, int modo,
    const nuvex::AplicacionesIntegradas *aplicaciones);
// The keyed columns of a mode; none for a mode other than 0 and 1.
void ColumnasContenidoCatalogo(QTreeWidget *lista, int modo);
// Removes every column and adds the five event-log columns.
void ColumnasRegistros(QTreeWidget *lista);

// "    Cuota: " + used (or "-" when empty) + " / " + total.
QString TextoCuota(const QString &usada, const QString &total);
// The quota text of the settings into `panel` (panel 2 of the main window's
// status bar).
void MostrarCuota(const SesionBqz &sesion, QLabel *panel);

// The chain before files are deleted from every stored copy: the question,
// the confirmation dialog frmDelete over `propietario` (listing the marked
// files of `catalogo`, the main window's CatalogoDelete) and the service
// password (three attempts). True only when all three agreed.
bool ConfirmarEliminacion(const SesionBqz &sesion, QWidget *propietario, const nuvex::CatalogoCopiaPtr &catalogo,
    const nuvex::AplicacionesIntegradas *aplicaciones);

} // namespace UtilsGUI

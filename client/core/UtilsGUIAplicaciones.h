#pragma once

#include "client/core/SesionBqz.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QString>

class QTreeWidget;

// The integrated applications in the windows: their list rows, the test of
// a data folder, and the application catalogue the tracker makes.
namespace UtilsGUI {

// Appends a row for every application of table aplica_qz of `bd` (the
// data folder as stored) through AgregarFilaAplicacion; the list is not
// cleared. Nothing is caught.
void CargarListaAplicaciones(QTreeWidget *lista, dao::Database &bd);

// Adds the application's row, keyed by its data folder, unless a row of
// that key exists: text the display name, sub-item 1 the server of a network
// data folder or else the application's computer, sub-item 2 the data
// folder. A list with fewer than 2 columns gets the columns first.
void AgregarFilaAplicacion(QTreeWidget *lista, const nuvex::AplicacionIntegrada &aplicacion);

// Appends the columns "Nombre" (125 px), "Equipo" (125 px) and "Ubicación"
// (260 px), keyed "Nombre", "Equipo", "Ubicacion".
void ColumnasAplicaciones(QTreeWidget *lista);

// True when `ruta` is the data folder of an application of `aplicasInt`,
// both compared exactly (letter case counts) and without one trailing "/".
// False when none is, or when the holder cannot be read.
bool EsRutaAplicaInt(const QString &ruta, const nuvex::AplicacionesIntegradas *aplicasInt);

// The catalogue name proposed for an application: its display name, + " en "
// + the server of a network data folder, else + " en " + its computer unless
// that is blank.
QString NombrePropuestoCatalogo(const nuvex::AplicacionIntegrada &aplicacion);

// The application catalogue of `aplicacion`, after it was added to
// `aplicasInt` (the main window's holder, where it stays whatever follows):
// named as the service grants (request CNL over the proposed name), with
// the description, the whole application under its template's name and one
// management-data folder per resource of the template (the RutaPlantillas
// of the settings of `sesion`, whose client asks and becomes the catalogue's). No object after a failure, which is
// reported: a refused request, a granted name that could not be a catalogue's, a data folder the holder has already, no
// template for the application.
nuvex::CatalogoCopiaPtr CrearCatalogoAplicacion(const SesionBqz &sesion,
    const nuvex::AplicacionIntegradaPtr &aplicacion, const nuvex::AplicacionesIntegradasPtr &aplicasInt);

} // namespace UtilsGUI

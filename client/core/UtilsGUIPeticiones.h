#pragma once

#include "client/core/SesionBqz.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QDate>
#include <QString>

#include <memory>

class QComboBox;
class QTreeWidget;

// The server requests of the catalogue workspace and of the account's
// server-held settings. Each composes one request on the process's client
// (the objCom of `sesion`, as it is at the call), executes it once and decodes the answer's named fields
// into a widget or an object; a refused request is shown by
// MostrarErrorPeticion with the wrapper's own headline. The lists are
// QTreeWidgets used as report views (see VistaInforme for the roles of tags,
// keys and icons).
namespace UtilsGUI {

// The two headlines of a refused request.
inline QString TitularErrorEnComunicacion()
{
    return QStringLiteral("Ha ocurrido un error en la comunicación con el servidor");
}
inline QString TitularErrorDeComunicacion()
{
    return QStringLiteral("Ha ocurrido un error de comunicación con el servidor");
}

// CLC: clears the combo and fills it with the account's catalogue names, in
// the service's order (an empty name after a final LF too; a name that could
// not be a catalogue's is left out), then selects the item that equals
// `nombreBuscado` without its extension; none when there is no such item or
// the wanted name is "". A refusal is not reported: the combo ends empty.
void CargarComboCatalogos(const SesionBqz &sesion, QComboBox *combo, const QString &nombreBuscado);

// LC: appends one row per stored copy started from `desde` to `hasta`: text
// the catalogue, sub-items the moment, the number of files, the download
// size and the result; small icon "11" for a good copy, else "12"; tag the
// stored-copy id, ",", the log id. The list is not cleared. A record cut
// short or a result that is no byte ends the filling; rows already in stay.
void CargarListaCopias(const SesionBqz &sesion, const QDate &desde, const QDate &hasta, QTreeWidget *lista);

// OCB: the recorded files of a stored copy. A refused request is reported
// and answers no object with `*rechazada` set; a failure of its own (no
// request client) answers no object, unreported, with `*rechazada` clear.
nuvex::CatalogoCopiaPtr ObtenerCatalogoCopia(
    const SesionBqz &sesion, const QString &idBackup, bool *rechazada = nullptr);

// CCL: clears the list and fills it with the event log of the period and
// the levels asked for. The pending local records of `bd` go with the
// request (when their text holds one at all) and, once the service took
// them, exactly those records are deleted; a refused request keeps them.
void CargarListaRegistros(const SesionBqz &sesion, const QDate &desde, const QDate &hasta, QTreeWidget *lista,
    bool info, bool avisos, bool errores, const std::shared_ptr<dao::Database> &bd);

// CL: the log record `idLog`, loaded from the answer (whether or not its
// text loaded); no object after a refusal or a failure (each reported).
nuvex::RegistroPtr ObtenerDetalleLog(const SesionBqz &sesion, const QString &idLog);

// GT: sends the catalogue's schedule, or, with no task, tells the service
// that `nombreCatalogo` has no schedule any more. A refusal is reported; a
// missing client raises Utilidades::ErrorEjecucion.
void EnviarTarea(const SesionBqz &sesion, const nuvex::TareaProgramadaPtr &tarea, const QString &nombreCatalogo);

// GCSM: stores the notification settings of `config` and the authorised
// quota excess (GB as decimal text, "0" none). With no client in `sesion`
// yet, one is made from `config` and kept there as the process's client. True
// when the service stored the values; a refusal is reported and answers
// False. A port that is not a number or lies outside -32768..65535, or a
// host list that does not convert, raises Utilidades::ErrorEjecucion.
bool GuardarConfigServidor(SesionBqz &sesion, const nuvex::Configuracion &config, const QString &excesoCuota);

} // namespace UtilsGUI

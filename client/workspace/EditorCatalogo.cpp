/*
 * Keeps the catalogue being edited together with its schedule, and carries out opening, creating,
 * saving and deleting. Settings travel through an Ajustes value: MostrarAjustesCopia fills it from
 * the catalogue, the Comprobar functions judge its texts, and EscribirAjustes writes it back when
 * GuardarCatalogo has accepted it. m_sinGuardar says whether there is something to save, and
 * m_programacionCambiada whether the schedule must also be sent to the server. Apart from
 * CargaFallida and PreguntarGuardar, the operations on the current catalogue need one opened or
 * created before, since they use m_catalogo without testing it.
 */
#include "client/workspace/EditorCatalogo.h"

#include "client/core/MainMod.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/motor/CacheArchivos.h"

#include <QDir>
#include <QRegularExpression>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

using namespace Utilidades::Indicadores;

const QString CRLF = QStringLiteral("\r\n");

// A number as the controls may hold it: digits only, blanks round it
// ignored, and small enough for `maximo`. Anything else has no value.
std::optional<qint64> Numero(const QString &texto, qint64 maximo)
{
    const QString t = texto.trimmed();
    // Eighteen digits always fit in a qint64, so the conversion below cannot overflow. Leading
    // zeros count towards the limit.
    if (t.isEmpty() || t.size() > 18)
        return std::nullopt;
    // Compared with the plain digits because QChar::isDigit would also take those of other
    // scripts. A sign or a point is refused too: "-1" and "1.5" have no value here.
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const qint64 valor = t.toLongLong();
    if (valor > maximo)
        return std::nullopt;
    return valor;
}

// Text13's number: its leading decimal number ("." the point whatever the
// locale, an exponent allowed) rounded half to even, 0 when it has none;
// nothing when that does not fit the field.
std::optional<qint16> Porcentaje(const QString &texto)
{
    // Only the start of the text has to be a number: "12,5" gives 12, "1e2x" gives 100 and "abc"
    // falls back to 0.
    static const QRegularExpression inicio(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto coincidencia = inicio.match(texto);
    const double valor = coincidencia.hasMatch() ? coincidencia.captured(1).toDouble() : 0.0;
    // nearbyint rounds halves to even in the default rounding mode.
    const double redondeado = std::nearbyint(valor);
    // The range is tested before the cast, because converting a double that does not fit in a
    // qint16 is undefined. "40000" therefore gives nothing, not a wrapped number.
    if (!std::isfinite(redondeado) || redondeado < std::numeric_limits<qint16>::min()
        || redondeado > std::numeric_limits<qint16>::max())
        return std::nullopt;
    return static_cast<qint16>(redondeado);
}

void Aviso(const QString &texto)
{
    Utilidades::MostrarMensaje(texto, IconoAviso);
}

// CRLF CRLF "n: description" of the catalogue's last error, or "".
QString Motivo(const std::optional<nuvex::Error> &error)
{
    return error ? CRLF + CRLF + QString::number(error->Numero()) + QStringLiteral(": ") + error->Descripcion()
                 : QString();
}

} // namespace

EditorCatalogo::EditorCatalogo(SesionBqz &sesion, Entorno entorno)
    : m_sesion(sesion)
    , m_entorno(std::move(entorno))
{
}

// --- Settings ------------------------------------------------------------------

void EditorCatalogo::MostrarAjustesCopia(const nuvex::CatalogoCopia &c, Ajustes &a)
{
    // A method, algorithm or policy that matches none of the known values leaves that field of `a`
    // as the caller passed it. The stored word "incremental" is what the settings call
    // Diferencial. The description and the notify flag are not filled here although
    // EscribirAjustes writes both, so the caller has to supply them.
    if (c.MetodoCopia() == QLatin1String("completa"))
        a.metodo = Ajustes::Completo;
    else if (c.MetodoCopia() == QLatin1String("incremental"))
        a.metodo = Ajustes::Diferencial;
    a.porcentajeDiferencial = QString::number(c.PorcentajeDiferencial());
    if (c.Algoritmo() == QLatin1String("AES256"))
        a.cifrado = Ajustes::AES256;
    else if (c.Algoritmo() == QLatin1String("AES128"))
        a.cifrado = Ajustes::AES128;
    else if (c.Algoritmo() == QLatin1String("3DES"))
        a.cifrado = Ajustes::TripleDES;
    a.copiasDiferenciales = QString::number(c.CopiasDiferenciales());
    a.maximoCopias = QString::number(c.MaximoCopias());
    // These numbers are the stored form of the policy. EscribirAjustes maps them the other way
    // round, and the two must change together.
    switch (c.PoliticaRetencion()) {
    case 1:
        a.politica = Ajustes::Desactivada;
        break;
    case 2:
        a.politica = Ajustes::BorrarInmediato;
        break;
    case 3:
        a.politica = Ajustes::BorrarTras;
        break;
    default:
        break;
    }
    a.copiasRetencion = QString::number(c.CopiasRetencion());
    a.retencionBorrados = c.RetencionBorradosSistema();
    a.retencionQuitados = c.RetencionQuitadosGrupo();
}

// Writes what can be written and leaves the rest of the catalogue alone: a number that does not
// parse, or a choice that is none of the known ones, keeps the value already there. Ranges are not
// judged: a percentage of 200 fits the field and is written. The limits live in the Comprobar
// functions, which GuardarCatalogo calls first.
void EditorCatalogo::EscribirAjustes(const Ajustes &a, nuvex::CatalogoCopia &c)
{
    c.setDescripcion(a.descripcion);
    if (a.metodo == Ajustes::Completo)
        c.setMetodoCopia(QStringLiteral("completa"));
    else if (a.metodo == Ajustes::Diferencial)
        c.setMetodoCopia(QStringLiteral("incremental"));
    if (const auto v = Porcentaje(a.porcentajeDiferencial))
        c.setPorcentajeDiferencial(*v);
    if (const auto v = Numero(a.copiasDiferenciales, std::numeric_limits<qint32>::max()))
        c.setCopiasDiferenciales(static_cast<qint32>(*v));
    if (a.cifrado == Ajustes::AES256)
        c.setAlgoritmo(QStringLiteral("AES256"));
    else if (a.cifrado == Ajustes::AES128)
        c.setAlgoritmo(QStringLiteral("AES128"));
    else if (a.cifrado == Ajustes::TripleDES)
        c.setAlgoritmo(QStringLiteral("3DES"));
    if (a.politica == Ajustes::Desactivada)
        c.setPoliticaRetencion(1);
    else if (a.politica == Ajustes::BorrarTras)
        c.setPoliticaRetencion(3);
    else if (a.politica == Ajustes::BorrarInmediato)
        c.setPoliticaRetencion(2);
    // The hidden retention copies come from the catalogue itself; a value
    // the user never saw is not judged here.
    if (const auto v = Numero(a.copiasRetencion, std::numeric_limits<qint16>::max()))
        c.setCopiasRetencion(static_cast<qint16>(*v));
    if (const auto v = Numero(a.maximoCopias, std::numeric_limits<qint32>::max()))
        c.setMaximoCopias(static_cast<qint32>(*v));
    c.setRetencionBorradosSistema(a.retencionBorrados);
    c.setRetencionQuitadosGrupo(a.retencionQuitados);
    c.setNotificarAplicaciones(a.notificar);
}

// The limits apply to the rounded number, with halves going to the even side: "4.5" becomes 4 and
// is refused, "4.6" becomes 5 and passes, and "150.5" becomes 150 and passes. An empty text counts
// as 0 and is refused.
QString EditorCatalogo::ComprobarPorcentaje(const QString &texto)
{
    const auto v = Porcentaje(texto);
    if (v && *v >= 5 && *v <= 150)
        return {};
    return QStringLiteral("El valor no es correcto. Debe ser un número comprendido entre 5 y 150");
}

// Accepts whole numbers from 1 to 32767. A larger one gets the same message as 0 or a text that is
// not a number.
QString EditorCatalogo::ComprobarCopiasRetencion(const QString &texto)
{
    const auto v = Numero(texto, std::numeric_limits<qint16>::max());
    if (v && *v >= 1)
        return {};
    return QStringLiteral("El valor no es correcto. Debe ser un número mayor o igual que 1");
}

// Zero is accepted here, unlike in the retention copies; the upper end is 2147483647.
QString EditorCatalogo::ComprobarNumerico(const QString &texto)
{
    if (Numero(texto, std::numeric_limits<qint32>::max()))
        return {};
    return QStringLiteral("El valor no es correcto. Debe ser un valor numérico.");
}

// Gives nothing when the field is right. Otherwise the result names the field, so the caller can
// tell which box was refused, and carries the message with the flags to show it with, which differ
// from field to field.
std::optional<EditorCatalogo::Rechazo> EditorCatalogo::ComprobarCampo(Campo campo, const QString &texto)
{
    QString mensaje;
    quint32 indicadores = IconoAviso;
    switch (campo) {
    case Campo::Porcentaje:
        mensaje = ComprobarPorcentaje(texto);
        break;
    case Campo::CopiasRetencion:
        mensaje = ComprobarCopiasRetencion(texto);
        break;
    case Campo::CopiasDiferenciales:
    case Campo::MaximoCopias:
        mensaje = ComprobarNumerico(texto);
        indicadores = SiNo;
        break;
    }
    if (mensaje.isEmpty())
        return std::nullopt;
    return Rechazo {campo, mensaje, indicadores};
}

// Stops at the first field that fails, so the user gets one message at a time. The retention
// copies are not checked here; EscribirAjustes keeps the catalogue's own value when their text is
// no valid number.
std::optional<EditorCatalogo::Rechazo> EditorCatalogo::ComprobarAlGuardar(const Ajustes &a)
{
    // The differential boxes are disabled under any other method: a value
    // stored there is not the user's to mend before saving.
    if (a.metodo == Ajustes::Diferencial) {
        if (auto r = ComprobarCampo(Campo::Porcentaje, a.porcentajeDiferencial))
            return r;
        if (auto r = ComprobarCampo(Campo::CopiasDiferenciales, a.copiasDiferenciales))
            return r;
    }
    return ComprobarCampo(Campo::MaximoCopias, a.maximoCopias);
}

// A missing schedule and a disabled one are the two cases shown in red. `rojo` may be null when
// the caller only wants the text.
QString EditorCatalogo::ResumenProgramacion(const nuvex::TareaProgramada *tarea, bool *rojo)
{
    bool enRojo = true;
    QString texto;
    if (!tarea) {
        texto = QStringLiteral("* Este catálogo de copia no tiene asignado ningún tipo de programación. Haga clic "
                               "en \"Programar Copia\" para crearlo ahora.");
    } else if (!tarea->Activa()) {
        texto = QStringLiteral("Este catálogo de copia está programado pero actualmente la tarea está "
                               "deshabilitada. Haga clic en \"Propiedades\" para modificar éste y otros ajustes.");
    } else {
        enRojo = false;
        switch (tarea->Periodicidad()) {
        case 0: {
            // An hour that cannot be read as HH:mm is shown just as it is stored, since formatting
            // an invalid QTime would leave a gap in the sentence.
            const QTime hora = QTime::fromString(tarea->HoraInicio(), QStringLiteral("HH:mm"));
            texto = QStringLiteral("Copia programada para ejecutarse diariamente a las ")
                + (hora.isValid() ? hora.toString(QStringLiteral("HH:mm")) : tarea->HoraInicio())
                + QStringLiteral("h ");
            break;
        }
        case 1:
            texto = QStringLiteral("Copia programada para ejecutarse semanalmente. ");
            break;
        case 2:
            texto = QStringLiteral("Copia programada para ejecutarse mensualmente. ");
            break;
        case 3:
            texto = QStringLiteral("Copia programada para ejecutarse al iniciar el equipo. ");
            break;
        case 4:
            texto = QStringLiteral("Copia programada para ejecutarse al apagar el equipo. ");
            break;
        // An unknown period adds no sentence of its own: the text is then only the closing hint,
        // and not in red.
        default:
            break;
        }
        texto += QStringLiteral("Puede consultar / modificar las preferencias haciendo clic en \"Propiedades\"");
    }
    if (rojo)
        *rojo = enRojo;
    return texto;
}

QString EditorCatalogo::TextoSeleccion(qint32 carpetas, qint32 archivos, double tamano)
{
    return QStringLiteral("Selección: ") + Utilidades::FormatearTamano(tamano, 2, 2, true) + QStringLiteral(" en ")
        + QString::number(archivos) + QStringLiteral(" archivos (") + QString::number(carpetas)
        + QStringLiteral(" carpetas)");
}

// --- Operations -------------------------------------------------------------------

bool EditorCatalogo::CargaFallida() const
{
    // With no catalogue open there is no failed load either, so the answer is false.
    return m_catalogo && m_catalogo->CargaFallida();
}

namespace {

// Gives a catalogue what it needs from the session; both callers run it before they load or save.
// The integrated applications come by reference: the first catalogue creates the object and the
// later ones share it through m_entorno.
void Vincular(const SesionBqz &sesion, nuvex::CatalogoCopia &c, nuvex::AplicacionesIntegradasPtr &aplicasInt)
{
    c.setCliente(sesion.objCom);
    c.setInteractivo(true);
    if (!aplicasInt)
        aplicasInt = std::make_shared<nuvex::AplicacionesIntegradas>();
    c.setAplicasInt(aplicasInt);
    // The template manager must exist before its path is set below.
    if (!c.Plantillas())
        c.setPlantillas(std::make_shared<nuvex::GestorPlantillas>());
    if (const auto config = sesion.objConfig) {
        c.Plantillas()->setRutaPlantillas(config->RutaPlantillas());
        c.setRutaCatalogos(config->RutaCatalogos());
    }
}

} // namespace

// The result is true even when the file could not be read: the catalogue still becomes the current
// one, and CargaFallida then keeps GuardarCatalogo from overwriting the file. Changes pending in
// the catalogue open until now are dropped, so PreguntarGuardar has to be called before this.
bool EditorCatalogo::AbrirCatalogo(const QString &nombre)
{
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(nombre);
    Vincular(m_sesion, *catalogo, m_entorno.aplicasInt);
    if (!catalogo->Cargar()) {
        const QString motivo = Motivo(catalogo->UltimoError());
        Aviso(QStringLiteral("No se pudo leer el catálogo \"") + nombre
            + QStringLiteral("\". Se muestra sin su contenido y no se podrá guardar.") + motivo);
    }
    // Must be set before CargarProgramacion, which looks the schedule up by the name of the
    // current catalogue.
    m_catalogo = catalogo;
    CargarProgramacion();
    m_programacionCambiada = false;
    m_sinGuardar = false;
    // For a catalogue named "datos" this remembers "datos.bqc"; an empty name clears the entry
    // instead of storing a bare extension.
    if (const auto config = m_sesion.objConfig)
        config->setUltimoCatalogo(nombre.isEmpty() ? QString() : nombre + QStringLiteral(".bqc"));
    return true;
}

// Leaves m_programacion null both when no schedule is stored and when reading it fails; the second
// case also warns. With a null schedule GuardarCatalogo does not write one, so a schedule that
// could not be read is not overwritten by the next save.
void EditorCatalogo::CargarProgramacion()
{
    auto tarea = std::make_shared<nuvex::TareaProgramada>();
    tarea->setNombre(m_catalogo->Nombre());
    tarea->setBD(m_entorno.bd);
    bool hay = false;
    try {
        hay = tarea->Cargar();
    } catch (const nuvex::Error &e) {
        Aviso(QStringLiteral("No se pudo leer la programación del catálogo ") + QString::number(e.Numero())
            + QStringLiteral(": ") + e.Descripcion());
    }
    m_programacion = hay ? tarea : nullptr;
}

// True means the caller may go on: nothing was pending, the user did not want to save, or the save
// went well. A save that is refused counts like Cancel, so the changes are not lost by closing or
// switching after an error.
bool EditorCatalogo::PreguntarGuardar(const Ajustes &ajustes)
{
    if (!m_sinGuardar)
        return true;
    const int r = Utilidades::MostrarMensaje(
        QStringLiteral("¿Desea guardar los cambios del catálogo actual?"), SiNoCancelar | IconoInformacion);
    // The changes stay marked as pending; the flag is cleared when another catalogue is opened or
    // created.
    if (r == Utilidades::Respuestas::No)
        return true;
    if (r == Utilidades::Respuestas::Si)
        return GuardarCatalogo(ajustes);
    return false;
}

// Everything that can refuse the save comes before EscribirAjustes, so until then the catalogue in
// memory is untouched. When writing the file fails, it already holds the new settings and the
// pending mark stays as it was, which lets the user try again.
bool EditorCatalogo::GuardarCatalogo(const Ajustes &ajustes)
{
    // The checks of the visible boxes run again here: a save from the menu
    // or the toolbar never takes the focus out of a box.
    if (const auto rechazo = ComprobarAlGuardar(ajustes)) {
        Utilidades::MostrarMensaje(rechazo->mensaje, rechazo->indicadores);
        return false;
    }
    if (ajustes.descripcion.trimmed().isEmpty()
        && Utilidades::MostrarMensaje(
               QStringLiteral("No se ha introducido texto en el campo \"descripción\", ¿Es esto Correcto?"),
               SiNo | IconoAviso)
            != Utilidades::Respuestas::Si)
        return false;
    if (CargaFallida()) {
        Utilidades::MostrarMensaje(QStringLiteral("El catálogo no se pudo leer al abrirlo y no se puede guardar: "
                                                  "se perdería su contenido guardado."),
            IconoError);
        return false;
    }

    nuvex::CatalogoCopia &c = *m_catalogo;
    c.setInteractivo(true);
    EscribirAjustes(ajustes, c);
    // The path is built again from the name at each save, so the file follows the catalogue's
    // current name inside the catalogue folder.
    c.setRutaArchivo(QDir(m_entorno.carpetaCatalogos).filePath(c.Nombre() + QStringLiteral(".bqc")));
    if (!c.Guardar(QString(), false)) {
        const QString motivo = Motivo(c.UltimoError());
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo guardar el catálogo.") + motivo, IconoError);
        return false;
    }
    // The catalogue file is already written at this point, so a failure with the schedule only
    // warns and the save still counts as done.
    if (m_programacion) {
        m_programacion->setBD(m_entorno.bd);
        m_programacion->setNombre(c.Nombre());
        try {
            m_programacion->Guardar();
        } catch (const nuvex::Error &e) {
            Aviso(QStringLiteral("No se pudo guardar la programación del catálogo ") + QString::number(e.Numero())
                + QStringLiteral(": ") + e.Descripcion());
        }
    }
    // Sent only when the schedule was edited or deleted since the last save; a null schedule tells
    // that there is none.
    if (m_programacionCambiada)
        UtilsGUI::EnviarTarea(m_sesion, m_programacion, c.Nombre());
    m_programacionCambiada = false;
    m_sinGuardar = false;
    // The result is ignored on purpose: RegistrarEvento has already warned, and a missing record
    // does not undo the save.
    RegistrarEvento(QStringLiteral("006"));
    if (const auto config = m_sesion.objConfig)
        config->setUltimoCatalogo(c.Nombre() + QStringLiteral(".bqc"));
    return true;
}

// The caller provides the catalogue with its name. The values listed below are replaced by the
// defaults of the configuration, if there is one; without it they stay as they came.
bool EditorCatalogo::CrearCatalogo(const nuvex::CatalogoCopiaPtr &nuevo)
{
    Vincular(m_sesion, *nuevo, m_entorno.aplicasInt);
    if (const auto config = m_sesion.objConfig) {
        nuevo->setMetodoCopia(config->MetodoCopia());
        nuevo->setAlgoritmo(config->Algoritmo());
        nuevo->setPoliticaRetencion(config->PoliticaRetencion());
        nuevo->setRetencionBorradosSistema(config->RetencionBorradosSistema());
        nuevo->setRetencionQuitadosGrupo(config->RetencionQuitadosGrupo());
        nuevo->setCopiasRetencion(config->CopiasRetencion());
        nuevo->setPorcentajeDiferencial(config->PorcentajeDiferencial());
        nuevo->setMaximoCopias(config->MaximoCopias());
        nuevo->setCopiasDiferenciales(config->CopiasDiferenciales());
    }
    if (!nuevo->Guardar(QString(), true)) {
        const QString motivo = Motivo(nuevo->UltimoError());
        Aviso(QStringLiteral("No se pudo crear el catálogo \"") + nuevo->Nombre() + QStringLiteral("\".") + motivo);
        return false;
    }
    // Changed only after the new catalogue was saved, so a failed creation leaves the current one
    // open with its pending changes.
    m_catalogo = nuevo;
    m_programacionCambiada = false;
    // Looks for a schedule already stored under this name, which then becomes that of the new
    // catalogue.
    CargarProgramacion();
    m_sinGuardar = false;
    if (const auto config = m_sesion.objConfig)
        config->setUltimoCatalogo(nuevo->Nombre() + QStringLiteral(".bqc"));
    return true;
}

// The server goes first, and the local schedule and cache follow only when it has accepted. If it
// refuses, nothing local has been touched and the catalogue can go on being used.
EditorCatalogo::ResultadoEliminacion EditorCatalogo::EliminarCatalogo()
{
    if (Utilidades::MostrarMensaje(QStringLiteral("Si elimina el catálogo de copia no podrá ejecutar copias "
                                                  "programadas del mismo. ")
                + CRLF + CRLF + QStringLiteral("¿Desea continuar con esta operación?"),
            SiNo | IconoAviso)
        != Utilidades::Respuestas::Si)
        return ResultadoEliminacion::Cancelada;
    const QString nombre = m_catalogo->Nombre();
    try {
        const nuvex::ClientePeticionesPtr cliente = m_sesion.objCom;
        // Thrown so that a missing connection ends in the catch below, with the same message and
        // result as other errors.
        if (!cliente)
            throw nuvex::Error(0, QStringLiteral("No hay conexión con el servidor"));
        cliente->setComando(QStringLiteral("KC"));
        cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), nombre);
        if (!cliente->Ejecutar()) {
            // The client may have no error to give; the message then shows number 0 and no
            // description.
            const auto e = cliente->Errores()->UltimoError();
            Utilidades::MostrarMensaje(QStringLiteral("Error en la operación. El servidor respondió: ") + CRLF + CRLF
                    + QString::number(e ? e->Numero() : 0) + QStringLiteral(": ") + (e ? e->Descripcion() : QString()),
                IconoError);
            return ResultadoEliminacion::Rechazada;
        }
        if (m_programacion) {
            m_programacion->setBD(m_entorno.bd);
            m_programacion->setNombre(nombre);
            m_programacion->Eliminar();
            m_programacion.reset();
        }
        nuvex::CacheArchivos cache;
        if (const auto config = m_sesion.objConfig)
            cache.setRutaCache(config->RutaCache());
        cache.setBD(m_entorno.bd);
        cache.PurgarCatalogo(nombre);
    } catch (const nuvex::Error &e) {
        Utilidades::MostrarMensaje(QStringLiteral("Ocurrió un error tratando de eliminar el catálogo ")
                + QString::number(e.Numero()) + QStringLiteral(": ") + e.Descripcion(),
            IconoError);
        return ResultadoEliminacion::Rechazada;
    }
    RegistrarEvento(QStringLiteral("007"));
    // m_catalogo still holds the deleted catalogue, which RegistrarEvento needed for the name.
    // Clearing the marks keeps PreguntarGuardar from offering to save it before the caller opens
    // another one.
    m_sinGuardar = false;
    m_programacionCambiada = false;
    return ResultadoEliminacion::Eliminada;
}

// Takes the edited schedule in memory only; GuardarCatalogo stores it and sends it to the server.
// A null task changes nothing.
void EditorCatalogo::ProgramacionEditada(const nuvex::TareaProgramadaPtr &tarea)
{
    if (!tarea)
        return;
    m_programacion = tarea;
    m_programacionCambiada = true;
    m_sinGuardar = true;
}

// Takes effect at once, in the database and on the server, without waiting for a save. The
// question comes before the test for a schedule, so it is asked even when there is none. If the
// deletion fails the schedule stays in place and the result is false, with no message from here.
bool EditorCatalogo::BorrarTarea()
{
    if (Utilidades::MostrarMensaje(
            QStringLiteral("¿Realmente quieres eliminar la programación de esta copia?"), SiNo | IconoPregunta)
        != Utilidades::Respuestas::Si)
        return false;
    if (!m_programacion)
        return false;
    // Set again because a task taken in by ProgramacionEditada gets neither the database nor the
    // name there.
    m_programacion->setBD(m_entorno.bd);
    m_programacion->setNombre(m_catalogo->Nombre());
    try {
        if (!m_programacion->Eliminar())
            return false;
    } catch (const nuvex::Error &) {
        return false;
    }
    m_programacion.reset();
    // The next save therefore sends the empty schedule once more.
    m_programacionCambiada = true;
    UtilsGUI::EnviarTarea(m_sesion, nullptr, m_catalogo->Nombre());
    return true;
}

// The stored code is the event with a digit in front: "005" and "006" become "1005" and "1006",
// and "007" becomes "2007". Another event is stored as it comes, without a description.
bool EditorCatalogo::RegistrarEvento(const QString &evento)
{
    const QString nombre = m_catalogo->Nombre();
    try {
        nuvex::Registro registro;
        registro.setBD(m_entorno.bd);
        // Has to come before the branches, which put their digit in front of the code they read
        // back from the record.
        registro.setCodigo(evento);
        if (evento == QLatin1String("006")) {
            registro.setCodigo(QStringLiteral("1") + registro.Codigo());
            registro.setDescripcion(QStringLiteral("Edición de catálogo: ") + nombre);
        } else if (evento == QLatin1String("007")) {
            registro.setCodigo(QStringLiteral("2") + registro.Codigo());
            registro.setDescripcion(QStringLiteral("Eliminación de catálogo ") + nombre);
        } else if (evento == QLatin1String("005")) {
            registro.setCodigo(QStringLiteral("1") + registro.Codigo());
            registro.setDescripcion(QStringLiteral("Creación de catálogo ") + nombre);
        }
        registro.Guardar();
    } catch (const nuvex::Error &e) {
        // The operation itself went well; only its record is missing.
        Aviso(QStringLiteral("No se pudo guardar el registro de la operación ") + QString::number(e.Numero())
            + QStringLiteral(": ") + e.Descripcion());
        return false;
    }
    return true;
}

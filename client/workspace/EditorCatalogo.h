#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace dao {
class Database;
}

// The catalogue editor of the copy tab without its widgets: the catalogue
// being edited, its task, the unsaved flag and every operation that opens,
// saves, creates or deletes a catalogue. The copy tab's widgets hand it what
// their controls hold (Ajustes) and show what it answers; the main window
// reads Catalogo, Programacion and SinGuardar from it.
//
// Other windows that must save first ("Copiar ahora", the exit) call
//
//     bool guardado = editor.GuardarCatalogo(ajustesDeLaPestana);
//
// which answers true only when the catalogue and its task were stored; a
// save the user stopped, a refused field or a refused save answers false and
// leaves the unsaved flag set.
//
// Messages go through Utilidades::MostrarMensaje, requests through the
// process's client and the settings, both of the SesionBqz it is handed and
// each read when used.
class EditorCatalogo
{
public:
    // The copy tab's controls as values. A choice of 0 means that no button
    // of its group is selected.
    struct Ajustes
    {
        enum Metodo { SinMetodo = 0, Completo = 1, Diferencial = 2 }; // Option1, Option2
        enum Cifrado { SinCifrado = 0, AES128 = 3, AES256 = 4, TripleDES = 5 }; // Option3/4/5
        enum Politica { SinPolitica = 0, BorrarInmediato = 10, Desactivada = 11, BorrarTras = 12 };

        QString descripcion; // Text1
        int metodo = SinMetodo;
        QString porcentajeDiferencial; // Text13
        QString copiasDiferenciales; // Text20
        int cifrado = SinCifrado;
        QString maximoCopias; // Text19
        bool notificar = false; // Check6
        int politica = SinPolitica;
        QString copiasRetencion; // Text14
        bool retencionBorrados = false; // Check1
        bool retencionQuitados = false; // Check2
    };

    // Where the editor finds what the main window owns.
    struct Entorno
    {
        std::shared_ptr<dao::Database> bd;
        // The catalogue folder, where "<name>.bqc" is written.
        QString carpetaCatalogos;
        nuvex::AplicacionesIntegradasPtr aplicasInt;
    };

    EditorCatalogo(SesionBqz &sesion, Entorno entorno);
    // The window's database, folder and applications change after the
    // editor is made (the load, the first activation, the tracker).
    void EstablecerEntorno(Entorno entorno) { m_entorno = std::move(entorno); }
    const Entorno &EntornoActual() const { return m_entorno; }

    // --- The settings and their checks (no state) --------------------------
    // The catalogue's settings into the controls; a stored code that matches
    // no choice exactly leaves that choice as it was.
    static void MostrarAjustesCopia(const nuvex::CatalogoCopia &catalogo, Ajustes &ajustes);
    // The controls into the catalogue; a choice with no button selected
    // leaves its field as it was. The texts must have passed their checks,
    // except the hidden retention copies, which pass through as they read.
    static void EscribirAjustes(const Ajustes &ajustes, nuvex::CatalogoCopia &catalogo);
    // The field checks of Text13, Text14 and Text19/Text20: the message to
    // show, or "" when the text is good. Text13 reads its leading number
    // rounded half to even ("5.5" is 6, "abc" is 0); for the others only
    // digits count as a number, and a number too large for its field fails.
    static QString ComprobarPorcentaje(const QString &texto);
    static QString ComprobarCopiasRetencion(const QString &texto);
    static QString ComprobarNumerico(const QString &texto);
    // The number boxes of the settings panel.
    enum class Campo { Porcentaje, CopiasDiferenciales, MaximoCopias, CopiasRetencion }; // Text13, 20, 19, 14
    // A refused box: what to show and with which buttons and icon
    // (Utilidades::Indicadores), the same at focus-out and at save.
    struct Rechazo
    {
        Campo campo;
        QString mensaje;
        quint32 indicadores;
    };
    static std::optional<Rechazo> ComprobarCampo(Campo campo, const QString &texto);
    // The first refused box among those the chosen method uses, in the
    // panel's order: the differential boxes count only for that method.
    static std::optional<Rechazo> ComprobarAlGuardar(const Ajustes &ajustes);
    // The schedule summary of Label10 and whether it reads in red.
    static QString ResumenProgramacion(const nuvex::TareaProgramada *tarea, bool *rojo = nullptr);
    // "Selección: ..." for the selector's counts.
    static QString TextoSeleccion(qint32 carpetas, qint32 archivos, double tamano);

    // --- State -------------------------------------------------------------
    const nuvex::CatalogoCopiaPtr &Catalogo() const { return m_catalogo; }
    // The selector may hand back another object than the one it was given.
    void setCatalogo(nuvex::CatalogoCopiaPtr catalogo) { m_catalogo = std::move(catalogo); }
    const nuvex::TareaProgramadaPtr &Programacion() const { return m_programacion; }
    bool ProgramacionCambiada() const { return m_programacionCambiada; }
    // The unsaved flag: set by every edit, cleared by a show, a save, a
    // creation and a deletion.
    bool SinGuardar() const { return m_sinGuardar; }
    void MarcarCambio() { m_sinGuardar = true; }
    void LimpiarCambios() { m_sinGuardar = false; }
    // The shown catalogue could not be read: it is never saved over the
    // stored one.
    bool CargaFallida() const;

    // --- Operations ----------------------------------------------------------
    // Opens the named catalogue (a fresh object bound to the service) and
    // looks up its task. A catalogue that could not be read is shown with a
    // warning and stays unsaveable. True.
    bool AbrirCatalogo(const QString &nombre);
    // The task of the catalogue's name in `tareas`, or none; the flag clean.
    void CargarProgramacion();
    // Saves the catalogue and its task: the field checks, then the empty-
    // description question, then the catalogue, the task row, GT when the
    // schedule changed, the record "1006". True only when it saved.
    bool GuardarCatalogo(const Ajustes &ajustes);
    // The catalogue an accepted new-catalogue dialog made: bound, given the
    // settings' defaults and saved a first time. False (with a warning) when
    // the first save failed; the shown catalogue then stays.
    bool CrearCatalogo(const nuvex::CatalogoCopiaPtr &nuevo);
    enum class ResultadoEliminacion { Cancelada, Rechazada, Eliminada };
    // Asks, then KC; after it the task row, the cache and the record "2007".
    ResultadoEliminacion EliminarCatalogo();
    // The schedule editor's answer: a task is an edit.
    void ProgramacionEditada(const nuvex::TareaProgramadaPtr &tarea);
    // "Borrar tarea": asks, deletes the row and sends GT with the name alone.
    bool BorrarTarea();
    // Writes the local record "1006" or "2007"; false (reported) when it
    // could not be stored.
    bool RegistrarEvento(const QString &evento);

    // The save question of the combo, a new catalogue and the exit: true
    // when the caller may go on (No, or Yes and the save succeeded).
    bool PreguntarGuardar(const Ajustes &ajustes);

private:
    SesionBqz &m_sesion;
    Entorno m_entorno;
    nuvex::CatalogoCopiaPtr m_catalogo = std::make_shared<nuvex::CatalogoCopia>();
    nuvex::TareaProgramadaPtr m_programacion;
    bool m_programacionCambiada = false;
    bool m_sinGuardar = false;
};

/*
 * Runs the backup of the catalogue open in the main window when its Command4 button is clicked.
 * The click passes a chain of gates, each of which can end it: the catalogue needs a name, unsaved
 * changes are offered for saving, and the copy dialog must come back with Copiar set. Only then
 * does the monitor receive the window's database and catalogue and open.
 */
#include "client/workspace/ManejadorCopiarAhora.h"

#include "client/core/Dialogos.h"
#include "client/workspace/UtilsGUIListas.h"
#include "client/workspace/frmBackupMonitor.h"
#include "client/workspace/frmCopiaAhora.h"
#include "client/workspace/frm_Principal.h"
#include "common/Utilidades.h"

#include <QPushButton>

// The window becomes the QObject parent and so deletes this handler; the session is held by
// reference and must outlive it.
ManejadorCopiarAhora::ManejadorCopiarAhora(frm_Principal &ventana, SesionBqz &sesion)
    : QObject(&ventana)
    , m_ventana(ventana)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("ManejadorCopiarAhora"));
    connect(ventana.Command4, &QPushButton::clicked, this, &ManejadorCopiarAhora::Command4_Click);
}

ManejadorCopiarAhora::~ManejadorCopiarAhora() = default;

void ManejadorCopiarAhora::Command4_Click()
{
    // Evaluated at each call, so the dialog gets the name as it stands after the save; with no
    // catalogue it is empty and the check below stops the copy.
    const auto nombre = [this] { return m_ventana.Catalogo ? m_ventana.Catalogo->Nombre() : QString(); };
    if (nombre().trimmed().isEmpty()) {
        Utilidades::MostrarMensaje(QStringLiteral("¡ El catálogo no tiene nombre !. \r\nEscriba un nombre para el "
                                                  "catálogo y haga clic en \"Copiar\" nuevamente."),
            Utilidades::Indicadores::IconoAviso);
        return;
    }
    if (m_ventana.HayCambiosSinGuardar()) {
        // "No" goes on with the copy and leaves the changes unsaved; "Yes" goes on only if an
        // editor is set and its save returns true.
        const int respuesta = Utilidades::MostrarMensaje(
            QStringLiteral("El catálogo tiene cambios desde el último guardado. \r\n\r\n¿Deseas guardar los cambios "
                           "antes de continuar con la copia?"),
            Utilidades::Indicadores::IconoInformacion | Utilidades::Indicadores::SiNo);
        // The whole save (settings, task, schedule request, record): a backup
        // of settings other than those shown, or a mark cleared over a
        // refused save, would lose the user's edits.
        if (respuesta == Utilidades::Respuestas::Si && !(m_ventana.Editor() && m_ventana.Editor()->GuardarCatalogo()))
            return;
    }

    frmCopiaAhora dialogo(&m_ventana);
    dialogo.setNombreCatalogo(nombre());
    // Copiar and ApagarEquipo are read from the dialog afterwards, so Mostrar has to return only
    // once the user has finished with it.
    Dialogos::Mostrar(dialogo);
    frmBackupMonitor monitor(m_sesion, &m_ventana);
    monitor.setApagarEquipo(dialogo.ApagarEquipo);
    if (!dialogo.Copiar)
        return;
    monitor.setBD(m_ventana.BD);
    monitor.setCatalogo(m_ventana.Catalogo);
    monitor.setMostrarCuota([this] { UtilsGUI::MostrarCuota(m_sesion, m_ventana.StatusBar1Panel2); });
    Dialogos::Mostrar(monitor);
}

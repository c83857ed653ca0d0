#pragma once

// What the main window asks of the copy tab's catalogue editor, the class
// the window owns for that tab (frm_Principal::EstablecerEditor). The editor
// wires the copy panel's own controls itself (the window hands it every
// control by name); the window calls these for the toolbar buttons 0, 1, 2
// and 6, their menu items, the exit and the first activation.
class IEditorCatalogo
{
public:
    virtual ~IEditorCatalogo() = default;

    // Button 0 and "Programar copia".
    virtual void ProgramarCopia() = 0;
    // Button 1 and "Nuevo catálogo de copia" (not forced); the first
    // activation when the service lists no catalogue (forced).
    virtual void NuevoCatalogo(bool forzar) = 0;
    // Button 2, "Guardar catálogo", and "Yes" in the exit question: true only
    // when the catalogue was saved (a stopped or failed save keeps the mark).
    virtual bool GuardarCatalogo() = 0;
    // Button 6 and "Eliminar catálogo".
    virtual void EliminarCatalogo() = 0;
    // The inner tab strip's Click, which the load sequence runs once.
    virtual void PestanaInterna() = 0;
    // The unsaved flag, which the save button and mnu_guardar show on the
    // copy tab and which "Copiar ahora" and the exit read on any tab.
    virtual bool SinGuardar() const = 0;
};

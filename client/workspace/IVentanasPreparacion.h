#pragma once

#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"

#include <memory>

class QWidget;

// The windows of the setup room that the main window opens: the tracker,
// the settings dialog, the About box and the support request. The room
// lies above this one, so the program's wiring hands the main window an
// implementation (frm_Principal::EstablecerVentanas); without one the menus
// open nothing, as after a cancelled window.
class IVentanasPreparacion
{
public:
    virtual ~IVentanasPreparacion() = default;

    // What the windows work on: the installation's database and the holder
    // of integrated applications the session's catalogues are given.
    struct Datos
    {
        std::shared_ptr<dao::Database> bd;
        nuvex::AplicacionesIntegradasPtr aplicasInt;
    };

    // The tracker "frmRastrearAplicas", with no list handed to it.
    // `alActivar`: the showing at the window's first activation, which
    // closes by itself when its scan finds nothing new. True when it changed
    // the registered applications.
    virtual bool RastrearAplicaciones(QWidget *propietario, const Datos &datos, bool alActivar) = 0;
    // The settings dialog "frmOpciones"; true when the tracker opened from it
    // handed over or changed applications.
    virtual bool Opciones(QWidget *propietario, const Datos &datos) = 0;
    virtual void AcercaDe(QWidget *propietario) = 0;
    virtual void SoporteTecnico(QWidget *propietario) = 0;
};

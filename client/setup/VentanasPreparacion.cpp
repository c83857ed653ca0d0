/*
 * Opens the setup dialogs on behalf of the main window and the start-up. Each method builds its
 * dialog on the stack, hands it to Dialogos::Mostrar and reads any result from the object before
 * it goes out of scope.
 */
#include "client/setup/VentanasPreparacion.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/setup/frmAbout.h"
#include "client/setup/frmMiPrimeraVez.h"
#include "client/setup/frmOpciones.h"
#include "client/setup/frmRastrearAplicas.h"
#include "client/setup/frmSoporteTecnico.h"

bool VentanasPreparacion::RastrearAplicaciones(QWidget *propietario, const Datos &datos, bool alActivar)
{
    frmRastrearAplicas rastreador(m_sesion, propietario, datos.bd, datos.aplicasInt);
    rastreador.setCerrar(alActivar);
    Dialogos::Mostrar(rastreador);
    return rastreador.Recargar();
}

bool VentanasPreparacion::Opciones(QWidget *propietario, const Datos &datos)
{
    frmOpciones ajustes(m_sesion, datos.bd, datos.aplicasInt, propietario);
    Dialogos::Mostrar(ajustes);
    return ajustes.NuevasAplicas;
}

void VentanasPreparacion::AcercaDe(QWidget *propietario)
{
    frmAbout acercaDe(propietario);
    Dialogos::Mostrar(acercaDe);
}

void VentanasPreparacion::SoporteTecnico(QWidget *propietario)
{
    frmSoporteTecnico soporte(m_sesion, propietario);
    Dialogos::Mostrar(soporte);
}

void VentanasPreparacion::AsistenteInicial(SesionBqz &sesion)
{
    frmMiPrimeraVez asistente(sesion);
    Dialogos::Mostrar(asistente);
    // Abandoning the wizard and finishing it without asking to start the program both end the
    // process here, with exit code 0; a caller regains control normally after Continuar.
    if (asistente.ResultadoAsistente() != frmMiPrimeraVez::Salida::Continuar)
        MainMod::Terminar(0);
}

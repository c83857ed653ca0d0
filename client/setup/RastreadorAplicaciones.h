#pragma once

#include "client/core/SesionBqz.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTreeWidget;
class QWidget;

// The applications a tracker hands to its caller: no list at all (nullptr)
// until the user accepts a first catalogue.
using ListaAplicacionesPtr = std::shared_ptr<QList<nuvex::AplicacionIntegradaPtr>>;

// The work of the application tracker (frmRastrearAplicas) without its
// window: the scan of the maker's applications installed on this computer,
// their registration in aplica_qz with the offer of an application
// catalogue and a scheduled task, the manual add and the removal.
//
// Every question and message goes through Utilidades::MostrarMensaje, the
// schedule editor through Dialogos and the file picker through
// plataforma::DialogosArchivo, so a test answers for the user. Names and
// paths read from the registry and the applications' INI files are foreign
// text: the list shows them as item text and the message boxes as plain
// text.
class RastreadorAplicaciones
{
public:
    // `lista`: the window's list of registered applications, keyed by data
    // folder. `propietario`: the owner of the schedule editor and the file
    // picker (may be nullptr). `bd`: the main window's database.
    // `aplicasInt`: the main window's holder, where every application that
    // gets a catalogue is added. `sesion`: the settings its catalogues take
    // their defaults from and the client that asks for and saves them.
    RastreadorAplicaciones(SesionBqz &sesion, QTreeWidget *lista, QWidget *propietario,
        std::shared_ptr<dao::Database> bd, nuvex::AplicacionesIntegradasPtr aplicasInt);

    // The executable base names the scan knows, as six comma-separated
    // groups, in the order they are probed.
    static const QStringList &Grupos();

    // The start of every showing: nothing registered yet.
    void Reiniciar();
    // Appends the rows of aplica_qz to the list. A database error is shown
    // as "Error: n: desc" and the rows read so far stay.
    void CargarLista();

    // The scan: RastrearGrupo on every group, in order.
    void RastrearAplicacionesEquipo();
    // Probes every name of `grupo` (split at `separador`), whatever the
    // others gave. A name whose folder, INI file, data folder or marker file
    // is missing, or that is registered already, is skipped silently; an
    // error while probing one name is shown as "Error: n: desc" and the scan
    // goes on with the next.
    void RastrearGrupo(const QString &grupo, QChar separador);
    // Registers one application and offers its catalogue and its task. With
    // `avisarExistente`, an application registered already is reported.
    // Errors propagate.
    void IntegrarAplicacion(const QString &nombreClave, const QString &nombre, const QString &carpeta,
        const QString &datos, bool avisarExistente);
    // Asks for an application's INI file and registers that application.
    void AgregarAplicacionManual();
    // Removes the registrations of the selected rows, then refills the list.
    // A failure stops at that row, is shown as "Error: n: desc" and leaves
    // the list as it was.
    void QuitarSeleccionadas();

    // The record the tracker registers for an application: BD and every
    // column of aplica_qz.
    static nuvex::AplicacionIntegradaPtr CrearRegistro(const std::shared_ptr<dao::Database> &bd,
        const QString &nombreClave, const QString &nombre, const QString &carpeta, const QString &datos);
    // The product version of <carpeta>/<nombreClave>.exe; "SinCompilar"
    // when there is no such file.
    static QString VersionAlIntegrar(const QString &carpeta, const QString &nombreClave);
    // The computer of an application folder: this computer's name for a
    // local path, the server of a network path.
    static QString EquipoDe(const QString &carpeta);
    // The value of COMPUTERNAME, else the host name.
    static QString NombreEquipoLocal();

    ListaAplicacionesPtr ListaAplicas() const { return m_listaAplicas; }
    void setListaAplicas(ListaAplicacionesPtr lista) { m_listaAplicas = std::move(lista); }
    bool Recargar() const { return m_recargar; }
    void setRecargar(bool valor) { m_recargar = valor; }
    int NumAplicasNuevas() const { return m_numAplicasNuevas; }

private:
    // Steps 6 to 12 of a registration: the catalogue, its task and GT.
    void OfrecerCatalogo(const nuvex::AplicacionIntegradaPtr &aplicacion);
    void ProbarNombre(const QString &nombre);

    QTreeWidget *m_lista;
    SesionBqz &m_sesion;
    QWidget *m_propietario;
    std::shared_ptr<dao::Database> m_bd;
    nuvex::AplicacionesIntegradasPtr m_aplicasInt;
    ListaAplicacionesPtr m_listaAplicas;
    bool m_recargar = false;
    int m_numAplicasNuevas = 0;
};

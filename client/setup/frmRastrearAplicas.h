#pragma once

#include "client/controls/LoadPNG.h"
#include "client/setup/RastreadorAplicaciones.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace controles {
class CajaImagen;
}

// The application integration tracker, "Integración de aplicaciones de
// Dalmoria": the list of registered applications, the scan at its first
// activation after every showing, the manual add and the removal. The work
// itself is RastreadorAplicaciones'; the window lays the controls out and
// runs the first activation.
//
// Its callers read ListaAplicas (nullptr for none) and Recargar after it
// closed; Cerrar makes the first activation close it when the scan found
// nothing new.
class frmRastrearAplicas : public QDialog
{
    Q_OBJECT

public:
    // The installation's database and the holder of integrated applications
    // the session's catalogues are given; either may be nullptr.
    frmRastrearAplicas(SesionBqz &sesion, QWidget *propietario, std::shared_ptr<dao::Database> bd,
        nuvex::AplicacionesIntegradasPtr aplicasInt);
    ~frmRastrearAplicas() override;

    ListaAplicacionesPtr ListaAplicas() const { return m_rastreador->ListaAplicas(); }
    void setListaAplicas(ListaAplicacionesPtr lista) { m_rastreador->setListaAplicas(std::move(lista)); }
    bool Recargar() const { return m_rastreador->Recargar(); }
    void setRecargar(bool valor) { m_rastreador->setRecargar(valor); }
    bool Cerrar() const { return m_cerrar; }
    void setCerrar(bool valor) { m_cerrar = valor; }

    void RastrearAplicacionesEquipo() { m_rastreador->RastrearAplicacionesEquipo(); }

protected:
    void showEvent(QShowEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    SesionBqz &m_sesion;

    void Construir();
    QWidget *CrearEncabezado();
    QWidget *CrearPagina();
    QWidget *CrearZonaBotones();
    void Form_Load();
    void PrimeraActivacionVentana();

    QWidget *Picture2 = nullptr;
    QLabel *lblApartado = nullptr;
    QLabel *lblExplicaciones = nullptr;
    controles::CajaImagen *Image1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QLabel *lblAppsEncontradas = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command8 = nullptr;

    controles::LoadPNG m_cargador;
    std::unique_ptr<RastreadorAplicaciones> m_rastreador;
    bool m_cerrar = false;
    bool PrimeraActivacion = false;
};

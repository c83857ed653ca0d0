#pragma once

#include "client/core/SesionBqz.h"
#include "client/setup/AplicacionOpciones.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"

#include <QDateTime>
#include <QDialog>
#include <QString>

#include <memory>

namespace nuvex {
class ClientePeticiones;
}

class CasillaVariasLineas;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QWidget;
class TiraPestanas;
class TxtBoxPwd;

// The settings dialog "Configuración": six pages over the installation's
// settings (the objConfig of the session it is handed), the two server-held settings (notification
// groups, authorised quota excess) and the list of integrated applications.
// Nothing reaches the settings before "Aceptar" or "Aplicar", whose checks
// and commit are AplicacionOpciones's. Every control carries its name as
// objectName.
//
// The load (the constructor) reads the server-held settings (OCSM) and fills
// the controls. The tracker "frmRastrearAplicas" opens over the dialog's
// database and holder; its ListaAplicas (nullptr for none) hands over the
// applications it registered, and Recargar tells that it changed the
// registered applications.
class frmOpciones : public QDialog
{
    Q_OBJECT
public:
    // `bd`: the installation's database, whose applications the last page
    // lists and whose cache rows a purge removes; `aplicasInt`: the holder
    // the tracker registers into. Either may be nullptr. `sesion`: the
    // process's settings and client, which an apply replaces.
    frmOpciones(SesionBqz &sesion, std::shared_ptr<dao::Database> bd, nuvex::AplicacionesIntegradasPtr aplicasInt,
        QWidget *parent = nullptr);
    ~frmOpciones() override;

    // True once the tracker handed over or changed applications; the main
    // window reads it after the dialog closed.
    bool NuevasAplicas = false;

    // Fills every control from the settings, then disables "Aplicar".
    void CargarOpciones();
    void HabilitarDiferencial(bool habilitado);
    // The checks and the commit; True when committed.
    bool AplicarOpciones();
    // OCSM: the server-held settings into objConfig and the controls.
    void CargarConfigServidor();
    // The service fields of the request client's last answer (ODS).
    void MostrarDatosServicio(const nuvex::ClientePeticiones &cliente, bool completo);

    bool CambiosServidor() const { return m_estado.cambiosServidor; }
    QString RutaCacheInicial() const { return m_estado.rutaCacheInicial; }
    // The dates the "Servicio" page shows, as values.
    QDateTime FechaCaducidad() const { return m_fechaCaducidad; }
    QDateTime FechaInformacion() const { return m_fechaInformacion; }

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void CrearControles();
    QWidget *CrearPaginaServicio();
    QWidget *CrearPaginaCopia();
    QWidget *CrearPaginaCarpetas();
    QWidget *CrearPaginaPrivacidad();
    QWidget *CrearPaginaNotificaciones();
    QWidget *CrearPaginaAplicaciones();
    void CrearGruposOcultos();
    void Disponer();
    void ConectarCambios();

    void TabStrip1_Click();
    void Check6_Click();
    void HabilitarDependientesExceso();
    void HabilitarGrupos(bool notificaciones, bool exceso);
    void Modificado();
    void ActualizarAhora();
    void VerClaveActual();
    void PurgarCache();
    void Examinar(QLineEdit *caja);
    void RastrearAplicaciones();
    void ModificarContrasena();
    AplicacionOpciones::Entradas Entradas() const;
    void CargarAplicaciones(bool vaciar);

    SesionBqz &m_sesion;
    std::shared_ptr<dao::Database> m_bd;
    nuvex::AplicacionesIntegradasPtr m_aplicasInt;
    TiraPestanas *TabStrip1 = nullptr;
    QList<QWidget *> m_paginas;
    QWidget *Picture7 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command6 = nullptr;

    // Servicio.
    QLineEdit *Text6 = nullptr;
    QLineEdit *Text15 = nullptr;
    QLineEdit *Text16 = nullptr;
    QLineEdit *Text18 = nullptr;
    QLabel *Label21 = nullptr;
    QPushButton *Command9 = nullptr;
    QPushButton *Command10 = nullptr;
    CasillaVariasLineas *Check6 = nullptr;
    QLabel *Label42 = nullptr;
    QComboBox *Combo1 = nullptr;
    QPlainTextEdit *Text17 = nullptr;
    // Opciones de copia.
    QRadioButton *Option1 = nullptr;
    QRadioButton *Option2 = nullptr;
    QList<QWidget *> m_diferencial;
    QLineEdit *Text13 = nullptr;
    QLineEdit *Text20 = nullptr;
    QLineEdit *Text19 = nullptr;
    QPlainTextEdit *Text22 = nullptr;
    // Carpetas de apoyo.
    QLineEdit *Text10 = nullptr;
    QLineEdit *Text9 = nullptr;
    QPushButton *Command4 = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command5 = nullptr;
    // Privacidad.
    QRadioButton *Option4 = nullptr;
    QRadioButton *Option3 = nullptr;
    QRadioButton *Option5 = nullptr;
    TxtBoxPwd *Text8 = nullptr;
    TxtBoxPwd *Text7 = nullptr;
    TxtBoxPwd *Text4 = nullptr;
    QPushButton *Command8 = nullptr;
    QPlainTextEdit *Text21 = nullptr;
    // Notificaciones.
    QLabel *Label11 = nullptr;
    QLabel *Label12 = nullptr;
    QLineEdit *Text11 = nullptr;
    QLineEdit *Text12 = nullptr;
    QRadioButton *Option6 = nullptr;
    QRadioButton *Option7 = nullptr;
    QRadioButton *Option8 = nullptr;
    QRadioButton *Option9 = nullptr;
    QCheckBox *Check2 = nullptr;
    QCheckBox *Check3 = nullptr;
    // Integración Aplicaciones.
    QTreeWidget *ListView1 = nullptr;
    QPushButton *Command7 = nullptr;
    // The two groups that are never shown.
    QGroupBox *Frame1 = nullptr;
    TxtBoxPwd *text1 = nullptr;
    TxtBoxPwd *Text2 = nullptr;
    TxtBoxPwd *Text3 = nullptr;
    QWidget *PictureRetencion = nullptr;
    QRadioButton *Option10 = nullptr;
    QRadioButton *Option11 = nullptr;
    QRadioButton *Option12 = nullptr;
    QLineEdit *Text14 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QCheckBox *CheckBox2 = nullptr;

    AplicacionOpciones::Estado m_estado;
    QDateTime m_fechaCaducidad;
    QDateTime m_fechaInformacion;
    // False while the server-held settings could not be read.
    bool m_servidorDisponible = true;
    bool m_activado = false;
    int m_ultimaPagina = 0;
};

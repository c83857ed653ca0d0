#pragma once

#include "client/core/SesionBqz.h"
#include "client/setup/ContratoAsistente.h"
#include "client/setup/PasosAsistente.h"
#include "nuvex/ajustes/Configuracion.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class TxtBoxPwd;

// The first-run wizard: sets this workstation up as the first one of an
// installation or adds it to an existing one. The walk is PasosAsistente's,
// the "&Finalizar" pass FinalizarAsistente's; this window shows the pages
// and runs the checks, the account validation and the contract download.
//
// Esc opens the help; "Cancelar" and the close box ask whether to abandon.
// What the start-up does next is `Salida()` once the window has closed.
class frmMiPrimeraVez : public QDialog
{
    Q_OBJECT
public:
    enum class Salida {
        Abandonado, // the user left the wizard: the program ends
        Continuar, // finished with "Iniciar Salvix ..." ticked
        Terminar, // finished without it: the program ends
    };

    // `sesion`: the process's settings and client, which the end of the
    // wizard may give its first client.
    explicit frmMiPrimeraVez(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmMiPrimeraVez() override;

    int Paso() const { return m_paso; }
    bool Finalizado() const { return m_finalizado; }
    bool ContratoDescargado() const { return m_contratoDescargado; }
    Salida ResultadoAsistente() const { return m_salida; }
    // The wizard's own settings, made at the first use.
    nuvex::ConfiguracionPtr ConfigAsistente();
    // The contract's source, for its time limit.
    ContratoAsistente &Contrato() { return m_contrato; }

    void MostrarPaso();
    void CargarContrato();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *evento) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QWidget *CrearCabecera();
    QWidget *CrearBotones();
    QWidget *CrearPaginaRol();
    QWidget *CrearPaginaContrato();
    QWidget *CrearPaginaCuenta();
    QWidget *CrearPaginaCarpeta();
    QWidget *CrearPaginaClave();
    QWidget *CrearPaginaNotificaciones();
    QWidget *CrearPaginaFinal();
    void Centrar();

    PasosAsistente::Rol Rol() const;
    void ElegirPrimero();
    void ElegirAgregado();
    void Text1PierdeFoco();
    void ExaminarRutaComun();
    void RutaComunNoValida();
    void Validar();
    void FalloValidacion();
    void Siguiente();
    bool ComprobarPagina();
    bool ComprobarNotificaciones();
    void Anterior();
    void Finalizar();
    // The unload: the abandon question, or the end the pass decided.
    void Descargar();
    // While a request or the pass runs, nothing but that runs.
    void Ocupado(bool ocupado);

    int m_paso = 0;
    bool m_finalizado = false;
    bool m_contratoDescargado = false;
    bool m_ocupado = false;
    Salida m_salida = Salida::Abandonado;
    SesionBqz &m_sesion;
    nuvex::ConfiguracionPtr m_config;
    QString m_carpetaProgramas;
    ContratoAsistente m_contrato;

    QLabel *m_lblApartado = nullptr;
    QLabel *m_lblExplicaciones = nullptr;
    QStackedWidget *m_paginas = nullptr;
    QWidget *m_zonaBotones = nullptr;
    QPushButton *m_ayuda = nullptr; // Command7
    QPushButton *m_anterior = nullptr; // Command2
    QPushButton *m_siguiente = nullptr; // Command1
    QPushButton *m_finalizar = nullptr; // Command4
    QPushButton *m_cancelar = nullptr; // Command3

    QRadioButton *m_option1 = nullptr;
    QRadioButton *m_option2 = nullptr;
    QLineEdit *m_text1 = nullptr;
    QPushButton *m_command5 = nullptr;

    QPlainTextEdit *m_text10 = nullptr;
    QCheckBox *m_check5 = nullptr;

    QLineEdit *m_text6 = nullptr;
    TxtBoxPwd *m_text5 = nullptr;
    QPushButton *m_command6 = nullptr;
    QLineEdit *m_text15 = nullptr;
    QLineEdit *m_text14 = nullptr;
    QCheckBox *m_check6 = nullptr;
    QLabel *m_textoCheck6 = nullptr;
    QLabel *m_label42 = nullptr;
    QComboBox *m_combo1 = nullptr;
    QPlainTextEdit *m_text12 = nullptr;

    QLineEdit *m_text3 = nullptr;

    TxtBoxPwd *m_text7 = nullptr;
    TxtBoxPwd *m_text8 = nullptr;
    QRadioButton *m_option4 = nullptr;
    QRadioButton *m_option3 = nullptr;
    QRadioButton *m_option5 = nullptr;
    QLabel *m_label40 = nullptr;

    QLineEdit *m_text11 = nullptr;
    QRadioButton *m_option6 = nullptr;
    QRadioButton *m_option7 = nullptr;
    QCheckBox *m_check2 = nullptr;
    QLineEdit *m_text9 = nullptr;
    QRadioButton *m_option9 = nullptr;
    QRadioButton *m_option8 = nullptr;
    QCheckBox *m_check1 = nullptr;

    QCheckBox *m_check3 = nullptr;
    QFrame *m_picture1 = nullptr;
    QCheckBox *m_check4 = nullptr;
};

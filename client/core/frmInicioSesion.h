#pragma once

#include "client/controls/LoadPNG.h"
#include "client/core/InicioSesion.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TxtBoxPwd;
namespace controles {
class CajaImagen;
}

// The log-on dialog of the start-up. It closes (accepted) only after a
// successful log-on with the settings saved; "Cancelar", Escape and the
// window manager's close end the process.
class frmInicioSesion : public QDialog
{
    Q_OBJECT
public:
    explicit frmInicioSesion(SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmInicioSesion() override;

    InicioSesion &Logica() { return m_logica; }

public slots:
    void Conectar();
    void Cancelar();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    InicioSesion m_logica;
    controles::LoadPNG m_cargador;
    controles::CajaImagen *m_imagen = nullptr;
    QLineEdit *m_usuario = nullptr;
    TxtBoxPwd *m_clave = nullptr;
    QPushButton *m_conectar = nullptr;
    QPushButton *m_cancelar = nullptr;
    bool m_terminando = false;
};

#pragma once

#include "client/core/CambioClaveServicio.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class TxtBoxPwd;

// The change of the service password, opened from the settings dialog. On
// success it has stored the new password in the settings and saved them.
class frmCambiarClaveServicio : public QDialog
{
    Q_OBJECT
public:
    explicit frmCambiarClaveServicio(SesionBqz &sesion, QWidget *parent = nullptr);

    CambioClaveServicio &Logica() { return m_logica; }

public slots:
    void Aceptar();

protected:
    // The user code is only shown, so the person starts in the current password.
    void showEvent(QShowEvent *evento) override;

private:
    CambioClaveServicio m_logica;
    QLineEdit *m_usuario = nullptr;
    TxtBoxPwd *m_actual = nullptr;
    TxtBoxPwd *m_nueva = nullptr;
    TxtBoxPwd *m_confirmacion = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_cancelar = nullptr;
};

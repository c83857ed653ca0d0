#pragma once

#include "client/core/SesionBqz.h"
#include "client/setup/ConsultaSoporte.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The support request of the help menu: contact data and a description of
// the problem, sent to the service with FST. Every box starts empty at each
// show; a refused send keeps the input so that the user can send again.
class frmSoporteTecnico : public QDialog
{
    Q_OBJECT

public:
    // The request goes on the client of `sesion` as it is at the send.
    explicit frmSoporteTecnico(const SesionBqz &sesion, QWidget *parent = nullptr);

    ConsultaSoporte::Campos Campos() const;

protected:
    void showEvent(QShowEvent *evento) override;

private:
    void Enviar();

    const SesionBqz &m_sesion;
    QLineEdit *m_telefono = nullptr;
    QLineEdit *m_fax = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_departamento = nullptr;
    QLineEdit *m_atencion = nullptr;
    QPlainTextEdit *m_observaciones = nullptr;
    QPushButton *m_enviar = nullptr;
    QPushButton *m_cancelar = nullptr;
};

#pragma once

#include "client/controls/LoadPNG.h"
#include "client/core/ComprobacionClavePaso.h"
#include "client/core/SesionBqz.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TxtBoxPwd;
namespace controles {
class CajaImagen;
}

// The password prompt before a protected operation. It ends with exactly one
// answer in MainMod::ResultadoClave: 1 right, 2 attempts used up, 4
// cancelled (also Escape and the window manager's close).
class frmClavePaso : public QDialog
{
    Q_OBJECT
public:
    // The settings of `sesion` give the user code shown.
    explicit frmClavePaso(const SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmClavePaso() override;

    QString ClaveCompara() const { return m_comprobacion.ClaveCompara(); }
    void setClaveCompara(const QString &clave) { m_comprobacion.setClaveCompara(clave); }
    QString TxtPeticion() const { return m_txtPeticion; }
    // The label shows the text at once too, so that a caller can size and
    // place the prompt on its final size before showing it.
    void setTxtPeticion(const QString &texto);
    int MaxIntentos() const { return m_comprobacion.MaxIntentos(); }
    void setMaxIntentos(int maximo) { m_comprobacion.setMaxIntentos(maximo); }
    int Intentos() const { return m_comprobacion.Intentos(); }

public slots:
    void Aceptar();
    void Cancelar();

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    ComprobacionClavePaso m_comprobacion;
    QString m_txtPeticion;
    controles::LoadPNG m_cargador;
    controles::CajaImagen *m_imagen = nullptr;
    QLabel *m_peticion = nullptr;
    QLineEdit *m_usuario = nullptr;
    TxtBoxPwd *m_clave = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_cancelar = nullptr;
};

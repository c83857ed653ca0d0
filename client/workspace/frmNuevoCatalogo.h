#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The new-catalogue dialog: asks for the name and the remarks of a new
// catalogue. After exec(), NombreCat holds the accepted name (empty when
// the dialog closed without one) and Catalogo the new object, which carries
// only Nombre and Descripcion; the catalogue editor binds and saves it.
//
// In forced mode (a workstation without catalogues) the dialog cannot be
// left without a name: Cancelar is disabled and Esc and the close box are
// refused with a warning.
class frmNuevoCatalogo : public QDialog
{
    Q_OBJECT
public:
    explicit frmNuevoCatalogo(const SesionBqz &sesion, QWidget *parent = nullptr);

    void setComentario(const QString &texto);
    void Forzar();

    nuvex::CatalogoCopiaPtr Catalogo;
    QString NombreCat;

public slots:
    void Aceptar();
    void reject() override;

protected:
    void showEvent(QShowEvent *evento) override;
    void closeEvent(QCloseEvent *evento) override;

private:
    static bool NombreValido(const QString &nombre);
    void ColorearNombre();
    void LimitarObservaciones();
    bool RehusarCierre();

    QLabel *m_comentario = nullptr;
    QLineEdit *m_nombre = nullptr; // Text9
    QPlainTextEdit *m_observaciones = nullptr; // Text1
    QPushButton *m_aceptar = nullptr; // Command2
    QPushButton *m_cancelar = nullptr; // Command1
    const SesionBqz &m_sesion;
    bool m_forzado = false;
};

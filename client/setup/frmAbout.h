#pragma once

#include "client/controls/LoadPNG.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace controles {
class CajaImagen;
}

// The About box of the help menu: title, version and logo, the system
// information tool, and the developer test bench behind the logo.
class frmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit frmAbout(QWidget *parent = nullptr);

private:
    void Load();
    // The click on the logo: the bench opens only behind the marker file.
    void AbrirPruebas();

    controles::LoadPNG m_cargador;
    controles::CajaImagen *m_logo = nullptr;
    QLabel *m_titulo = nullptr;
    QLabel *m_version = nullptr;
    QLabel *m_descripcion = nullptr;
    QLabel *m_aviso = nullptr;
    QPushButton *m_aceptar = nullptr;
    QPushButton *m_infoSistema = nullptr;
};

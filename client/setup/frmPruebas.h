#pragma once

#include "client/setup/BancoPruebas.h"
#include "nuvex/sistema/EjecutorProceso.h"

#include <QDialog>

#include <functional>
#include <memory>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
namespace archpick {
class SelectorArchivos;
}

// The hidden developer test bench behind the About box's logo: nine tabs
// that exercise the outside library directly (cipher and MD5, zip and zlib,
// patches, the process runner, parameter lists, catalogue files, a backup
// run and the file selector). The actions are BancoPruebas'; this window
// only reads the boxes and shows the answers.
class frmPruebas : public QDialog
{
    Q_OBJECT

public:
    explicit frmPruebas(QWidget *parent = nullptr);
    ~frmPruebas() override;

    BancoPruebas &Banco() { return m_banco; }
    // The runner of the last "Ejecutar", null before any.
    nuvex::EjecutorProceso *Proceso() const { return m_proceso.get(); }

protected:
    void resizeEvent(QResizeEvent *evento) override;

private:
    QWidget *PaginaCifrado();
    QWidget *PaginaComunicacion();
    QWidget *PaginaDelta();
    QWidget *PaginaCatalogo();
    QWidget *PaginaControlador();
    QWidget *PaginaDebug();
    QWidget *PaginaArchivos();
    QWidget *PaginaProceso();
    QWidget *PaginaXDelta();
    // A frame of the patch tab: its three boxes and its button.
    QGroupBox *MarcoParche(
        QWidget *pagina, bool crear, const char *base, const char *nuevo, const char *parche, const char *boton);

    // Runs a button's action; a failure the library raises is shown.
    void Accion(const std::function<void()> &accion);
    void MostrarSiNo(const QString &texto);
    // A failure the action answers rather than raises.
    void Fallo(const QString &texto);
    void Ejecutar();
    void Progreso(double porcentaje);
    void Redimensionar();

    QString Texto(const char *nombre) const;

    BancoPruebas m_banco;
    std::unique_ptr<nuvex::EjecutorProceso> m_proceso;
    QTabWidget *m_pestanas = nullptr;
    archpick::SelectorArchivos *m_selector = nullptr;
    QPushButton *m_obtenerCatalogo = nullptr;
    QPlainTextEdit *m_eventos = nullptr;
};

#pragma once

#include "nuvex/catalogo/Registro.h"

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStatusBar;
class QTreeWidget;

// The log detail viewer: one record of the service with all its entries.
// One window, not modal and without owner, so that it stays open beside the
// main window; a caller opens it so:
//
//     frmDetalleLog *visor = frmDetalleLog::Instancia(); // fresh after a close
//     visor->log = registro;                             // never nullptr
//     visor->Id = id;
//     visor->Mostrar();
//     visor->Cargar();
class frmDetalleLog : public QWidget
{
    Q_OBJECT
public:
    // The open viewer, or a new one when none is open.
    static frmDetalleLog *Instancia();
    // The whole opening of the callers: the record (an empty one for none)
    // and its id, shown, raised and loaded.
    static void Abrir(nuvex::RegistroPtr registro, const QString &id);

    // Shown and brought to the front.
    void Mostrar();
    // Fills the window from log and Id; a second call replaces the first.
    void Cargar();
    // "Guardar como...".
    void GuardarComo();

    // How an entry's flags read: the first match of error, warning,
    // completed decides.
    struct Clase
    {
        QString icono;
        QString tipo;
        bool error = false;
        bool aviso = false;
    };
    static Clase Clasificar(quint8 tipo);

    std::shared_ptr<nuvex::Registro> log = std::make_shared<nuvex::Registro>();
    QString Id;

protected:
    void closeEvent(QCloseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    frmDetalleLog();

    QLabel *m_id = nullptr;
    QLabel *m_fechaHora = nullptr;
    QLabel *m_descripcion = nullptr;
    QLabel *m_codTipo = nullptr;
    QLabel *m_usuarioEquipo = nullptr;
    QTreeWidget *m_lista = nullptr;
    QLabel *m_estado = nullptr;
    qint32 m_entradas = 0;
    qint32 m_errores = 0;
    qint32 m_avisos = 0;
};

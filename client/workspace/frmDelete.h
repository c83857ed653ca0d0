#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QDialog>

class QLabel;
class QTreeWidget;

// The last look before files are deleted from every stored copy of a
// catalogue: the marked files of the catalogue handed in (the main window's
// CatalogoDelete) and the warning that the deletion cannot be undone. The deletion confirmation
// (UtilsGUI::ConfirmarEliminacion) shows it and reads Continuar after it
// closed.
class frmDelete : public QDialog
{
    Q_OBJECT
public:
    // `aplicaciones`: the session's holder of integrated applications, which
    // names the rows of management data (may be nullptr).
    frmDelete(const SesionBqz &sesion, const nuvex::CatalogoCopiaPtr &catalogo,
        const nuvex::AplicacionesIntegradas *aplicaciones, QWidget *parent = nullptr);
    ~frmDelete() override;

    bool Continuar = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label1 = nullptr;
};

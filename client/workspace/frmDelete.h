#pragma once

#include <QDialog>

class QLabel;
class QTreeWidget;

// The last look before files are deleted from every stored copy of a
// catalogue: the marked files of the main window's CatalogoDelete and the
// warning that the deletion cannot be undone. The deletion confirmation
// (UtilsGUI::ConfirmarEliminacion) opens it by the name "frmDelete" and reads
// Continuar after it closed.
class frmDelete : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(bool Continuar MEMBER Continuar)
public:
    explicit frmDelete(QWidget *parent = nullptr);
    ~frmDelete() override;

    // Registers the window under its name for the lower libraries.
    static void Registrar();

    bool Continuar = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidget *ListView1 = nullptr;
    QLabel *Label1 = nullptr;
};

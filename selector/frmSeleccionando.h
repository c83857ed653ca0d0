#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace archpick {

// The progress box of a long check: the path being selected, the running
// counts and the "Detener" button (also Escape and the close box), which asks
// the check to stop. The check itself closes the box at its end.
class frmSeleccionando : public QDialog
{
    Q_OBJECT

public:
    explicit frmSeleccionando(QWidget *parent = nullptr);

    void EstablecerSeleccionando(const QString &texto);
    void EstablecerContadores(const QString &archivos, const QString &carpetas, const QString &tamano);

signals:
    void Detener();

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    QLabel *m_seleccionando;
    QLabel *m_archivos;
    QLabel *m_carpetas;
    QLabel *m_tamano;
    QPushButton *m_detener;
};

} // namespace archpick

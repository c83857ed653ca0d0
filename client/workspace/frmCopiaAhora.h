#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

// The copy-now confirmation: the catalogue's name and the power-off choice.
// The caller reads Copiar and ApagarEquipo after exec().
class frmCopiaAhora : public QDialog
{
    Q_OBJECT
public:
    explicit frmCopiaAhora(QWidget *parent = nullptr);
    ~frmCopiaAhora() override;

    void setNombreCatalogo(const QString &nombre);

    bool Copiar = false;
    bool ApagarEquipo = false;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *Label3 = nullptr;
    QCheckBox *m_apagar = nullptr;
};

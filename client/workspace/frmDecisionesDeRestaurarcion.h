#pragma once

#include "nuvex/motor/OpcionesRestauracion.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The options of the next restore: a new object when the user confirmed the
// dialog, none otherwise.
extern nuvex::OpcionesRestauracionPtr objOpcionesRestauracion;

// The restore-options dialog; its result is objOpcionesRestauracion.
class frmDecisionesDeRestaurarcion : public QDialog
{
    Q_OBJECT
public:
    // The folder picker: the owner and the title; "" when cancelled.
    using SelectorCarpeta = std::function<QString(QWidget *propietario, const QString &titulo)>;

    explicit frmDecisionesDeRestaurarcion(QWidget *parent = nullptr);
    ~frmDecisionesDeRestaurarcion() override;

    void setSelectorCarpeta(SelectorCarpeta selector) { m_selector = std::move(selector); }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ElegirUbicacion();
    void Examinar();
    void Restaurar();

    QRadioButton *m_originales = nullptr;
    QRadioButton *m_base = nullptr;
    QLabel *m_etiquetaBase = nullptr;
    QLineEdit *m_carpeta = nullptr;
    QPushButton *m_examinar = nullptr;
    QCheckBox *m_atributos = nullptr;
    QCheckBox *m_fechas = nullptr;
    QCheckBox *m_avisar = nullptr;
    SelectorCarpeta m_selector;
    bool m_abierto = false;
    bool m_cerrandoPorCaja = false;
};

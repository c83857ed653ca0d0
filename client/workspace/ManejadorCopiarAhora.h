#pragma once

#include "client/core/SesionBqz.h"

#include <QObject>

class frm_Principal;

// "Copiar ahora" on the copy tab: the catalogue being edited, saved first
// when it has changes, backed up through the copy-now dialog and the backup
// monitor.
class ManejadorCopiarAhora : public QObject
{
    Q_OBJECT
public:
    ManejadorCopiarAhora(frm_Principal &ventana, SesionBqz &sesion);
    ~ManejadorCopiarAhora() override;

    void Command4_Click();

private:
    frm_Principal &m_ventana;
    SesionBqz &m_sesion;
};

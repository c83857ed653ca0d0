#pragma once

#include "client/core/SesionBqz.h"
#include <QDate>

#include <QObject>

#include <utility>

class frm_Principal;

// The logs tab (Picture6): the period and level filters, the query of the
// service's event log (request CCL) and the opening of one record in the
// log viewer (request CL).
class ManejadorRegistros : public QObject
{
    Q_OBJECT
public:
    ManejadorRegistros(frm_Principal &ventana, SesionBqz &sesion);
    ~ManejadorRegistros() override;

    // The first and last date of the period chosen in Combo2; "today" is
    // the clock's date.
    std::pair<QDate, QDate> Periodo() const;

    // Combo2's Click.
    void Combo2_Click();
    // "Consultar".
    void Consultar();
    // ListView4's double click.
    void AbrirRegistro();

private:
    frm_Principal &m_ventana;
    SesionBqz &m_sesion;
    bool m_abriendo = false;
};

#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"

#include <QObject>

// What a monitor needs of the operation engine for one run: the synchronous
// run call, the cancel request, the outcome and the two events. The real
// engine stands behind MotorControlador; tests put a scripted run in its
// place.
class MotorOperacion : public QObject
{
    Q_OBJECT
public:
    explicit MotorOperacion(QObject *parent = nullptr);
    ~MotorOperacion() override;

    // Runs the operation; True only when it ended without errors. May raise
    // nuvex::Error.
    virtual bool Procesar() = 0;
    virtual void CancelarProceso() = 0;
    virtual bool Cancelado() const = 0;
    virtual double CuotaTotal() const = 0;
    virtual double CuotaUsada() const = 0;

signals:
    void ProcesoCopia(nuvex::EntradaRegistroPtr eLog, double Porcen);
    void CallBackCancelado();
};

#pragma once

#include "scheduler/RegistroEventos.h"

#include <QList>
#include <QString>

namespace prueba {

// The event log as a list of its entries.
class EventosAnotados : public RegistroEventos
{
public:
    struct Entrada
    {
        int tipo;
        int identificador;
        QString texto;
        bool operator==(const Entrada &) const = default;
    };
    void Escribir(int tipo, int identificador, const QString &texto) override
    {
        entradas.append({tipo, identificador, texto});
    }
    QList<Entrada> entradas;
};

} // namespace prueba

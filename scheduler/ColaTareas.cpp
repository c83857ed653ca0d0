/*
 * Appends tasks in arrival order after a linear search for the same name.
 */
#include "scheduler/ColaTareas.h"

bool ColaTareas::Encolar(const QString &nombre, const QString &horaPrevista)
{
    for (const Entrada &e : m_entradas) {
        if (e.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return false;
    }
    m_entradas.append({nombre, horaPrevista});
    return true;
}

#pragma once

#include <QList>
#include <QString>

// The queue of collected tasks waiting for their copy instance. A task is
// queued once: a name already waiting (letter case ignored, as the task table
// compares names) is not queued again, so a task selected by two passes
// before its dispatch starts one copy. Any name is accepted.
class ColaTareas
{
public:
    struct Entrada
    {
        QString nombre;
        QString horaPrevista; // "HH:mm", "Al iniciar el sistema", "Al apagar el sistema"
    };

    // False when the task was already waiting.
    bool Encolar(const QString &nombre, const QString &horaPrevista);
    bool Vacia() const { return m_entradas.isEmpty(); }
    const Entrada &Primera() const { return m_entradas.first(); }
    void QuitarPrimera() { m_entradas.removeFirst(); }
    QList<Entrada> Entradas() const { return m_entradas; }

private:
    QList<Entrada> m_entradas;
};

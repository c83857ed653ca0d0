#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

// The system tray as the monitor uses it: one icon with its tip, shown and
// removed, and the mouse buttons pressed on it. The program binds the
// desktop's tray (BandejaSistema); tests put a fake in its place.
class PuertoBandeja : public QObject
{
    Q_OBJECT
public:
    enum class Boton { Izquierdo, Derecho };

    using QObject::QObject;
    ~PuertoBandeja() override;

    // Whether a tray host is there to hold the icon now.
    virtual bool Disponible() const = 0;
    virtual void setIcono(const QIcon &icono) = 0;
    virtual void setTip(const QString &tip) = 0;
    virtual void Mostrar() = 0;
    virtual void Quitar() = 0;

signals:
    // A click (or double click) of a button on the icon.
    void Pulsado(PuertoBandeja::Boton boton);
};

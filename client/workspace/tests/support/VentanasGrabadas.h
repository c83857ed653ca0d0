#pragma once

#include "client/workspace/IVentanasPreparacion.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

// The setup room's windows as a test answers for them: every opening is
// recorded with the window's name, its owner and what it was handed, runs
// `alAbrir` (what the user did in the window) and answers what the test set.
class VentanasGrabadas : public IVentanasPreparacion
{
public:
    struct Apertura
    {
        QString ventana;
        QWidget *propietario = nullptr;
        Datos datos;
        bool alActivar = false;
    };

    bool RastrearAplicaciones(QWidget *propietario, const Datos &datos, bool alActivar) override
    {
        Grabar({QStringLiteral("frmRastrearAplicas"), propietario, datos, alActivar});
        return recargar;
    }
    bool Opciones(QWidget *propietario, const Datos &datos) override
    {
        Grabar({QStringLiteral("frmOpciones"), propietario, datos, false});
        return nuevasAplicas;
    }
    void AcercaDe(QWidget *propietario) override { Grabar({QStringLiteral("frmAbout"), propietario, {}, false}); }
    void SoporteTecnico(QWidget *propietario) override
    {
        Grabar({QStringLiteral("frmSoporteTecnico"), propietario, {}, false});
    }

    QStringList Nombres() const
    {
        QStringList nombres;
        for (const Apertura &a : aperturas)
            nombres.append(a.ventana);
        return nombres;
    }

    QList<Apertura> aperturas;
    std::function<void(const Apertura &)> alAbrir;
    // The tracker's Recargar and the settings dialog's NuevasAplicas.
    bool recargar = false;
    bool nuevasAplicas = false;

private:
    void Grabar(const Apertura &apertura)
    {
        aperturas.append(apertura);
        if (alAbrir)
            alAbrir(apertura);
    }
};

/*
 * Translates the desktop's tray activations into Pulsado, so listeners deal only with a left or
 * right button.
 */
#include "tray/BandejaSistema.h"

BandejaSistema::BandejaSistema(QObject *parent)
    : PuertoBandeja(parent)
{
    connect(&m_icono, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason motivo) {
        switch (motivo) {
        // Both reasons emit the same signal, so a listener cannot tell them apart.
        case QSystemTrayIcon::Trigger:
        case QSystemTrayIcon::DoubleClick:
            emit Pulsado(Boton::Izquierdo);
            break;
        case QSystemTrayIcon::Context:
            emit Pulsado(Boton::Derecho);
            break;
        default:
            break;
        }
    });
}

bool BandejaSistema::Disponible() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

#pragma once

#include "client/core/SesionBqz.h"

#include <QString>

#include <functional>

// The change of the service password: the current password is checked
// against the settings, the new one against its confirmation and the key
// rule, the account is validated against the central hosts (IDC) and the new
// password sent to the host that accepted it (MSS). On success the settings
// are saved and the process-wide request client uses the new password at
// once.
class CambioClaveServicio
{
public:
    static constexpr int MaximoClave = 15;
    static constexpr int MinimoClave = 5;

    CambioClaveServicio(SesionBqz &sesion, const QString &carpetaProgramas);

    // True when the password was changed (the dialog closes). False leaves
    // the dialog open: every failure has been reported. `habilitarBoton`
    // follows the state of the "Aceptar" button.
    bool Aceptar(const QString &usuario, const QString &actual, const QString &nueva, const QString &confirmacion,
        const std::function<void(bool)> &habilitarBoton);

    static QString ExplicacionRegla();

private:
    SesionBqz &m_sesion;
    QString m_carpetaProgramas;
};

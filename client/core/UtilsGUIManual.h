#pragma once

#include "client/core/SesionBqz.h"

#include <QString>

// The online manual.
namespace UtilsGUI {

// Opens the manual page `tema` ("" is the start page) in the user's browser:
// the base address, "/" added unless it ends with one, then `tema`. The base
// address is key URLManual of section GUI of the common master.ini (the
// folder of the manual's pages on the maker's web server), else
// DireccionManualPredeterminada. Only an http or https address is opened,
// through the URL-opener seam (plataforma::AbridorUrl); any other base is
// refused with a warning in the log, as is every failure: nothing is shown.
void AbrirManual(const SesionBqz &sesion, const QString &tema);

// The address AbrirManual opens for `tema` over the base address `base`.
QString DireccionManual(const QString &base, const QString &tema);

inline QString DireccionManualPredeterminada()
{
    return QStringLiteral("https://www.dalmoria.com/manualsalvix");
}

} // namespace UtilsGUI

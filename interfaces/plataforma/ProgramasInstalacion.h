#pragma once

#include <QString>

namespace plataforma {

// The programs of an installation by the names the settings, the registry
// values and the service definitions were written with ("TrayBQZ.exe",
// "ProgramadorSALVIX.exe", ...). Here they are the executables of the
// program folder without the ".exe" ending; nothing is ever looked up on the
// search path, so a program is always started by its absolute path.
class ProgramasInstalacion
{
public:
    // The absolute path of the program `nombre` names in `carpetaProgramas`
    // (the running executable's folder when empty), or "" for a name that is
    // none of the installation's programs. Names compare without regard to
    // case, as they did where they were written.
    static QString Ruta(const QString &nombre, const QString &carpetaProgramas = QString());

    // A regular file that may be executed: what an autostart entry, a service
    // unit or a start must name before it can succeed.
    static bool EsEjecutable(const QString &ruta);
};

} // namespace plataforma

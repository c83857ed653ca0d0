#include "plataforma/ProgramasInstalacion.h"

#include "plataforma/Rutas.h"

#include <QDir>
#include <QFileInfo>

namespace plataforma {

namespace {

struct Programa
{
    const char *nombre;
    const char *ejecutable;
};

// The one table of the installation's programs: the client, the tray
// monitor, the scheduler before and after the set-up renamed it, and the
// help program an installation may carry.
constexpr Programa Programas[] = {
    {"bqz.exe", "bqz"},
    {"TrayBQZ.exe", "TrayBQZ"},
    {"Programador.exe", "Programador"},
    {"ProgramadorSALVIX.exe", "ProgramadorSALVIX"},
    {"telvora.exe", "telvora"},
};

} // namespace

QString ProgramasInstalacion::Ruta(const QString &nombre, const QString &carpetaProgramas)
{
    const QString carpeta = carpetaProgramas.isEmpty() ? Rutas::CarpetaPrograma() : carpetaProgramas;
    for (const Programa &p : Programas) {
        const QString windows = QString::fromLatin1(p.nombre);
        const QString propio = QString::fromLatin1(p.ejecutable);
        if (nombre.compare(windows, Qt::CaseInsensitive) == 0 || nombre.compare(propio, Qt::CaseInsensitive) == 0)
            return QDir::cleanPath(QDir(carpeta).absoluteFilePath(propio));
    }
    return QString();
}

bool ProgramasInstalacion::EsEjecutable(const QString &ruta)
{
    const QFileInfo info(ruta);
    return info.isAbsolute() && info.isFile() && info.isExecutable();
}

} // namespace plataforma

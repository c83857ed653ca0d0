#include "tray/BandejaSistema.h"
#include "tray/frmMonitor.h"

#include "common/UtilidadesGui.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Its result is not looked at: without the translation Qt's texts stay in English.
    (void)Utilidades::CargarTraduccionQt();
    // The window comes and goes while the icon stays: only the menu's
    // "Cerrar" and the close box end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    frmMonitor monitor(std::make_unique<BandejaSistema>(), QCoreApplication::applicationDirPath());
    QObject::connect(&monitor, &frmMonitor::Terminado, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!monitor.Cargar())
        return 1;
    return app.exec();
}

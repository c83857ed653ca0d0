#include "tray/BandejaSistema.h"
#include "tray/InstanciaUnica.h"
#include "tray/frmMonitor.h"

#include "common/UtilidadesGui.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Its result is not looked at: without the translation Qt's texts stay in English.
    (void)Utilidades::CargarTraduccionQt();
    // The window comes and goes while the icon stays: only the menu's
    // "Cerrar" and the close box end the program.
    QApplication::setQuitOnLastWindowClosed(false);

    InstanciaUnica unica(QCoreApplication::applicationDirPath());
    switch (unica.Reclamar()) {
    case InstanciaUnica::Resultado::Entregada:
        return 0;
    case InstanciaUnica::Resultado::Fallo:
        // Better a second icon than no monitor at all.
        std::fprintf(stderr, "TrayBQZ: %s\n", qUtf8Printable(unica.Error()));
        break;
    case InstanciaUnica::Resultado::Primera:
        break;
    }

    frmMonitor monitor(std::make_unique<BandejaSistema>(), QCoreApplication::applicationDirPath());
    QObject::connect(&unica, &InstanciaUnica::Mostrar, &monitor, &frmMonitor::AbrirVentana);
    QObject::connect(&monitor, &frmMonitor::Terminado, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (!monitor.Cargar())
        return 1;
    return app.exec();
}

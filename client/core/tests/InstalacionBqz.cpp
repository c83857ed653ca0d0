/*
 * Points the global hooks of MainMod, UtilsGUI and plataforma::Mensajes at one test installation
 * and puts them back at destruction, so two such objects must not overlap.
 */
#include "InstalacionBqz.h"

#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAsistente.h"

#include <QApplication>

namespace salvix::test {

InstalacionBqz::InstalacionBqz()
{
    plataforma::Mensajes::Establecer(mensajes);
    MainMod::EstablecerCarpetaProgramas(Programas());
    MainMod::EstablecerTerminar([this](int codigo) { terminaciones.append(codigo); });
    MainMod::ResultadoClave = 0;
}

InstalacionBqz::~InstalacionBqz()
{
    // Members outlive the destructor's body, so the session is emptied here, before the hooks are
    // undone.
    sesion.objCom.reset();
    sesion.objConfig.reset();
    MainMod::EstablecerTerminar(nullptr);
    MainMod::EstablecerCarpetaProgramas(QString());
    UtilsGUI::EstablecerAsistenteInicial(nullptr);
    plataforma::Mensajes::Establecer(nullptr);
}

QPointer<QTimer> AlMostrarseModal(const char *clase, std::function<void(QWidget *)> accion)
{
    auto *temporizador = new QTimer;
    temporizador->setInterval(10);
    QObject::connect(temporizador, &QTimer::timeout, [temporizador, clase, accion = std::move(accion)] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(clase) || !modal->isVisible())
            return;
        // Stopped before `accion`, whose own event loop would otherwise let the timer fire again
        // for the same dialog.
        temporizador->stop();
        temporizador->deleteLater();
        accion(modal);
    });
    temporizador->start();
    return temporizador;
}

} // namespace salvix::test

#pragma once

#include "client/core/SesionBqz.h"
#include "testsupport/InstalacionPrueba.h"
#include "testsupport/MensajesGrabados.h"

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace salvix::test {

// The test kit's workstation as bqz sees it: MainMod is pointed at its program
// folder, its messages go to `mensajes`, and the end of the process is recorded
// in `terminaciones` instead of done. All of it is undone at destruction.
// `sesion` stands for the process's settings and client that bqz's
// composition root owns.
class InstalacionBqz : public InstalacionPrueba
{
public:
    InstalacionBqz();
    ~InstalacionBqz();
    InstalacionBqz(const InstalacionBqz &) = delete;
    InstalacionBqz &operator=(const InstalacionBqz &) = delete;

    std::shared_ptr<MensajesGrabados> mensajes = std::make_shared<MensajesGrabados>();
    QList<int> terminaciones;
    SesionBqz sesion;
};

// Runs `accion` on the modal dialog of class `clase` as soon as it is shown.
// The answer is the watching timer; deleting it stops the watch.
QPointer<QTimer> AlMostrarseModal(const char *clase, std::function<void(QWidget *)> accion);

} // namespace salvix::test

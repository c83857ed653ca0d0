#pragma once

#include "plataforma/RelojFijo.h"
#include "testsupport/AbridorGrabado.h"
#include "testsupport/MensajesGrabados.h"

#include <QDateTime>

#include <memory>

namespace espacio::prueba {

// For the life of the object, the message boxes, the URL opener and the
// clock are the test kit's fakes (the clock stands at the moment given). The
// system's own come back at destruction.
class CosturasPrueba
{
public:
    explicit CosturasPrueba(const QDateTime &ahora);
    ~CosturasPrueba();
    CosturasPrueba(const CosturasPrueba &) = delete;
    CosturasPrueba &operator=(const CosturasPrueba &) = delete;

    const std::shared_ptr<salvix::test::MensajesGrabados> mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    const std::shared_ptr<salvix::test::AbridorGrabado> abridor = std::make_shared<salvix::test::AbridorGrabado>();
    const std::shared_ptr<plataforma::RelojFijo> reloj;
};

} // namespace espacio::prueba

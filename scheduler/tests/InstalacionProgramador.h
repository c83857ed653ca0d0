#pragma once

#include "plataforma/Reloj.h"
#include "scheduler/EntornoProgramador.h"
#include "testsupport/InstalacionPrueba.h"

#include <memory>

namespace prueba {

// The test kit's workstation, set up as the first-run wizard leaves it, with
// a copy of the built Programador in its program folder when asked, and the
// environment of an in-process scheduler of it.
class InstalacionProgramador : public salvix::test::InstalacionPrueba
{
public:
    explicit InstalacionProgramador(bool conPrograma = false);

    QString Ejecutable() const { return Programas() + QStringLiteral("/Programador"); }

    // An environment for an in-process scheduler of this installation.
    EntornoProgramador Entorno(std::shared_ptr<plataforma::Reloj> reloj, qint64 ticks = 3600000) const;
};

} // namespace prueba

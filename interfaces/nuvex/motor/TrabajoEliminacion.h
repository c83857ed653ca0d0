#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <memory>

namespace nuvex {

class CacheArchivos;

// One deletion run: the marked files of a stored copy's contents are deleted
// from every stored copy of its catalogue on the service, and their entries
// leave the cache (the next copy of such a file is full). The run leaves a
// record of its own in the account's event log.
class TrabajoEliminacion
{
public:
    struct Parametros
    {
        CatalogoCopiaPtr catalogo;
        ClientePeticionesPtr cliente;
        std::shared_ptr<CacheArchivos> cache;
    };
    struct Resultado
    {
        bool ok = false;
        PeticionesMotor::Cuota cuota;
    };

    TrabajoEliminacion(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe);
    Resultado Ejecutar();

private:
    void Eliminar(PeticionesMotor &peticiones, Resultado &resultado);

    Parametros m_p;
    PuenteLlamante &m_puente;
    InformeMotor &m_informe;
};

} // namespace nuvex

#pragma once

#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/OpcionesRestauracion.h"

#include <QString>

namespace salvix::banco {

// One measured phase of our engine, run in a process of its own so that its
// time and peak memory are its own: "preparar" (a fresh embedded service with
// one account and a fresh local database), "copia" (a backup of the source
// folder) and "restauracion" (the newest stored copy restored under a base
// folder, dates and attributes kept). The cipher key comes in the environment
// variable SALVIX_BANCO_CLAVE, never on the command line.
class FaseSalvix
{
public:
    // Answers the process's exit code (0: the phase ended without errors).
    static int Ejecutar(const QString &fase, const QString &trabajo, const QString &origen, const QString &destino);

    // The pieces of the phases, for another program that runs them its own
    // way (the monitors' phase): a fresh service and database in `trabajo`
    // (0 when made), the settings that reach them, the catalogue of a
    // backup of `origen`, and the newest stored copy's contents with its id
    // (null when it could not be read) and the options of its restore under
    // `destino`.
    static int Preparar(const QString &trabajo);
    static nuvex::ConfiguracionPtr Configuracion(const QString &trabajo);
    static nuvex::CatalogoCopiaPtr CatalogoOrigen(const QString &origen);
    static nuvex::CatalogoCopiaPtr UltimaCopia(nuvex::ClientePeticiones &cliente, qint64 &id);
    static nuvex::OpcionesRestauracionPtr OpcionesDestino(const QString &destino);

    static inline const QString Catalogo = QStringLiteral("Banco");
    static inline const QString Usuario = QStringLiteral("BANCO01");
};

} // namespace salvix::banco

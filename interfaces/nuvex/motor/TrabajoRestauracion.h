#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/OpcionesRestauracion.h"
#include "nuvex/motor/PuenteLlamante.h"

#include <QString>

#include <functional>
#include <memory>

namespace nuvex {

// One restore run of the marked files of a stored copy, on the engine's
// worker thread. Each file is rebuilt from the versions the service names
// for it in that copy (its full version, and the difference the copy
// recorded), its pieces fetched, checked against their identifiers,
// deciphered and inflated by a pool of workers; the result is checked
// against the recorded content hash and size before it replaces anything.
// Paths are confined to the restore's root (DestinoRestauracion); a file
// whose path could leave it, whose key is not the current one or whose data
// is damaged or missing is an error of that file alone.
class TrabajoRestauracion
{
public:
    struct Parametros
    {
        CatalogoCopiaPtr catalogo;
        qint64 idBackup = 0;
        OpcionesRestauracionPtr opciones;
        QString claveCifrado;
        QString rutaTmp;
        // The cache folder, where the account's salt is kept between runs.
        QString rutaCache;
        ClientePeticionesPtr cliente;
        // Asked on the calling thread; none: existing files are kept.
        std::function<bool(const QString &)> pregunta;
        int hilos = 0;
    };
    struct Resultado
    {
        bool ok = false;
        bool cancelado = false;
    };

    TrabajoRestauracion(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe);
    ~TrabajoRestauracion();
    TrabajoRestauracion(const TrabajoRestauracion &) = delete;
    TrabajoRestauracion &operator=(const TrabajoRestauracion &) = delete;

    Resultado Ejecutar();

private:
    struct Estado;
    std::unique_ptr<Estado> d;
};

} // namespace nuvex

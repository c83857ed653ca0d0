#include "nuvex/motor/EnvioPorPartes.h"

#include "nuvex/motor/ComunTrabajos.h"

#include <utility>
#include <vector>

namespace nuvex {

void EnvioPorPartes::Todo(qsizetype n, const Enviar &enviar, const Rechazado &rechazado)
{
    if (n <= 0)
        return;
    try {
        enviar(0, n);
    } catch (const Error &e) {
        if (ComunTrabajos::FatalEnCopia(e.Numero()))
            throw;
        TrasRechazo(n, e, enviar, rechazado);
    }
}

void EnvioPorPartes::TrasRechazo(qsizetype n, const Error &error, const Enviar &enviar, const Rechazado &rechazado)
{
    // A lone item is not sent again, as the refusal at hand is already its own.
    if (n == 1) {
        rechazado(0, error);
        return;
    }
    // The parts still to send, the next one last: the items go in their order.
    std::vector<std::pair<qsizetype, qsizetype>> partes {{n / 2, n}, {0, n / 2}};
    while (!partes.empty()) {
        const auto [desde, hasta] = partes.back();
        partes.pop_back();
        try {
            enviar(desde, hasta);
        } catch (const Error &e) {
            if (ComunTrabajos::FatalEnCopia(e.Numero()))
                throw;
            if (hasta - desde == 1) {
                rechazado(desde, e);
                continue;
            }
            // With n = 5 the first parts are [0, 2) and [2, 5); if [2, 5) is refused, medio is 3,
            // giving [2, 3) and [3, 5). Neither half is empty, since at least two items remain
            // here.
            const qsizetype medio = desde + (hasta - desde) / 2;
            partes.emplace_back(medio, hasta);
            partes.emplace_back(desde, medio);
        }
    }
}

} // namespace nuvex

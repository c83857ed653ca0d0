#pragma once

#include "nuvex/base/Error.h"

#include <QtGlobal>

#include <functional>

namespace nuvex {

// A list of files (or folders) the service took in one request and refused
// for what one of them holds (a path it does not take, a name twice): its
// halves are sent again, and theirs, down to the single items refused, so
// that only those fail, each with the service's own reason, and every other
// item is recorded. The service records a request whole or not at all, so a
// part sent again was never recorded before. A failure after which no
// request of the run can succeed (ComunTrabajos::FatalEnCopia) is raised as
// it came, the items not told yet left to the caller.
class EnvioPorPartes
{
public:
    // Sends items [desde, hasta) in one request; raises the service's Error when refused.
    using Enviar = std::function<void(qsizetype desde, qsizetype hasta)>;
    // An item refused on its own, with the refusal.
    using Rechazado = std::function<void(qsizetype indice, const Error &error)>;

    // Sends the `n` items, whole first.
    static void Todo(qsizetype n, const Enviar &enviar, const Rechazado &rechazado);
    // After items [0, n) were refused together with `error`.
    static void TrasRechazo(qsizetype n, const Error &error, const Enviar &enviar, const Rechazado &rechazado);
};

} // namespace nuvex

// The reader of a stored piece of extended attributes (what a restore gets back from the service). Besides the
// sanitizers' findings, a form it takes that does not write back to the same bytes, an attribute of a namespace
// a backup does not keep, and any exception other than nuvex::Error abort.
#include "nuvex/base/Error.h"
#include "nuvex/motor/AtributosExtendidos.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t largo)
{
    using nuvex::AtributosExtendidos;
    const QByteArray forma(reinterpret_cast<const char *>(datos), qsizetype(largo));
    AtributosExtendidos::Lista lista;
    try {
        lista = AtributosExtendidos::Analizar(forma);
    } catch (const nuvex::Error &) {
        return 0;
    }
    for (const AtributosExtendidos::Atributo &a : lista) {
        if (!AtributosExtendidos::SeGuarda(a.nombre) || a.valor.size() > AtributosExtendidos::kValorMaximo)
            std::abort();
    }
    if (AtributosExtendidos::Serializar(lista) != forma)
        std::abort();
    return 0;
}

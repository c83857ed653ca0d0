// Linked into every test program that links the request channel: the
// endpoint `local` reaches the real service there, as in the programs, which
// install it at start. Installed while the program's static objects are
// built, before main runs the cases.
#include "server/ServicioLocal.h"

namespace {

[[maybe_unused]] const bool instalado = [] {
    servicio::ServicioLocal::Instalar();
    return true;
}();

} // namespace

/*
 * Copies a host by value into a new shared object.
 */
#include "nuvex/ajustes/Host.h"

namespace nuvex {

std::shared_ptr<Host> Host::Clonar() const
{
    return std::make_shared<Host>(*this);
}

} // namespace nuvex

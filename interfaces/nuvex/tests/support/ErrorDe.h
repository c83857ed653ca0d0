#pragma once

#include "nuvex/base/Error.h"

#include <gtest/gtest.h>

#include <functional>

namespace nuvex::prueba {

// The number of the library error the call raises, 0 when it raises none; a
// raised error must say what went wrong.
inline int ErrorDe(const std::function<void()> &llamada)
{
    try {
        llamada();
    } catch (const nuvex::Error &e) {
        EXPECT_FALSE(e.Descripcion().isEmpty());
        return e.Numero();
    }
    return 0;
}

} // namespace nuvex::prueba

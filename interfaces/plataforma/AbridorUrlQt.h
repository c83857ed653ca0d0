#pragma once

#include "plataforma/AbridorUrl.h"

namespace plataforma {

// Hands checked addresses to the desktop through QDesktopServices.
class AbridorUrlQt : public AbridorUrl
{
public:
    bool Entregar(const QUrl &url) override;
};

} // namespace plataforma

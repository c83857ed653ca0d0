#pragma once

#include "plataforma/AbridorUrl.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace salvix::test {

// The desktop's handler of a test: records every address that passed the
// filter and opens none; answers `acepta`.
class AbridorGrabado : public plataforma::AbridorUrl
{
public:
    bool Entregar(const QUrl &url) override;
    // The addresses given, as text, in order.
    QStringList Direcciones() const;

    QList<QUrl> entregadas;
    bool acepta = true;
};

} // namespace salvix::test

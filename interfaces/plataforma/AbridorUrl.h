#pragma once

#include <QString>
#include <QUrl>

#include <memory>

namespace plataforma {

// Opens addresses and files with the desktop's handler. Only http and https
// addresses with a host, mailto addresses and existing local files pass the
// filter; anything else (file: or javascript: addresses, custom schemes that
// start programs) is refused before the desktop sees it. A local file must be
// a readable, non-executable regular file and no desktop entry: the desktop
// would run those instead of showing them.
//
// The instance in place hands the checked address to /usr/bin/xdg-open through
// LanzadorProcesos; programs with a display put an AbridorUrlQt in place,
// tests a fake that records what it was given.
class AbridorUrl
{
public:
    virtual ~AbridorUrl();
    // Gives an address that passed the filter to the desktop.
    [[nodiscard]] virtual bool Entregar(const QUrl &url) = 0;

    static bool EsUrlPermitida(const QUrl &url);
    static bool EsArchivoPermitido(const QString &ruta);
    // False, without touching the desktop, for an address or file the filter
    // refuses; else what the instance in place answers.
    [[nodiscard]] static bool AbrirUrl(const QUrl &url);
    [[nodiscard]] static bool AbrirArchivo(const QString &ruta);

    static std::shared_ptr<AbridorUrl> Actual();
    // nullptr puts the display-free instance back.
    static void Establecer(std::shared_ptr<AbridorUrl> abridor);
};

} // namespace plataforma

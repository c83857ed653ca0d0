#pragma once

#include <QLatin1String>
#include <QString>

namespace nuvex {

// The rule every file and catalogue name follows, here so that the catalogue
// and the shared utilities above the library apply one and the same rule.
class CaracteresNombre
{
public:
    // The characters that no file or catalogue name may hold.
    static constexpr QLatin1String Prohibidos {"\\/:*?\"<>|"};

    // True when no character of `prohibidos` occurs in the text.
    static bool Sin(const QString &texto, const QString &prohibidos);
    // Same, and the text holds no control character (0 to 31 and 127) either.
    static bool SinNiControl(const QString &texto, const QString &prohibidos);
};

} // namespace nuvex

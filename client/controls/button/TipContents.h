#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace controles {

// What the button's own tip window shows, made when the pointer makes the button hot.
struct TipContents
{
    static constexpr int MaxWidth = 240;

    QString title;
    // 0 none, 1 information, 2 warning, 3 error.
    int icon = 0;
    QString text;
    // Absent: the system's tooltip colour. Otherwise 0x00BBGGRR.
    std::optional<uint32_t> background;
    bool balloon = false;
    bool rightToLeft = false;

    bool operator==(const TipContents &) const = default;
};

} // namespace controles

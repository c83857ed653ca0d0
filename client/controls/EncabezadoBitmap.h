#pragma once

#include <cstdint>

namespace controles {

// The header of a device-independent bitmap, with the field names and values of the Windows format.
struct EncabezadoBitmap
{
    int32_t biSize = 40;
    int32_t biWidth = 0;
    // Negative when the rows come top row first, positive when they come bottom row first.
    int32_t biHeight = 0;
    int16_t biPlanes = 1;
    int16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    // Entries of the palette in use; 0 means the whole palette of the depth.
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;

    bool operator==(const EncabezadoBitmap &) const = default;
};

} // namespace controles

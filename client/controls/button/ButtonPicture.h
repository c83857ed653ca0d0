#pragma once

#include <QMetaType>

#include <cstdint>
#include <vector>

namespace controles {

// A picture of the button: a bitmap (24 bits, or 32 bits with straight alpha) or an icon (always with alpha), held
// as width x height pixels, row by row from the top, each 0xAABBGGRR (colour in the button's layout, alpha in the
// high byte). A 24-bit bitmap ignores the alpha byte.
struct ButtonPicture
{
    enum class Kind { None, Bitmap, Icon };

    Kind kind = Kind::None;
    int width = 0;
    int height = 0;
    bool alpha32 = false;
    std::vector<uint32_t> pixels;
    // The same picture drawn again with detailScale pixels to each of its own along each side (2: a 64 x 64 drawing of
    // a 32 x 32 picture), in the same layout; a surface with more device pixels than logical ones draws it in place
    // of enlarging `pixels`. 0 and empty when the picture has only its own pixels, as one read from a file.
    int detailScale = 0;
    std::vector<uint32_t> detailPixels;

    bool IsEmpty() const { return kind == Kind::None || width < 1 || height < 1; }
    uint32_t Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
    bool HasDetail() const
    {
        return detailScale >= 2 && !IsEmpty()
            && detailPixels.size()
            == static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(detailScale)
                * static_cast<size_t>(detailScale);
    }
    bool operator==(const ButtonPicture &) const = default;
};

} // namespace controles

Q_DECLARE_METATYPE(controles::ButtonPicture)

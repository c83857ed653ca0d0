#pragma once

#include <array>
#include <cstdint>

namespace controles {

// The system colours the button draws with, by the Windows colour index (0 to 30), as 0x00BBGGRR. The Qt edge fills
// a table from the application palette; tests inject a fixed one.
class SystemColours
{
public:
    static constexpr int AppWorkspace = 12;
    static constexpr int ButtonFace = 15;
    static constexpr int ButtonShadow = 16;
    static constexpr int GrayText = 17;
    static constexpr int ButtonText = 18;
    static constexpr int ButtonHighlight = 20;
    static constexpr int DarkShadow = 21;
    static constexpr int Light = 22;
    static constexpr int InfoBackground = 24;
    static constexpr int Count = 31;

    // A classic light table, so that a control drawn without a palette still looks like a button.
    SystemColours();

    uint32_t Colour(int indice) const;
    void SetColour(int indice, uint32_t color);

    // An OLE colour as RGB: an RGB value unchanged, 0x80000000 + index from the table, 0x02BBGGRR as its low 24
    // bits; -1 for anything else (drawn as its low 24 bits, white).
    int32_t TranslateColor(int32_t oleColor) const;
    // TranslateColor made drawable.
    uint32_t Rgb(int32_t oleColor) const { return static_cast<uint32_t>(TranslateColor(oleColor)) & 0xFFFFFF; }

private:
    std::array<uint32_t, Count> m_tabla {};
};

} // namespace controles

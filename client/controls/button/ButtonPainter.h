#pragma once

#include "ButtonCanvas.h"
#include "ButtonPicture.h"
#include "ButtonRegion.h"
#include "GdiRect.h"
#include "ITextEngine.h"
#include "IThemeEngine.h"

#include <cstdint>

namespace controles {

class ButtonModel;

// RedrawButton and what every look shares: the window region, the content step that places and draws the picture,
// the caption with its effects and the drop-down part, and the system colours. One painter per control: it keeps
// the rectangles of the last paint (a picture whose rectangle is not computed again stays where it was) and the
// theme answer, taken once.
class ButtonPainter
{
public:
    explicit ButtonPainter(ButtonModel &modelo)
        : m_modelo(modelo)
    {
    }

    // Paints the whole surface. The drawing state is local to the paint: a checked toggle draws as pressed without
    // the behaviour's ButtonState changing.
    void Paint(BufferPixeles &superficie, ITextEngine &texto, IThemeEngine *tema);
    // The same over a canvas of the button's logical size, whose surface may hold more device pixels: the looks,
    // the rectangles and the region stay in logical pixels.
    void Paint(ButtonCanvas &lienzo, ITextEngine &texto, IThemeEngine *tema);
    // CreateButtonRegion for the current style and the given size; the installed region becomes that one.
    const ButtonRegion &CreateButtonRegion(int ancho, int alto);
    const ButtonRegion &Region() const { return m_region; }

    // What the looks use during a paint.
    ButtonModel &Model() { return m_modelo; }
    ButtonCanvas &Canvas() { return *m_lienzo; }
    int State() const { return m_estado; }
    void SetState(int estado) { m_estado = estado; }
    uint32_t Back() const;
    uint32_t SystemColour(int indice) const;
    void MakeRegion() { CreateButtonRegion(m_lienzo->Width(), m_lienzo->Height()); }
    // DrawCaptionAndPicture.
    void Content();
    void PaintThemed(IThemeEngine &tema);

    // The rectangles of the last content step.
    const GdiRect &CaptionRect() const { return m_caption; }
    const GdiRect &PictureRect() const { return m_imagen; }
    const GdiRect &DropDownRect() const { return m_desplegable; }

private:
    bool IsThemed(IThemeEngine *tema);
    void CalcPictureRect(int pw, int ph, bool parteDesplegable);
    void DrawCaptionText(const GdiRect &rect, uint32_t color, int dx, int dy);
    void DrawCaptionEffects();
    uint32_t CaptionColour(bool hover) const;

    ButtonModel &m_modelo;
    ButtonRegion m_region;
    GdiRect m_caption;
    GdiRect m_imagen;
    GdiRect m_desplegable;
    bool m_temaComprobado = false;
    bool m_tematizado = false;
    // Valid during Paint only.
    ButtonCanvas *m_lienzo = nullptr;
    ITextEngine *m_texto = nullptr;
    int m_estado = 0;
};

} // namespace controles

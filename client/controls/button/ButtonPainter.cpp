/*
 * Draws the button the model describes, in the order background, look, content. Paint fills the
 * canvas, settles the drawing state and hands over to the look of the current style, while Content
 * lays out the caption first, derives the picture rectangle from it, and then draws picture,
 * caption effects, caption and drop-down symbol. The canvas and text engine are held through
 * pointers set only for the length of a Paint, so Content and the drawing helpers must run inside
 * one. The rectangles and the theme answer outlive the paint.
 */
#include "ButtonPainter.h"

#include "ButtonModel.h"
#include "ButtonStyles.h"
#include "ColorMath.h"
#include "DropDownGlyphs.h"
#include "PictureRenderer.h"

namespace controles {

namespace {

bool EnLista(int estilo, std::initializer_list<int> estilos)
{
    for (int e : estilos)
        if (e == estilo)
            return true;
    return false;
}

} // namespace

uint32_t ButtonPainter::Back() const
{
    return m_modelo.Colours().Rgb(m_modelo.BackColor());
}

uint32_t ButtonPainter::SystemColour(int indice) const
{
    return m_modelo.Colours().Colour(indice);
}

// Styles 2, 3, 7 and 9 take Round3, 6 and 10 take Round4, and the rest stay rectangular. The
// returned reference is to the member, so the next call or a themed paint changes what it shows.
const ButtonRegion &ButtonPainter::CreateButtonRegion(int ancho, int alto)
{
    const int estilo = m_modelo.ButtonStyle();
    ButtonRegion::Shape forma = ButtonRegion::Shape::Rectangle;
    if (EnLista(estilo, {2, 3, 7, 9}))
        forma = ButtonRegion::Shape::Round3;
    else if (EnLista(estilo, {6, 10}))
        forma = ButtonRegion::Shape::Round4;
    m_region = ButtonRegion(forma, ancho, alto);
    return m_region;
}

// The first call settles the answer for the life of the painter, and a null engine then counts as
// no theme. The null test is repeated on return because the caller dereferences the engine.
bool ButtonPainter::IsThemed(IThemeEngine *tema)
{
    if (!m_temaComprobado) {
        m_temaComprobado = true;
        m_tematizado = tema != nullptr && tema->Available();
    }
    return m_tematizado && tema != nullptr;
}

void ButtonPainter::Paint(BufferPixeles &superficie, ITextEngine &texto, IThemeEngine *tema)
{
    ButtonCanvas lienzo(superficie);
    Paint(lienzo, texto, tema);
}

void ButtonPainter::Paint(ButtonCanvas &lienzo, ITextEngine &texto, IThemeEngine *tema)
{
    m_lienzo = &lienzo;
    m_texto = &texto;
    // A style outside 0 to 13 draws nothing more, so this fill is then the whole button.
    lienzo.FillRect(0, 0, lienzo.Width(), lienzo.Height(), SystemColour(SystemColours::ButtonFace));
    const int estilo = m_modelo.ButtonStyle();
    m_estado = m_modelo.ButtonState();
    // A checked toggle or option button draws as pressed, except in styles 0 and 6, which keep the
    // model's state; there Content still picks the pressed picture through Checked.
    if (m_modelo.Mode() != 0 && estilo != 0 && estilo != 6 && m_modelo.Value())
        m_estado = 2;
    switch (estilo) {
    case 0:
    case 1:
    case 11:
    case 12:
        ButtonStyles::Classic(*this);
        break;
    case 13:
        if (IsThemed(tema)) {
            PaintThemed(*tema);
        } else {
            // This changes the style in the model, so Content and CreateButtonRegion, which read
            // it again, already see style 2 during this paint, though the local copy still says
            // 13.
            m_modelo.FallBackFromThemed();
            ButtonStyles::Style2(*this);
        }
        break;
    default:
        if (estilo >= 2 && estilo <= 10)
            ButtonStyles::Draw(*this, estilo);
        break;
    }
    // The canvas may be a local of the other overload and is gone once that returns, so neither
    // pointer may outlast the paint.
    m_lienzo = nullptr;
    m_texto = nullptr;
}

void ButtonPainter::PaintThemed(IThemeEngine &tema)
{
    // The engine's states start at 1: 0, 1 and 2 become 1, 2 and 3, and a disabled button is 4
    // whatever its state.
    const int estado = !m_modelo.Enabled() ? 4 : m_estado + 1;
    tema.PaintPushButton(*m_lienzo, estado);
    m_region = ButtonRegion(ButtonRegion::Shape::Rectangle, m_lienzo->Width(), m_lienzo->Height());
    Content();
}

uint32_t ButtonPainter::CaptionColour(bool hover) const
{
    if (!m_modelo.Enabled())
        return SystemColour(SystemColours::GrayText);
    return m_modelo.Colours().Rgb(hover ? m_modelo.ForeColorHover() : m_modelo.ForeColor());
}

void ButtonPainter::Content()
{
    ButtonModel &m = m_modelo;
    const int W = m_lienzo->Width();
    const int H = m_lienzo->Height();
    const int estilo = m.ButtonStyle();
    const bool parteDesplegable = m.DropDownSymbol() != 0 || m.DropDownSeparator();
    const int alineacion = m.PictureAlign();

    // The picture of the state.
    const ButtonPicture vacia;
    // Gives the first picture that isn't empty. It returns a reference whose address is kept, so
    // the candidates and the empty fallback are locals of Content, not of the lambda.
    const auto primera = [&](std::initializer_list<const ButtonPicture *> opciones) -> const ButtonPicture & {
        for (const ButtonPicture *p : opciones)
            if (!p->IsEmpty())
                return *p;
        return vacia;
    };
    const ButtonPicture down = m.PictureDown();
    const ButtonPicture hot = m.PictureHot();
    const ButtonPicture normal = m.PictureNormal();
    const ButtonPicture *actual = &normal;
    if (m_estado == 2 || m.Checked())
        actual = &primera({&down, &hot, &normal});
    else if (m_estado == 1)
        actual = &primera({&hot, &normal});
    const int pw = actual->IsEmpty() ? 0 : actual->width;
    const int ph = actual->IsEmpty() ? 0 : actual->height;

    // Caption: measured, then placed by CaptionAlign.
    int margen = 8;
    if (parteDesplegable)
        margen = (alineacion == 2 || alineacion == 3) ? 24 : 16;
    const QSize medida = m_texto->Measure(m.Caption(), W - margen, m.Font(), m.RightToLeft());
    const int tw = medida.width();
    const int th = medida.height();
    GdiRect c {0, 0, tw, th};
    switch (m.CaptionAlign()) {
    case 0:
        c = c.Moved(2, (H - th) / 2);
        break;
    case 1:
        // The picture's width counts in the centring: with W 100, pw 16 and tw 40 the caption
        // starts at 38. A picture above or below (5 to 8) takes no width, so pw / 2 comes off
        // again and it starts at 30, the true centre.
        c = c.Moved((W + pw - tw) / 2, (H - th) / 2);
        if (parteDesplegable)
            c = c.Moved(-8, 0);
        if (alineacion >= 5 && alineacion <= 8)
            c = c.Moved(-(pw / 2), 0);
        break;
    case 2:
        c = c.Moved(W - tw - 4, (H - th) / 2);
        break;
    default:
        break;
    }
    // Room for the picture.
    if (!normal.IsEmpty() && alineacion <= 8) {
        switch (alineacion) {
        case 0:
        case 1:
            if (m.CaptionAlign() != 1 && c.left < pw + 4) {
                c.left = pw + 4;
                c.right = c.right + pw + 4;
            }
            break;
        case 2:
        case 3:
            // With W 100, pw 16 and a caption at 56 to 96, the limit is 80 and the caption becomes
            // 36 to 80.
            if (c.right > W - pw - 4) {
                c.right = W - pw - 4;
                c.left = c.left - pw - 4;
            }
            if (m.CaptionAlign() == 1)
                c = c.Moved(-12, 0);
            break;
        case 4:
            if (m.CaptionAlign() == 1)
                c = c.Moved(-16, 0);
            break;
        case 5:
        case 6:
            c = c.Moved(0, ph / 2);
            break;
        case 7:
        case 8:
            c = c.Moved(0, -(ph / 2));
            break;
        default:
            break;
        }
    }
    if (m.CaptionAlign() == 2 && parteDesplegable)
        c = c.Moved(-16, 0);
    if (estilo == 13) {
        c.left = std::max(c.left, 4);
        c.top = std::max(c.top, 4);
        c.right = std::min(c.right, W - 4);
        c.bottom = std::min(c.bottom, H - 4);
    }
    // CalcPictureRect reads this member, so it must be stored first; otherwise the picture would
    // be placed against the caption of the previous paint.
    m_caption = c;

    if (!normal.IsEmpty())
        CalcPictureRect(pw, ph, parteDesplegable);

    // A box 15 pixels wide at the right edge; H 24 gives 5 to 20, and an odd H leaves a half to
    // round.
    if (m.DropDownSymbol() != 0)
        m_desplegable = {W - 15, ColorMath::RoundHalfEven(H / 2.0 - 7), W, ColorMath::RoundHalfEven(H / 2.0 + 8)};
    // The separator is dropped when the caption reaches into the last 8 pixels. Its two shades
    // come from pixel (7, 7), so the look must have painted its background before.
    if (m.DropDownSeparator() && m_caption.right < W - 8) {
        m_lienzo->DrawLine(W - 16, 3, W - 16, H - 3, ColorMath::ShiftColor(m_lienzo->GetPixel(7, 7), -0.1f));
        m_lienzo->DrawLine(W - 15, 3, W - 15, H - 3, ColorMath::ShiftColor(m_lienzo->GetPixel(7, 7), 0.1f));
    }

    // The pressed offset goes on copies, because m_imagen is not recomputed at every paint and
    // would creep a pixel each time. m_caption is laid out afresh above, so it can be moved in
    // place.
    GdiRect imagen = m_imagen;
    GdiRect desplegable = m_desplegable;
    if (m_estado == 2 && EnLista(estilo, {0, 1, 5, 6, 7, 10, 11, 12})) {
        m_caption = m_caption.Moved(1, 1);
        imagen = imagen.Moved(1, 1);
        desplegable = desplegable.Moved(1, 1);
    }

    const PictureRenderer pintor(m, m_estado);
    const bool empujar = m.PicturePushOnHover() && m_estado == 1;
    // On hover the picture is lifted two pixels up and left over its own grey silhouette, which
    // takes the place of the shadow.
    if (empujar) {
        pintor.Draw(*m_lienzo, *actual, imagen.left, imagen.top, m.Colours().TranslateColor(0xC0C0C0));
        pintor.Draw(*m_lienzo, *actual, imagen.left - 2, imagen.top - 2, PictureRenderer::NoSilhouette);
    } else {
        pintor.Draw(*m_lienzo, *actual, imagen.left, imagen.top, PictureRenderer::NoSilhouette);
    }
    if (m.PictureShadow() && !empujar)
        pintor.DrawShadow(*m_lienzo, *actual, imagen.left, imagen.top);

    if (m.CaptionEffects() != 0)
        DrawCaptionEffects();
    DrawCaptionText(m_caption, CaptionColour(m_estado == 1), 0, 0);

    if (m.DropDownSymbol() != 0) {
        // In these styles the symbol moves a second pixel, two in all; in 5 and 10 it keeps to
        // one.
        if (m_estado == 2 && EnLista(estilo, {0, 1, 6, 7, 11, 12}))
            desplegable = desplegable.Moved(1, 1);
        const uint32_t color = m.Enabled() ? m.Colours().Rgb(m.ForeColor()) : SystemColour(SystemColours::GrayText);
        DropDownGlyphs::Draw(*m_lienzo, m.DropDownSymbol(), desplegable.left, desplegable.top, color);
    }
}

// Alignments 1, 3, 6 and 8 hang the picture on the caption, while 0, 2, 5 and 7 start from the
// button's edge. A blank caption, even one of spaces, centres it as alignment 4 does. An alignment
// not listed leaves the previous rectangle, size included.
void ButtonPainter::CalcPictureRect(int pw, int ph, bool parteDesplegable)
{
    const ButtonModel &m = m_modelo;
    const int W = m_lienzo->Width();
    const int H = m_lienzo->Height();
    const int alineacion = m.PictureAlign();
    const GdiRect &c = m_caption;
    int x = m_imagen.left;
    int y = m_imagen.top;
    if (alineacion != 4 && !m.Caption().trimmed().isEmpty()) {
        switch (alineacion) {
        case 0:
            x = 3;
            y = (H - ph) / 2;
            break;
        case 1:
            x = c.left - pw - 4;
            y = (H - ph) / 2;
            break;
        case 2:
        case 3:
            x = alineacion == 2 ? W - pw - 3 : c.right + 4;
            y = (H - ph) / 2;
            if (parteDesplegable)
                x -= 16;
            // Keeps the picture clear of the caption: with W 100, pw 16 and a drop-down part,
            // alignment 2 gives 65, but a caption ending at 70 pushes it to 72.
            x = std::max(x, c.right + 2);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
            x = (W - pw) / 2;
            y = alineacion == 5 ? 4 : alineacion == 6 ? c.top - ph - 2 : alineacion == 7 ? H - ph - 4 : c.bottom + 2;
            if (parteDesplegable)
                x -= 8;
            break;
        default:
            return;
        }
    } else {
        x = (W - pw) / 2;
        y = (H - ph) / 2;
        if (parteDesplegable)
            x -= 8;
    }
    m_imagen = {x, y, x + pw, y + ph};
}

void ButtonPainter::DrawCaptionText(const GdiRect &rect, uint32_t color, int dx, int dy)
{
    if (m_modelo.Caption().isEmpty())
        return;
    m_texto->Draw(*m_lienzo, rect.Moved(dx, dy), m_modelo.Caption(), color, m_modelo.Font(), m_modelo.RightToLeft());
}

// Draws shifted copies first and the caption over them, so the copies show only around the
// letters. Effects 4 and 5 use all four diagonals to form an outline; an unlisted value draws
// nothing here. Content draws the caption once more afterwards, in the hover colour if that
// applies.
void ButtonPainter::DrawCaptionEffects()
{
    const uint32_t base = Back();
    const int efecto = m_modelo.CaptionEffects();
    const GdiRect &r = m_caption;
    switch (efecto) {
    case 1:
        DrawCaptionText(r, ColorMath::ShiftColor(base, 0.14f), -1, -1);
        break;
    case 2:
        DrawCaptionText(r, ColorMath::ShiftColor(base, 0.14f), 1, 1);
        break;
    case 3:
        DrawCaptionText(r, m_modelo.Colours().Rgb(0xC0C0C0), 1, 1);
        break;
    case 4:
    case 5: {
        const uint32_t color = ColorMath::ShiftColor(base, efecto == 4 ? 0.1f : -0.1f);
        DrawCaptionText(r, color, 1, 1);
        DrawCaptionText(r, color, 1, -1);
        DrawCaptionText(r, color, -1, 1);
        DrawCaptionText(r, color, -1, -1);
        break;
    }
    default:
        return;
    }
    DrawCaptionText(r, CaptionColour(false), 0, 0);
}

} // namespace controles

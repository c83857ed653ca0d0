/*
 * Paints each button look straight onto the painter's canvas. A look wraps the painter in a Trazo,
 * which gathers canvas, model, size and back colour for one paint, then chooses its colours from
 * the enabled and checked flags, the scheme and the painter's state, where 0 is the normal look
 * and 2 the pressed one. Later calls paint over earlier ones, so the order of fills, content,
 * lines, frames and corner marks is part of each look. The looks that have a disabled variant test
 * for it before anything else.
 */
#include "ButtonStyles.h"

#include "ButtonModel.h"
#include "ButtonPainter.h"
#include "ColorMath.h"

namespace controles {

namespace {

constexpr uint32_t Blanco = 0xFFFFFF;

// Moves all three channels by the same step: S(c, -0.2f) takes 51 from each and stops at 0.
uint32_t S(uint32_t c, float f)
{
    return ColorMath::ShiftColor(c, f);
}

// Used with white to get a paler tone: a channel of 200 averaged with 255 is 227.5, which rounds
// to 228.
uint32_t Avg(uint32_t a, uint32_t b)
{
    return ColorMath::AverageColor(a, b);
}

// Halves go to the even number, so a height of 21 has its half at 10 and a height of 23 has it at
// 12.
int Round(double v)
{
    return ColorMath::RoundHalfEven(v);
}

// The notation of the looks over one paint.
struct Trazo
{
    // Members are initialised in the order they are declared, and half is computed from H, so H
    // has to stay declared before it. Size and back colour are read once here, while State() and
    // Checked() ask the painter and the model each time.
    explicit Trazo(ButtonPainter &pintor)
        : p(pintor)
        , c(pintor.Canvas())
        , m(pintor.Model())
        , W(c.Width())
        , H(c.Height())
        , back(pintor.Back())
        , half(Round(H / 2.0))
    {
    }

    void Fill(uint32_t color) { c.FillRect(0, 0, W, H, color); }
    // Vertical gradient, c1 at the top.
    void G(int x, int y, int w, int h, uint32_t c1, uint32_t c2) { c.DrawGradient(x, y, w, h, c1, c2, 1); }
    // Horizontal gradient, c1 at the left.
    void GH(int x, int y, int w, int h, uint32_t c1, uint32_t c2) { c.DrawGradient(x, y, w, h, c1, c2, 0); }
    void Line(int x1, int y1, int x2, int y2, uint32_t color) { c.DrawLine(x1, y1, x2, y2, color); }
    // Takes a size, while FrameRect takes the right and bottom edges: Frame(1, 1, W - 2, H - 2)
    // passes 1, 1, W - 1, H - 1, the ring just inside the outer frame.
    void Frame(int x, int y, int w, int h, uint32_t color) { c.FrameRect(x, y, x + w, y + h, color); }
    void Corners(uint32_t color) { c.DrawCornerPixels(color); }
    void Region() { p.MakeRegion(); }
    // The flat normal look several styles share.
    void FlatNormal()
    {
        Region();
        Fill(back);
        Content();
    }
    void Content() { p.Content(); }
    int State() const { return p.State(); }
    bool Checked() const { return m.Checked(); }

    ButtonPainter &p;
    ButtonCanvas &c;
    ButtonModel &m;
    const int W;
    const int H;
    const uint32_t back;
    const int half;
};

} // namespace

// Styles outside 2 to 10 draw nothing here, so 0, 1, 11 and 12 have to be sent to Classic by the
// caller.
void ButtonStyles::Draw(ButtonPainter &p, int estilo)
{
    switch (estilo) {
    case 2:
        Style2(p);
        break;
    case 3:
        Style3(p);
        break;
    case 4:
        Style4(p);
        break;
    case 5:
        Style5(p);
        break;
    case 6:
        Style6(p);
        break;
    case 7:
        Style7(p);
        break;
    case 8:
        Style8(p);
        break;
    case 9:
        Style9(p);
        break;
    case 10:
        Style10(p);
        break;
    default:
        break;
    }
}

void ButtonStyles::DrawEdge(ButtonPainter &p, int l, int t, int r, int b, Edge borde)
{
    ButtonCanvas &c = p.Canvas();
    // One ring, one pixel thick, lying inset pixels inside the rectangle. The top and left strips
    // stop a pixel short, so the top right and bottom left corners take the second colour. For a
    // 10 x 10 rectangle at inset 1 the top strip covers columns 1 to 7 and the right strip is
    // column 8.
    const auto anillo = [&](int inset, uint32_t arribaIzquierda, uint32_t abajoDerecha) {
        const int x0 = l + inset;
        const int y0 = t + inset;
        const int x1 = r - inset;
        const int y1 = b - inset;
        // A rectangle too small for the inner ring skips it: at 2 pixels wide, inset 1 gives x0 =
        // x1 = 1.
        if (x1 <= x0 || y1 <= y0)
            return;
        c.FillRect(x0, y0, x1 - 1, y0 + 1, arribaIzquierda);
        c.FillRect(x0, y0, x0 + 1, y1 - 1, arribaIzquierda);
        c.FillRect(x0, y1 - 1, x1, y1, abajoDerecha);
        c.FillRect(x1 - 1, y0, x1, y1, abajoDerecha);
    };
    const uint32_t luz = p.SystemColour(SystemColours::Light);
    const uint32_t oscura = p.SystemColour(SystemColours::DarkShadow);
    const uint32_t brillo = p.SystemColour(SystemColours::ButtonHighlight);
    const uint32_t sombra = p.SystemColour(SystemColours::ButtonShadow);
    switch (borde) {
    case Edge::Raised:
        anillo(0, luz, oscura);
        anillo(1, brillo, sombra);
        break;
    case Edge::RaisedInner:
        anillo(0, brillo, sombra);
        break;
    // Uses the two colour pairs of the raised edge, each turned round, with the inner pair now
    // outside and the outer pair inside.
    case Edge::Sunken:
        anillo(0, sombra, brillo);
        anillo(1, oscura, luz);
        break;
    }
}

// The disabled test comes first and the checked test second, so a disabled button keeps its raised
// edge even when checked, and an enabled checked one looks the same in every state. The disabled
// forms of styles 11 and 12 get the content without an edge.
void ButtonStyles::Classic(ButtonPainter &p)
{
    Trazo d(p);
    const int estilo = d.m.ButtonStyle();
    const auto borde = [&](Edge e) { DrawEdge(p, 0, 0, d.W, d.H, e); };
    if (!d.m.Enabled()) {
        if (estilo == 0)
            borde(Edge::Raised);
        else if (estilo == 1)
            borde(Edge::RaisedInner);
        d.Content();
        return;
    }
    if (d.Checked()) {
        d.Fill(S(d.back, 0.02f));
        d.Content();
        if (estilo != 12)
            borde(Edge::Sunken);
        if (estilo == 0 && d.m.ShowFocusRect() && d.m.HasFocus())
            d.Frame(4, 4, d.W - 7, d.H - 7, p.SystemColour(SystemColours::AppWorkspace));
        return;
    }
    const int estado = d.State();
    if (estado == 0)
        d.Region();
    d.Fill(d.back);
    d.Content();
    if (estado == 2) {
        if (estilo == 0) {
            d.Frame(1, 1, d.W - 2, d.H - 2, 0x99A8AC);
            d.Frame(0, 0, d.W, d.H, 0x000000);
        } else if (estilo == 11) {
            borde(Edge::Sunken);
        } else {
            // Reached by styles 1 and 12. The second frame is one pixel larger than the surface,
            // so its right and bottom sides fall at column W and row H, outside it. Grey therefore
            // replaces the white only along the top and left.
            d.Frame(0, 0, d.W, d.H, Blanco);
            d.Frame(0, 0, d.W + 1, d.H + 1, p.SystemColour(SystemColours::GrayText));
        }
        return;
    }
    // Only states 0 and 1 get here. Styles 0 and 1 have their edge in both, while 11 and 12 stay
    // flat until state 1.
    if (estilo == 0)
        borde(Edge::Raised);
    else if (estilo == 1 || (estilo == 12 && estado == 1))
        borde(Edge::RaisedInner);
    else if (estilo == 11 && estado == 1)
        borde(Edge::Raised);
    // Repeats the raised edge one pixel smaller to make room for the black outline. That outline
    // then covers the top and left of the AppWorkspace frame, whose colour remains only along
    // column W - 2 and row H - 2.
    if (estilo == 0 && (d.m.HasFocus() || d.m.ShowsAsDefault())) {
        DrawEdge(p, 0, 0, d.W - 1, d.H - 1, Edge::Raised);
        d.Frame(0, 0, d.W - 1, d.H - 1, p.SystemColour(SystemColours::AppWorkspace));
        d.Frame(0, 0, d.W, d.H, 0x000000);
    }
}

void ButtonStyles::Style2(ButtonPainter &p)
{
    Trazo d(p);
    const uint32_t back = d.back;
    const int W = d.W;
    const int H = d.H;
    if (!d.m.Enabled()) {
        d.Region();
        d.Fill(Avg(p.SystemColour(SystemColours::ButtonFace), S(back, 0.1f)));
        d.Content();
        d.Frame(0, 0, W, H, S(back, -0.1f));
        d.Corners(S(back, -0.1f));
        return;
    }
    const bool esquema2 = d.m.ColorScheme() == 2;
    // The body shared by states 0 and 1. Scheme 2 breaks the gradient at mid-height; the other
    // schemes run one gradient over the full height and then lay a lighter four-row band over its
    // top.
    const auto cuerpo = [&] {
        if (esquema2) {
            d.G(0, 0, W, d.half, S(back, 0.22f), back);
            d.G(0, d.half, W, d.half, S(back, -0.01f), S(back, -0.15f));
        } else {
            d.G(0, 0, W, H, S(back, 0.07f), back);
            d.G(0, 0, W, 4, S(back, 0.1f), S(back, 0.08f));
        }
    };
    switch (d.State()) {
    case 0:
        d.Region();
        cuerpo();
        d.Content();
        if (esquema2) {
            d.Line(W - 2, 2, W - 2, H - 2, Blanco);
            d.Line(1, 1, 1, H - 2, Blanco);
        } else {
            d.Line(1, H - 2, W - 2, H - 2, S(back, -0.09f));
            d.Line(1, H - 3, W - 2, H - 3, S(back, -0.05f));
            d.Line(1, H - 4, W - 2, H - 4, S(back, -0.01f));
            d.Line(W - 2, 2, W - 2, H - 2, S(back, -0.08f));
            d.Line(1, 1, 1, H - 2, Avg(Blanco, back));
        }
        break;
    case 1:
        cuerpo();
        d.Content();
        d.Line(1, 2, W - 2, 2, 0x89D8FD);
        d.Line(1, 1, W - 2, 1, 0xCFF0FF);
        d.Line(1, 1, 1, H - 2, 0x49BDF9);
        d.Line(W - 2, 2, W - 2, H - 2, 0x49BDF9);
        d.Line(2, 2, 2, H - 3, 0x7AD2FC);
        d.Line(W - 3, 3, W - 3, H - 3, 0x7AD2FC);
        d.Line(2, H - 3, W - 2, H - 3, 0x30B3F8);
        d.Line(2, H - 2, W - 2, H - 2, 0x0097E5);
        break;
    default:
        if (esquema2) {
            d.G(0, 0, W, H - 6, S(back, -0.2f), S(back, 0.05f));
            d.G(0, H - 6, W, H - 1, S(back, 0.08f), Blanco);
            d.Content();
            d.Frame(1, 1, W - 2, H - 2, Blanco);
        } else {
            d.Fill(S(back, -0.05f));
            d.Content();
            d.Line(1, 1, W - 2, 1, S(back, -0.16f));
            d.Line(1, 2, W - 2, 2, S(back, -0.1f));
            d.Line(1, H - 2, W - 2, H - 2, S(back, 0.01f));
            d.Line(1, 1, 1, H - 2, S(back, -0.16f));
            d.Line(2, 2, 2, H - 2, S(back, -0.1f));
            d.Line(W - 2, 2, W - 2, H - 2, S(back, 0.04f));
        }
        break;
    }
    // Shared by all the enabled states. The corner tone is the frame colour raised by 0.3, which
    // adds 77 to each channel: 0x743C00 gives 0xC1894D.
    const uint32_t marco = d.m.ColorScheme() == 1 ? ColorMath::Rgb(55, 98, 6) : 0x743C00;
    d.Frame(0, 0, W, H, marco);
    d.Corners(S(marco, 0.3f));
}

void ButtonStyles::Style3(ButtonPainter &p)
{
    Trazo d(p);
    const uint32_t back = d.back;
    const int W = d.W;
    const int H = d.H;
    if (!d.m.Enabled()) {
        d.Region();
        d.Fill(S(back, 0.03f));
        d.Content();
        d.Frame(0, 0, W, H, S(back, -0.25f));
        d.Frame(1, 1, W - 2, H - 2, S(back, 0.25f));
        d.Corners(S(back, -0.03f));
        return;
    }
    // Heights of the upper and lower side bevels: for H = 22 they are 9 and 10, with the lower
    // pair starting at row 11.
    const int altoArriba = Round(H / 2.0 - 2);
    const int altoAbajo = Round(H - H / 2.0 - 1);
    // Shades the left and right sides above and below the middle. The right-hand calls swap the
    // two colours, so the exterior tone lies against the edge on both sides.
    const auto biseles = [&](uint32_t exterior1, uint32_t interior1, uint32_t exterior2, uint32_t interior2) {
        d.GH(1, 3, 5, altoArriba, exterior1, interior1);
        d.GH(1, d.half, 5, altoAbajo, exterior2, interior2);
        d.GH(W - 6, 3, 5, altoArriba, interior1, exterior1);
        d.GH(W - 6, d.half, 5, altoAbajo, interior2, exterior2);
    };
    switch (d.State()) {
    case 0:
        d.Region();
        d.G(1, 1, W - 1, H, S(back, 0.05f), back);
        d.G(1, d.half, W - 2, H - 2, S(back, -0.02f), S(back, -0.15f));
        d.Content();
        d.Frame(0, 0, W, H, 0x707070);
        d.Frame(1, 1, W - 2, H - 2, Blanco);
        break;
    case 1:
        d.G(1, 1, W - 2, d.half, 0xFFF7E4, 0xFFF3DA);
        d.G(1, d.half, W - 2, H - 2, 0xFFE9C1, 0xFDE1AE);
        biseles(0xFFEECD, 0xFFF7E4, 0xFAD68F, S(0xFDE1AC, 0.01f));
        d.Content();
        d.Frame(0, 0, W, H, 0xA77532);
        d.Frame(1, 1, W - 2, H - 2, Blanco);
        break;
    default:
        // Both ends of these gradients have the same colour, so they give two flat areas. Unlike
        // the other states, the frame and the shadow lines go down before the bevels; these start
        // at row 3 and so cover the ends of the third line but leave the first two whole.
        d.G(1, 1, W - 1, H, 0xF6E4C2, 0xF6E4C2);
        d.G(1, d.half, W - 2, H - 2, 0xF0D29A, 0xF0D29A);
        d.Frame(0, 0, W, H, 0x5C411D);
        d.Line(1, 1, W - 1, 1, 0xB39C71);
        d.Line(1, 2, W - 1, 2, 0xD6C6A9);
        d.Line(1, 3, W - 1, 3, 0xECD9B9);
        d.Line(1, 1, 1, Round(H / 2.0 - 1), 0xCFB073);
        biseles(S(0xE6C891, 0.02f), S(0xF6E4C2, -0.01f), S(0xDCAB4E, 0.02f), S(0xF0D29A, -0.01f));
        d.Content();
        break;
    }
    d.Corners(0xBE965F);
}

void ButtonStyles::Style4(ButtonPainter &p)
{
    Trazo d(p);
    // Schemes other than 0, 1 and 2 keep these starting values, taken from the back colour, with a
    // frame 31 darker in each channel.
    uint32_t base = d.back;
    uint32_t marco = S(d.back, -0.12f);
    switch (d.m.ColorScheme()) {
    case 0:
        base = 0xEED2C1;
        marco = 0xC56A31;
        break;
    case 1:
        base = 0xBAD6D4;
        marco = 0x70A093;
        break;
    case 2:
        base = 0xE3DFE0;
        marco = 0xBFB4B2;
        break;
    default:
        break;
    }
    if (d.Checked()) {
        d.Fill(S(base, -0.05f));
        d.Frame(0, 0, d.W, d.H, marco);
        // The lighter fill covers the whole surface, frame included, so the frame is drawn again.
        // The content waits until after this, or it would be painted over.
        if (d.m.MouseOver()) {
            d.Fill(S(base, -0.01f));
            d.Frame(0, 0, d.W, d.H, marco);
        }
        d.Content();
        return;
    }
    const int estado = d.State();
    d.Fill(estado == 0 ? d.back : estado == 1 ? S(base, 0.03f) : S(base, -0.08f));
    d.Content();
    // State 0 has no frame, so the button lies flat on its back colour until the state changes.
    if (estado != 0)
        d.Frame(0, 0, d.W, d.H, marco);
}

void ButtonStyles::Style5(ButtonPainter &p)
{
    Trazo d(p);
    const int W = d.W;
    const int H = d.H;
    if (d.Checked()) {
        // A checked button under the pointer borrows the gradient of the pressed state below.
        if (d.m.MouseOver())
            d.G(0, 0, W, H, 0x4E91FE, 0x8ED3FF);
        else
            d.G(0, 0, W, H, 0x8CD5FF, 0x55ADFF);
        d.Content();
        d.Frame(0, 0, W, H, 0x800000);
        return;
    }
    switch (d.State()) {
    case 0:
        d.Region();
        d.G(0, 0, W, d.half, Avg(Blanco, S(d.back, 0.08f)), d.back);
        d.G(0, d.half, W, Round(H / 2.0 + 1), d.back, S(d.back, -0.15f));
        d.Content();
        return;
    case 1:
        d.G(0, 0, W, H, 0xCCF4FF, 0x91D0FF);
        break;
    default:
        d.G(0, 0, W, H, 0x4E91FE, 0x8ED3FF);
        break;
    }
    d.Content();
    // Red is the low byte, so 0x800000 is a dark blue. State 0 has already returned and stays
    // unframed.
    d.Frame(0, 0, W, H, 0x800000);
}

void ButtonStyles::Style6(ButtonPainter &p)
{
    Trazo d(p);
    const int W = d.W;
    const int H = d.H;
    const SystemColours &colores = d.m.Colours();
    const auto textoBoton = colores.TranslateColor(ButtonModel::OleButtonText);
    // The text colour is stored in the model before the content is drawn: white for state 2, the
    // button text colour otherwise.
    d.m.StoreForeColorFromPaint(d.State() == 2 ? colores.TranslateColor(0xFFFFFF) : textoBoton);
    // While the mouse is held, a checked button is moved to state 2 so that it passes over the
    // checked look below and gets the pressed one. The change is made in the painter, where
    // d.State() reads it, so the tests that follow see the new state.
    if (d.Checked() && d.m.MouseHeld())
        p.SetState(2);
    if (d.Checked() && d.State() != 2) {
        d.Fill(0xFEFEFE);
        d.m.StoreForeColorFromPaint(textoBoton);
        d.Content();
        d.Frame(0, 0, W, H, 0xAF987A);
        d.Corners(S(0xC1B3A0, -0.2f));
        if (d.State() == 1) {
            d.Line(W - 2, 2, W - 2, H - 2, 0xEDF0F2);
            d.Line(2, H - 2, W - 2, H - 2, 0xD8DEE4);
            d.Line(1, H - 3, W - 1, H - 3, 0xE8ECEF);
            d.Line(1, H - 4, W - 1, H - 4, 0xF8F9FA);
        }
        return;
    }
    switch (d.State()) {
    case 0:
        d.FlatNormal();
        break;
    case 1:
        d.G(0, 0, W, d.half, 0xFDFEFE, 0xEEF4F4);
        d.G(0, d.half, W, d.half, 0xEEF4F4, 0xEAF1F1);
        d.Content();
        // The lines at rows H - 4 to H - 2 darken step by step towards the bottom, which gives the
        // face a rounded lower edge.
        d.Line(W - 2, 2, W - 2, H - 2, 0xE0E7EA);
        d.Line(W - 3, 2, W - 3, H - 2, 0xEAF0F0);
        d.Line(0, H - 4, W, H - 4, 0xE5EDEE);
        d.Line(0, H - 3, W, H - 3, 0xD6E1E4);
        d.Line(0, H - 2, W, H - 2, 0xC6D2D7);
        d.Frame(0, 0, W, H, 0xC3CECE);
        d.Corners(S(0xC9D4D4, -0.05f));
        break;
    default:
        d.Fill(0xDDE4E5);
        d.Content();
        // The shading is turned round from state 1: darker lines at the top and lighter ones at
        // the bottom, so the face looks sunk.
        d.Line(1, 1, W - 2, 1, S(0xD1DADC, -0.02f));
        d.Line(1, 2, W - 2, 2, S(0xDAE1E3, -0.02f));
        d.Line(1, H - 3, W - 2, H - 3, S(0xDEE5E6, 0.02f));
        d.Line(1, H - 2, W - 2, H - 2, S(0xE5EAEB, 0.02f));
        d.Frame(0, 0, W, H, 0x929D9D);
        d.Corners(S(0xABB4B5, -0.2f));
        break;
    }
}

void ButtonStyles::Style7(ButtonPainter &p)
{
    Trazo d(p);
    const int W = d.W;
    const int H = d.H;
    if (!d.m.Enabled()) {
        d.Fill(d.back);
        d.Content();
        // The corner marks take the fill colour, and no frame is drawn, so the disabled button is
        // a plain area with its content.
        d.Corners(d.back);
        return;
    }
    switch (d.State()) {
    case 0:
        d.FlatNormal();
        return;
    case 1:
        d.G(1, 1, W - 2, H - 2, 0xFDF9F1, 0xF8ECD0);
        // Levels the lower part to a single colour from row Round(H / 1.7) down, which is row 13
        // for H = 22.
        d.G(1, Round(H / 1.7), W - 2, H - 2, 0xF8ECD0, 0xF8ECD0);
        break;
    default:
        d.G(1, 1, W - 2, H - 2, 0xF1DEB0, 0xF9F1DB);
        break;
    }
    d.Content();
    d.Frame(0, 0, W, H, 0xCA9E61);
    d.Frame(1, 1, W - 2, H - 2, Blanco);
    // The corner marks lie on the white inner frame, so they have to come after it.
    d.Corners(S(0xCA9E61, 0.3f));
}

void ButtonStyles::Style8(ButtonPainter &p)
{
    Trazo d(p);
    const int W = d.W;
    // The upper band takes a little over a third of the height: H = 22 gives k = 8 and abajo = 14.
    const int k = Round(d.H / 2.7);
    const int abajo = Round(d.H - d.H / 2.7);
    const auto bandas = [&](uint32_t a1, uint32_t a2, uint32_t b1, uint32_t b2) {
        d.G(0, 0, W, k, a1, a2);
        d.G(0, k, W, abajo, b1, b2);
    };
    const auto marco = [&] { d.Frame(0, 0, W, d.H, S(d.back, -0.34f)); };
    if (d.Checked()) {
        bandas(0xA9D9FF, 0x6FC0FF, 0x3FABFF, 0x75E1FF);
        // With the pointer over it the pressed bands come over the checked ones, and the content stays on top.
        if (d.m.MouseOver())
            bandas(0x58C1FF, 0x51AFFF, 0x468FFF, 0x5FD3FF);
        // Here the content goes over the frame; in the unchecked states below the frame goes over
        // the content.
        marco();
        d.Content();
        return;
    }
    switch (d.State()) {
    case 0:
        d.Fill(d.back);
        bandas(Avg(S(d.back, 0.09f), Blanco), Avg(S(d.back, 0.07f), d.back), d.back, S(d.back, 0.03f));
        break;
    case 1:
        bandas(0xE1FFFF, 0xACEAFF, 0x67D7FF, 0x99E4FF);
        break;
    default:
        bandas(0x58C1FF, 0x51AFFF, 0x468FFF, 0x5FD3FF);
        break;
    }
    d.Content();
    marco();
}

// Only state 2 has colours of its own. States 0 and 1 share one look, and state 0 also makes the
// region.
void ButtonStyles::Style9(ButtonPainter &p)
{
    Trazo d(p);
    const int W = d.W;
    const int H = d.H;
    const uint32_t back = d.back;
    if (d.State() == 2) {
        d.G(0, 0, W, d.half, Blanco, S(back, -0.1f));
        d.G(0, d.half, W, H, S(back, -0.1f), S(back, -0.05f));
        d.Content();
        d.Frame(1, 1, W - 2, H, Blanco);
        d.Frame(0, 0, W, H, S(back, -0.23f));
        d.Line(2, H - 1, W - 2, H - 1, S(back, -0.4f));
    } else {
        if (d.State() == 0)
            d.Region();
        d.G(0, 0, W, d.half, Blanco, back);
        d.G(0, d.half, W, H, back, back);
        d.Content();
        // With height H from row 1, the bottom side falls at row H, outside the surface. The white
        // therefore runs along the top and the two sides only, and the bottom row is left to the
        // outer frame and the darker line drawn over it.
        d.Frame(1, 1, W - 2, H, Blanco);
        d.Frame(0, 0, W, H, S(back, -0.2f));
        d.Line(2, H - 1, W - 2, H - 1, S(back, -0.25f));
    }
    d.Corners(S(back, 0.05f));
}

void ButtonStyles::Style10(ButtonPainter &p)
{
    Trazo d(p);
    // The shifts that tell the states apart: t for the top strip, b1 and b2 for the two ends of
    // the main gradient, fr for the frame and co for the corner marks. The drawing below is the
    // same for all of them.
    struct Parametros
    {
        float t, b1, b2, fr, co;
    };
    const uint32_t back = d.back;
    uint32_t relleno = S(back, -0.03f);
    // These values serve state 0; the branches below replace them for the disabled button and for
    // states 1 and 2.
    Parametros q {0.1f, -0.05f, 0.1f, -0.33f, -0.36f};
    if (!d.m.Enabled()) {
        relleno = back;
        q = {0.05f, -0.02f, 0.08f, -0.2f, -0.23f};
    } else if (d.State() == 1) {
        q = {0.15f, -0.05f, 0.2f, -0.28f, -0.36f};
    } else if (d.State() == 2) {
        q = {0.1f, -0.08f, 0.05f, -0.36f, -0.36f};
    } else {
        d.Region();
    }
    d.Fill(relleno);
    // With a back channel of 200 and t = 0.1 the strip starts at 254: the average with white is
    // 228, and 26 is added. In state 1, t = 0.15 would pass 255 and is held there.
    d.G(0, 0, d.W, 5, S(Avg(back, Blanco), q.t), back);
    d.G(0, 6, d.W, d.H - 1, S(back, q.b1), Avg(Blanco, S(back, q.b2)));
    d.Content();
    d.Frame(0, 0, d.W, d.H, S(back, q.fr));
    d.Corners(S(back, q.co));
}

} // namespace controles

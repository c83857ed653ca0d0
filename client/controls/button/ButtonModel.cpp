/*
 * Keeps the button's properties and its mouse, keyboard and focus state, and decides from each
 * input what to repaint, which event to raise and when to open the menu. The input handlers move
 * m_buttonState between 0 at rest, 1 under the pointer and 2 pressed, guided by the shared flags
 * m_mouseOver, m_mouseHeld and m_spaceHeld. Everything outward goes through m_host. Most setters
 * store the value, ask for a repaint and then report the property with Changed. Saving and loading
 * walk one table of keys, and loading fills the fields without going through the setters.
 */
#include "ButtonModel.h"

#include "ButtonStyleColors.h"
#include "ColorMath.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace controles {

// One saved key: where its value lives and what its default is. Most defaults are fixed; four follow the host and
// the system colours at the moment of reading or writing.
struct ButtonModel::SavedKey
{
    // Each kind other than Fixed needs its own case in DefaultOf; without one, the key would get
    // the empty `fixed` value as its default.
    enum class Default { Fixed, AmbientFont, FaceRgb, TextRgb, InfoRgb };

    const char *name;
    // A pointer to member instead of a value, so one visitor can both read and write the field in
    // its own type.
    std::variant<int ButtonModel::*, bool ButtonModel::*, QString ButtonModel::*, ButtonFont ButtonModel::*,
        ButtonPicture ButtonModel::*>
        field;
    Default kind = Default::Fixed;
    QVariant fixed = {};
};

const std::vector<ButtonModel::SavedKey> &ButtonModel::SavedKeys()
{
    using D = SavedKey::Default;
    // Built once and shared by all buttons, since it holds member pointers and no button's values.
    // The key text is what the bag stores: renaming a key makes bags already saved fall back to
    // its default. It need not match the name given to Changed, as with TooltipType here and
    // ToolTipType in the setter.
    static const std::vector<SavedKey> claves = {
        {"ButtonStyle", &ButtonModel::m_buttonStyle, D::Fixed, 1},
        {"ShowFocusRect", &ButtonModel::m_showFocusRect, D::Fixed, false},
        {"Enabled", &ButtonModel::m_enabled, D::Fixed, true},
        {"Font", &ButtonModel::m_font, D::AmbientFont},
        {"BackColor", &ButtonModel::m_backColor, D::FaceRgb},
        {"Caption", &ButtonModel::m_caption, D::Fixed, QStringLiteral("vxbutton1")},
        {"ForeColor", &ButtonModel::m_foreColor, D::TextRgb},
        {"ForeColorHover", &ButtonModel::m_foreColorHover, D::TextRgb},
        {"Mode", &ButtonModel::m_mode, D::Fixed, 0},
        {"Value", &ButtonModel::m_value, D::Fixed, false},
        {"MousePointer", &ButtonModel::m_mousePointer, D::Fixed, 0},
        {"HandPointer", &ButtonModel::m_handPointer, D::Fixed, false},
        {"MouseIcon", &ButtonModel::m_mouseIcon, D::Fixed, QVariant::fromValue(ButtonPicture {})},
        {"PictureNormal", &ButtonModel::m_pictureNormal, D::Fixed, QVariant::fromValue(ButtonPicture {})},
        {"PictureHot", &ButtonModel::m_pictureHot, D::Fixed, QVariant::fromValue(ButtonPicture {})},
        {"PictureDown", &ButtonModel::m_pictureDown, D::Fixed, QVariant::fromValue(ButtonPicture {})},
        {"PictureAlign", &ButtonModel::m_pictureAlign, D::Fixed, 1},
        {"PictureEffectOnOver", &ButtonModel::m_pictureEffectOnOver, D::Fixed, 1},
        {"PictureEffectOnDown", &ButtonModel::m_pictureEffectOnDown, D::Fixed, 2},
        {"PicturePushOnHover", &ButtonModel::m_picturePushOnHover, D::Fixed, false},
        {"PictureShadow", &ButtonModel::m_pictureShadow, D::Fixed, false},
        {"PictureOpacity", &ButtonModel::m_pictureOpacity, D::Fixed, 255},
        {"PictureOpacityOnOver", &ButtonModel::m_pictureOpacityOnOver, D::Fixed, 255},
        {"DisabledPictureMode", &ButtonModel::m_disabledPictureMode, D::Fixed, 0},
        {"CaptionEffects", &ButtonModel::m_captionEffects, D::Fixed, 0},
        {"UseMaskColor", &ButtonModel::m_useMaskColor, D::Fixed, true},
        {"MaskColor", &ButtonModel::m_maskColor, D::Fixed, 0xE0E0E0},
        {"CaptionAlign", &ButtonModel::m_captionAlign, D::Fixed, 1},
        {"ToolTip", &ButtonModel::m_tooltip, D::Fixed, QString()},
        {"TooltipType", &ButtonModel::m_toolTipType, D::Fixed, 0},
        {"TooltipIcon", &ButtonModel::m_toolTipIcon, D::Fixed, 0},
        {"TooltipTitle", &ButtonModel::m_tooltipTitle, D::Fixed, QString()},
        {"TooltipBackColor", &ButtonModel::m_tooltipBackColor, D::InfoRgb},
        {"RightToLeft", &ButtonModel::m_rightToLeft, D::Fixed, false},
        {"DropDownSymbol", &ButtonModel::m_dropDownSymbol, D::Fixed, 0},
        {"DropDownSeparator", &ButtonModel::m_dropDownSeparator, D::Fixed, false},
        {"ColorScheme", &ButtonModel::m_colorScheme, D::Fixed, 0},
    };
    return claves;
}

ButtonModel::ButtonModel(IButtonHost &host, const SystemColours &colores)
    : m_host(host)
    , m_colores(colores)
{
    // Lookup tables for one colour channel. For 100, lighten gives 29300 / 255 = 114 and darken
    // 21700 / 255 = 85. From 222 upwards lighten would pass 255 or reach it, so the minimum keeps
    // the value within a byte.
    for (int v = 0; v < 256; ++v) {
        m_lighten[static_cast<size_t>(v)] = static_cast<uint8_t>(std::min(255, v * 293 / 255));
        m_darken[static_cast<size_t>(v)] = static_cast<uint8_t>(v * 217 / 255);
    }
}

QVariant ButtonModel::DefaultOf(const SavedKey &clave) const
{
    using D = SavedKey::Default;
    switch (clave.kind) {
    case D::AmbientFont:
        return QVariant::fromValue(m_host.AmbientFont());
    case D::FaceRgb:
        // Colours are given as int, the type of the colour fields, so a value and its default have
        // the same QVariant type.
        return static_cast<int>(FaceRgb());
    case D::TextRgb:
        return static_cast<int>(m_colores.TranslateColor(OleButtonText));
    case D::InfoRgb:
        return static_cast<int>(m_colores.TranslateColor(OleInfoBackground));
    case D::Fixed:
        break;
    }
    return clave.fixed;
}

// Hands the bag each value together with its default. The font and system colour defaults are
// asked for at this moment, so they may differ from those used at the last read.
void ButtonModel::WriteProperties(PropertyBag &bolsa) const
{
    for (const auto &clave : SavedKeys()) {
        const QVariant valor
            = std::visit([this](auto campo) { return QVariant::fromValue(this->*campo); }, clave.field);
        bolsa.WriteProperty(QString::fromLatin1(clave.name), valor, DefaultOf(clave));
    }
}

// Fills the fields directly. Going through the setters would have side effects: SetBackColor would
// move the colour scheme to 3, and SetButtonStyle would replace the saved colours.
void ButtonModel::ReadProperties(const PropertyBag &bolsa)
{
    for (const auto &clave : SavedKeys()) {
        const QVariant valor = bolsa.ReadProperty(QString::fromLatin1(clave.name), DefaultOf(clave));
        std::visit(
            [&](auto campo) {
                using T = std::remove_reference_t<decltype(this->*campo)>;
                // This tests the type, not the content: a text that is no number still converts to
                // int and gives 0. Only a value of an unsuitable type takes the default.
                if (valor.canConvert<T>())
                    this->*campo = valor.value<T>();
                else
                    this->*campo = DefaultOf(clave).value<T>();
            },
            clave.field);
    }
    // Loaded values bypass the clamping of the setters, so it is repeated here: a stored 300
    // becomes 255. The other numbers are taken as they come.
    m_pictureOpacity = std::clamp(m_pictureOpacity, 0, 255);
    m_pictureOpacityOnOver = std::clamp(m_pictureOpacityOnOver, 0, 255);
    ApplyAfterRead();
}

void ButtonModel::ApplyAfterRead()
{
    // The access key first, so that the widget takes it with the font, pointer, icon, text colour and Enabled;
    // then the hand cursor (always there under Qt, so HandPointer keeps its value) and the Resize handling.
    m_accessKey = AccessKeyOf(m_caption);
    m_host.AppearanceChanged();
    m_host.RegionChanged();
    m_host.Redraw();
}

// Starting values for a new button, which are not the defaults of the saved keys: the style starts
// at 13 here, while a bag without ButtonStyle gives 1. The font takes its size and attributes from
// the host but keeps the name Tahoma.
void ButtonModel::InitProperties(const QString &nombreVisible)
{
    m_showFocusRect = true;
    m_enabled = true;
    m_buttonStyle = 13;
    m_caption = nombreVisible;
    m_font = m_host.AmbientFont();
    m_font.name = QStringLiteral("Tahoma");
    m_pictureOpacity = 255;
    m_pictureOpacityOnOver = 255;
    m_pictureAlign = 1;
    m_captionAlign = 1;
    m_useMaskColor = true;
    m_maskColor = 0xE0E0E0;
    m_accessKey = AccessKeyOf(m_caption);
    // The scheme depends on the style and the colours on both, so this order matters.
    // SetStyleColors also decides m_showFocusRect again, replacing the value set above.
    SetDefaultColorScheme();
    SetStyleColors();
    m_host.AppearanceChanged();
    m_host.RegionChanged();
    m_host.Redraw();
}

void ButtonModel::Raise(ButtonEvent evento)
{
    ButtonEventArgs argumentos;
    argumentos.event = evento;
    m_host.RaiseEvent(argumentos);
}

// Repaints only on a real change. Code that assigns m_buttonState itself must ask for the repaint.
void ButtonModel::ChangeState(int estado)
{
    if (m_buttonState == estado)
        return;
    m_buttonState = estado;
    m_host.Redraw();
}

// MouseEnter is raised on each call with `encima` true. MouseLeave needs m_captura, which it
// clears, so repeated calls with false raise it once.
void ButtonModel::OnMouseMove(bool encima)
{
    if (encima) {
        m_mouseOver = true;
        m_captura = true;
        Raise(ButtonEvent::MouseEnter);
    } else {
        m_mouseOver = false;
        if (m_captura) {
            m_captura = false;
            Raise(ButtonEvent::MouseLeave);
        }
    }
    // While space is down the key owns the pressed look; the pointer only updates the flags and
    // events above.
    if (m_spaceHeld)
        return;
    if (m_mouseOver && m_mouseHeld) {
        ChangeState(2);
    } else if (m_mouseOver) {
        // The tip is asked for only on entering state 1, so further moves over the button don't
        // ask again.
        if (m_buttonState != 1) {
            m_buttonState = 1;
            m_host.Redraw();
            ShowTooltip();
        }
    } else {
        ChangeState(0);
    }
}

void ButtonModel::OnMouseDown(int boton, int shift, double x, double y)
{
    // Kept before the button test because OnDoubleClick replays this press and must know which
    // button it was.
    m_ultimoBoton = boton;
    m_ultimoShift = shift;
    m_ultimoX = x;
    m_ultimoY = y;
    if (boton != LeftButton && !m_menuJustClosed)
        return;
    m_hasFocus = true;
    m_mouseHeld = true;
    if (!m_spaceHeld)
        ChangeState(2);
    // With a menu set, the press opens it and no MouseDown is raised. If m_menuJustClosed is still
    // set, the press opens nothing.
    if (!m_hasDropDownMenu) {
        ButtonEventArgs a {ButtonEvent::MouseDown, boton, shift, x, y};
        m_host.RaiseEvent(a);
    } else if (!m_menuJustClosed) {
        ShowDropDownMenu();
    }
}

void ButtonModel::OnMouseUp(int boton, int shift, double x, double y)
{
    // With a menu, the release of any button only resets the press, and neither Click nor MouseUp
    // is raised. Clearing m_menuJustClosed lets the next press open the menu again.
    if (m_hasDropDownMenu) {
        m_mouseHeld = false;
        m_menuJustClosed = false;
        m_buttonState = 0;
        m_host.Redraw();
        return;
    }
    if (boton == LeftButton) {
        m_mouseHeld = false;
        // Only a release strictly inside counts; x = 0 or x = m_ancho is outside. Dragging off the
        // button therefore cancels the click.
        if (x > 0 && x < m_ancho && y > 0 && y < m_alto) {
            if (m_mode == 1) {
                // The value changes before Click is raised, so the handler sees the new one.
                SetValue(!m_value);
                m_host.Redraw();
            } else if (m_mode == 2) {
                // The others are cleared first, so two options of the group are not both set at
                // any point.
                UncheckOptionSiblings();
                SetValue(true);
            }
            // Back to rest although the pointer is still over the button; the next OnMouseMove
            // with true brings state 1 back.
            m_buttonState = 0;
            m_host.Redraw();
            Raise(ButtonEvent::Click);
        }
    }
    ButtonEventArgs a {ButtonEvent::MouseUp, boton, shift, x, y};
    m_host.RaiseEvent(a);
}

// Treats the double click as a second press by replaying the last one through OnMouseDown, so
// MouseDown comes before DblClick.
void ButtonModel::OnDoubleClick()
{
    if (m_ultimoBoton != LeftButton)
        return;
    m_captura = true;
    m_buttonState = 2;
    m_host.Redraw();
    // The replayed press pops the menu itself when one is set; a second pop-up after it closed away from the
    // control would show the same menu twice for one double click.
    const bool abiertoAntes = m_hasDropDownMenu && !m_menuJustClosed;
    OnMouseDown(m_ultimoBoton, m_ultimoShift, m_ultimoX, m_ultimoY);
    // Tested again after the replay because a MouseDown handler may have set a menu meanwhile.
    // That menu has not been opened yet, and the last branch opens it.
    if (!m_hasDropDownMenu)
        Raise(ButtonEvent::DblClick);
    else if (!m_menuJustClosed && !abiertoAntes)
        ShowDropDownMenu();
}

void ButtonModel::OnKeyDown(int tecla, int shift, bool repetida)
{
    const bool espacio = tecla == KeySpace;
    // Only Alt alone matches; with a further modifier the key is handled as a plain space.
    if (espacio && shift == AltMask)
        return;
    // Enter raises Click at once and leaves Value as it is, whatever the mode.
    if (tecla == KeyEnter) {
        Raise(ButtonEvent::Click);
    } else if (espacio && repetida) {
        // Holding space repeats the key-down; the press already counted, so a repeat must not toggle again.
    } else if (espacio && !m_mouseHeld) {
        // The value changes on the press, not on the release, so the earlier value is kept in case
        // another key cancels the press. Click waits for OnKeyUp.
        m_spaceHeld = true;
        m_espacioCambioValor = m_mode != 0;
        m_valorAntesDeEspacio = m_value;
        if (m_mode == 1) {
            SetValue(!m_value);
        } else if (m_mode == 2) {
            UncheckOptionSiblings();
            SetValue(true);
        }
        // Must follow SetValue, which puts the state back to 0 when the new value is false.
        ChangeState(2);
    } else if (espacio) {
        // The mouse already holds the button: space doesn't start a press of its own, so its
        // release won't raise Click.
        ChangeState(m_mouseOver ? 2 : 0);
    } else if (tecla == KeyLeft || tecla == KeyUp) {
        m_host.FocusPrevious();
    } else if (tecla == KeyRight || tecla == KeyDown) {
        m_host.FocusNext();
    } else if (m_spaceHeld) {
        // Any other key cancels a held space. With m_spaceHeld false, the later release of space
        // raises no Click.
        m_spaceHeld = false;
        // The press is cancelled and no Click will tell the host: a toggle goes back to the value it had.
        if (m_espacioCambioValor && m_mode == 1 && m_value != m_valorAntesDeEspacio)
            SetValue(m_valorAntesDeEspacio);
        m_espacioCambioValor = false;
        m_buttonState = 0;
        m_host.Redraw();
    }
    if (espacio)
        m_captura = true;
    // KeyDown goes out after the key has acted, so the handler can't prevent the action; changes
    // it makes to the arguments are not read back.
    ButtonEventArgs a;
    a.event = ButtonEvent::KeyDown;
    a.KeyCode = tecla;
    a.Shift = shift;
    m_host.RaiseEvent(a);
}

// Handles space only; other keys raise no KeyUp here. Click needs a press begun with space and not
// cancelled since, and no mouse button holding the control.
void ButtonModel::OnKeyUp(int tecla, int shift)
{
    if (tecla != KeySpace)
        return;
    m_captura = false;
    bool click = false;
    if (m_mouseOver && m_mouseHeld) {
        ChangeState(2);
    } else if (m_mouseOver) {
        ChangeState(1);
        click = m_spaceHeld;
    } else {
        ChangeState(0);
        click = m_spaceHeld && !m_mouseHeld;
    }
    if (click)
        Raise(ButtonEvent::Click);
    ButtonEventArgs a;
    a.event = ButtonEvent::KeyUp;
    a.KeyCode = tecla;
    a.Shift = shift;
    m_host.RaiseEvent(a);
    // Cleared after both events, so an OnMouseMove arriving while a handler runs still finds space
    // held and leaves the state alone.
    m_spaceHeld = false;
    m_mouseHeld = false;
    m_espacioCambioValor = false;
}

void ButtonModel::OnKeyPress(int tecla)
{
    ButtonEventArgs a;
    a.event = ButtonEvent::KeyPress;
    a.KeyAcsii = tecla;
    m_host.RaiseEvent(a);
}

void ButtonModel::OnAccessKey(int tecla)
{
    if (!m_enabled)
        return;
    // Forgets a half-done space press; otherwise releasing space would raise a second Click.
    if (m_spaceHeld) {
        m_spaceHeld = false;
        m_mouseHeld = false;
    }
    // Enter and Escape can click a push button, but they must not change the value of a toggle or
    // an option.
    const bool intro = tecla == KeyEscape || tecla == KeyEnter;
    if (m_mode == 1) {
        if (intro)
            return;
        SetValue(!m_value);
        m_host.Redraw();
    } else if (m_mode == 2) {
        if (intro)
            return;
        UncheckOptionSiblings();
        SetValue(true);
        m_host.Redraw();
    }
    // Click is left to the host's queue and raised through RaiseQueuedClick; the value has already
    // changed by then.
    m_host.QueueClick();
}

void ButtonModel::RaiseQueuedClick()
{
    Raise(ButtonEvent::Click);
}

void ButtonModel::OnFocusIn()
{
    m_hasFocus = true;
}

// Drops any unfinished press, so a release arriving later with space gives no Click. A value
// already changed by the space press stays.
void ButtonModel::OnFocusOut()
{
    m_hasFocus = false;
    m_mouseHeld = false;
    m_spaceHeld = false;
    m_buttonState = 0;
    m_host.Redraw();
}

void ButtonModel::OnAmbientChanged(const QString &nombre, bool displayAsDefault)
{
    m_showsAsDefault = displayAsDefault;
    if (nombre.compare(QLatin1String("DisplayAsDefault"), Qt::CaseInsensitive) == 0
        || nombre.compare(QLatin1String("BackColor"), Qt::CaseInsensitive) == 0)
        m_host.Redraw();
}

// Each side is raised to the minimum on its own, so a narrow but tall size keeps its height.
QSize ButtonModel::AdjustedSize(QSize twips)
{
    return QSize(std::max(twips.width(), MinimumTwips), std::max(twips.height(), MinimumTwips));
}

// These sizes serve the hit test of OnMouseUp and the menu position, so they must be in the same
// units as the mouse coordinates.
void ButtonModel::OnResize(int ancho, int alto)
{
    m_ancho = ancho;
    m_alto = alto;
    m_host.RegionChanged();
    m_host.Redraw();
}

// Builds the whole tip from the current properties each time, so a changed text, icon or colour
// shows from the next request on. A disabled button, or one whose menu has just closed, asks for
// none.
void ButtonModel::ShowTooltip()
{
    if (!m_enabled || m_menuJustClosed)
        return;
    TipContents tip;
    tip.text = m_tooltip;
    tip.title = m_tooltipTitle;
    tip.icon = m_toolTipIcon;
    tip.balloon = m_toolTipType == 1;
    tip.rightToLeft = m_rightToLeft;
    // 0 keeps the system's colour, so black itself can never be chosen.
    if (m_tooltipBackColor != 0)
        tip.background = m_colores.Rgb(m_tooltipBackColor);
    m_tip = tip;
    m_host.TooltipChanged(m_tip);
}

// m_menuAlign picks the point of the button where the menu hangs: for a button of 100 x 30, 0
// gives (0, 30), 3 gives (100, 0) and 7 gives (100, 30). The result only says that the alignment
// was known, not how the menu ended.
bool ButtonModel::ShowDropDownMenu()
{
    MenuRequest peticion;
    const int w = m_ancho;
    const int h = m_alto;
    int indicadores = m_menuFlags;
    switch (m_menuAlign) {
    case 0:
        peticion = {0, h, 0};
        break;
    case 1:
        peticion = {0, 0, 0};
        // Alignments 1, 4 and 6 replace the stored flags, so flags given to SetPopupMenu are lost;
        // the others keep them.
        indicadores = MenuRequest::BottomAlign;
        break;
    case 2:
        peticion = {0, 0, 0};
        indicadores |= MenuRequest::RightAlign;
        break;
    case 3:
        peticion = {w, 0, 0};
        break;
    case 4:
        peticion = {0, 0, 0};
        indicadores = MenuRequest::BottomAlign | MenuRequest::RightAlign;
        break;
    case 5:
        peticion = {0, h, 0};
        indicadores |= MenuRequest::RightAlign;
        break;
    case 6:
        peticion = {w, 0, 0};
        indicadores = MenuRequest::BottomAlign;
        break;
    case 7:
        peticion = {w, h, 0};
        break;
    default:
        return false;
    }
    // Kept for later pop-ups; OR-ed rather than added, so repeated pop-ups leave the flags as they are.
    m_menuFlags = indicadores;
    peticion.flags = indicadores;
    // On true the press stays and m_menuJustClosed holds back the next opening until OnMouseUp
    // clears it. On false the whole press is reset at once, without waiting for a release.
    if (m_host.PopupMenu(peticion)) {
        m_menuJustClosed = true;
    } else {
        m_mouseHeld = false;
        m_mouseOver = false;
        m_spaceHeld = false;
        m_menuJustClosed = false;
        m_buttonState = 0;
        m_host.Redraw();
    }
    return true;
}

// Only siblings in mode 2 are cleared. Each goes through its own SetValue, so it repaints and
// reports its change.
void ButtonModel::UncheckOptionSiblings()
{
    for (ButtonModel *otro : m_host.Siblings())
        if (otro != nullptr && otro != this && otro->Mode() == 2)
            otro->SetValue(false);
}

// Without a menu the call changes nothing, so it can't remove one; UnsetPopupMenu does that.
void ButtonModel::SetPopupMenu(bool hayMenu, int alineacion, int indicadores)
{
    if (!hayMenu)
        return;
    m_menuAlign = alineacion;
    m_menuFlags = indicadores;
    m_hasDropDownMenu = true;
}

void ButtonModel::UnsetPopupMenu()
{
    m_hasDropDownMenu = false;
    // Left set, this flag would let OnMouseDown accept buttons other than the left one.
    m_menuJustClosed = false;
}

void ButtonModel::LetBytesToDIB(const std::vector<uint8_t> &bytes)
{
    if (bytes.empty())
        return;
    // The header is taken as far as the array reaches; whatever was copied stays, as the original ignores a short
    // array. The pixels are copied from the header's own offset, never past the end of what was given.
    uint8_t crudo[40] = {};
    // The zeroed buffer gives fields beyond a short array the value 0. With 10 bytes, size and
    // width are complete and the height has only its low two bytes.
    std::memcpy(crudo, bytes.data(), std::min<size_t>(40, bytes.size()));
    // Puts the number together byte by byte, low byte first, so the result doesn't depend on the
    // machine's byte order or on alignment.
    const auto leer32 = [&](int desde) {
        return static_cast<int32_t>(static_cast<uint32_t>(crudo[desde]) | (static_cast<uint32_t>(crudo[desde + 1]) << 8)
            | (static_cast<uint32_t>(crudo[desde + 2]) << 16) | (static_cast<uint32_t>(crudo[desde + 3]) << 24));
    };
    const auto leer16 = [&](int desde) {
        return static_cast<int16_t>(static_cast<uint16_t>(crudo[desde] | (crudo[desde + 1] << 8)));
    };
    m_dibCabecera.biSize = leer32(0);
    m_dibCabecera.biWidth = leer32(4);
    m_dibCabecera.biHeight = leer32(8);
    m_dibCabecera.biPlanes = leer16(12);
    m_dibCabecera.biBitCount = leer16(14);
    m_dibCabecera.biCompression = static_cast<uint32_t>(leer32(16));
    m_dibCabecera.biSizeImage = static_cast<uint32_t>(leer32(20));
    m_dibCabecera.biXPelsPerMeter = leer32(24);
    m_dibCabecera.biYPelsPerMeter = leer32(28);
    m_dibCabecera.biClrUsed = static_cast<uint32_t>(leer32(32));
    m_dibCabecera.biClrImportant = static_cast<uint32_t>(leer32(36));
    m_dibDado = true;
    // Emptied before the checks, so an early return leaves no pixels from an earlier picture under
    // the new header.
    m_dibPixeles.clear();
    // Read as signed: a size of 2^31 or more turns negative and, like 0, leaves the picture
    // without pixels.
    const int32_t tamano = static_cast<int32_t>(m_dibCabecera.biSizeImage);
    if (tamano <= 0)
        return;
    const int64_t desde = m_dibCabecera.biSize;
    if (desde < 0 || desde > static_cast<int64_t>(bytes.size()))
        return;
    // With a header of 40, an image size of 64 and 100 bytes given, 60 bytes can be copied, which
    // makes 15 pixels. One to three bytes left over at the end are dropped.
    const int64_t copiar = std::min<int64_t>(tamano, static_cast<int64_t>(bytes.size()) - desde);
    m_dibPixeles.resize(static_cast<size_t>(copiar / 4));
    for (size_t i = 0; i < m_dibPixeles.size(); ++i) {
        const auto *p = bytes.data() + desde + static_cast<int64_t>(i) * 4;
        m_dibPixeles[i] = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8)
            | (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }
}

// The first single ampersand decides: "A&&B&Cd" gives c, because the pair is skipped as text. An
// ampersand at the very end marks nothing, and a caption without a key gives the null character.
QChar ButtonModel::AccessKeyOf(const QString &caption)
{
    if (caption.size() < 2)
        return {};
    for (int i = 0; i < caption.size() - 1; ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i; // a literal ampersand
            continue;
        }
        return caption[i + 1].toLower();
    }
    return {};
}

void ButtonModel::SetDefaultColorScheme()
{
    m_colorScheme = ButtonStyleColors::DefaultScheme(m_buttonStyle, m_colorScheme);
}

// Replaces the text colour each time, so a colour set by hand is lost when style or scheme
// changes. The background changes only if the style offers one. Style 4 turns m_picturePushOnHover
// on, and leaving that style doesn't turn it off. None of this is reported through Changed.
void ButtonModel::SetStyleColors()
{
    if (const auto fondo = ButtonStyleColors::BackColorFor(m_buttonStyle, m_colorScheme, FaceRgb()))
        m_backColor = static_cast<int32_t>(*fondo);
    m_foreColor = m_colores.TranslateColor(OleButtonText);
    m_showFocusRect = ButtonStyleColors::ShowsFocusRect(m_buttonStyle);
    if (m_buttonStyle == 4)
        m_picturePushOnHover = true;
}

// Sets the style without SetButtonStyle, which would choose a scheme itself. No repaint is
// requested here.
void ButtonModel::FallBackFromThemed()
{
    m_buttonStyle = 2;
    m_colorScheme = 0;
    SetStyleColors();
}

// There is no test for an equal value: setting the same one again still repaints and reports. The
// field is stored first, so a paint or a listener reached from here sees the new value.
template <typename T> void ButtonModel::LetRedraw(T &campo, const T &valor, const QString &nombre)
{
    campo = valor;
    m_host.Redraw();
    Changed(nombre);
}

void ButtonModel::SetBackColor(int32_t valor)
{
    m_backColor = valor;
    // A colour of one's own moves the scheme to 3, except in style 4. The field is assigned
    // directly because SetColorScheme would compute the style colours again and could overwrite
    // the colour just set.
    if (m_buttonStyle != 4)
        m_colorScheme = 3;
    m_host.Redraw();
    Changed(QStringLiteral("BackColor"));
}

void ButtonModel::SetButtonStyle(int valor)
{
    m_buttonStyle = valor;
    // Order matters: the scheme is chosen from the new style, and the colours from both.
    SetDefaultColorScheme();
    SetStyleColors();
    m_host.RegionChanged();
    m_host.Redraw();
    Changed(QStringLiteral("ButtonStyle"));
}

void ButtonModel::SetCaption(const QString &valor)
{
    m_caption = valor;
    // Must come before AppearanceChanged, which is when the host takes the access key.
    m_accessKey = AccessKeyOf(valor);
    m_host.AppearanceChanged();
    m_host.Redraw();
    Changed(QStringLiteral("Caption"));
}

void ButtonModel::SetCaptionAlign(int valor)
{
    LetRedraw(m_captionAlign, valor, QStringLiteral("CaptionAlign"));
}

void ButtonModel::SetDropDownSymbol(int valor)
{
    LetRedraw(m_dropDownSymbol, valor, QStringLiteral("DropDownSymbol"));
}

void ButtonModel::SetDropDownSeparator(bool valor)
{
    LetRedraw(m_dropDownSeparator, valor, QStringLiteral("DropDownSeparator"));
}

void ButtonModel::SetDisabledPictureMode(int valor)
{
    LetRedraw(m_disabledPictureMode, valor, QStringLiteral("DisabledPictureMode"));
}

void ButtonModel::SetEnabled(bool valor)
{
    m_enabled = valor;
    m_host.AppearanceChanged();
    m_host.Redraw();
    Changed(QStringLiteral("Enabled"));
}

void ButtonModel::SetFont(const ButtonFont &valor)
{
    m_font = valor;
    m_host.AppearanceChanged();
    m_host.Redraw();
    Changed(QStringLiteral("Font"));
}

void ButtonModel::SetForeColor(int32_t valor)
{
    LetRedraw(m_foreColor, valor, QStringLiteral("ForeColor"));
}

void ButtonModel::SetForeColorHover(int32_t valor)
{
    LetRedraw(m_foreColorHover, valor, QStringLiteral("ForeColorHover"));
}

void ButtonModel::SetHandPointer(bool valor)
{
    m_handPointer = valor;
    // The hand cursor takes the place of a chosen pointer shape, so that shape is reset.
    if (valor)
        m_mousePointer = 0;
    m_host.AppearanceChanged();
    m_host.Redraw();
    Changed(QStringLiteral("HandPointer"));
}

void ButtonModel::SetMaskColor(int32_t valor)
{
    LetRedraw(m_maskColor, valor, QStringLiteral("MaskColor"));
}

void ButtonModel::SetMode(int valor)
{
    m_mode = valor;
    // A push button has no lasting pressed look, so the state returns to rest. Value is reported
    // too because its use depends on the mode.
    if (valor == 0)
        m_buttonState = 0;
    m_host.Redraw();
    Changed(QStringLiteral("Value"));
    Changed(QStringLiteral("Mode"));
}

void ButtonModel::SetMouseIcon(const ButtonPicture &valor)
{
    m_mouseIcon = valor;
    if (valor.IsEmpty()) {
        m_mousePointer = 0;
    } else {
        // An icon and the hand cursor exclude each other. The pointer value is set together with
        // the icon, and an empty icon puts it back to 0.
        m_handPointer = false;
        Changed(QStringLiteral("HandPointer"));
        m_mousePointer = 99;
    }
    m_host.AppearanceChanged();
    Changed(QStringLiteral("MouseIcon"));
}

void ButtonModel::SetMousePointer(int valor)
{
    m_mousePointer = valor;
    m_host.AppearanceChanged();
    Changed(QStringLiteral("MousePointer"));
}

void ButtonModel::SetPictureNormal(const ButtonPicture &valor)
{
    m_pictureNormal = valor;
    if (!valor.IsEmpty()) {
        m_host.Redraw();
        Changed(QStringLiteral("PictureNormal"));
        return;
    }
    // The hot and down pictures depend on the normal one, so removing it removes them too.
    m_pictureHot = {};
    m_pictureDown = {};
    m_host.RegionChanged();
    m_host.Redraw();
    Changed(QStringLiteral("PictureHot"));
    Changed(QStringLiteral("PictureDown"));
}

void ButtonModel::SetPictureHot(const ButtonPicture &valor)
{
    // Without a normal picture, the one given becomes the normal picture and the hot one stays
    // unset. To have both, PictureNormal must be set first.
    if (m_pictureNormal.IsEmpty()) {
        m_pictureNormal = valor;
        Changed(QStringLiteral("PictureNormal"));
        return;
    }
    LetRedraw(m_pictureHot, valor, QStringLiteral("PictureHot"));
}

void ButtonModel::SetPictureDown(const ButtonPicture &valor)
{
    // The same redirection as for the hot picture.
    if (m_pictureNormal.IsEmpty()) {
        m_pictureNormal = valor;
        Changed(QStringLiteral("PictureNormal"));
        return;
    }
    LetRedraw(m_pictureDown, valor, QStringLiteral("PictureDown"));
}

void ButtonModel::SetPictureAlign(int valor)
{
    m_pictureAlign = valor;
    if (!m_pictureNormal.IsEmpty())
        m_host.Redraw();
    Changed(QStringLiteral("PictureAlign"));
}

void ButtonModel::SetPictureShadow(bool valor)
{
    LetRedraw(m_pictureShadow, valor, QStringLiteral("PictureShadow"));
}

void ButtonModel::SetPictureEffectOnOver(int valor)
{
    LetRedraw(m_pictureEffectOnOver, valor, QStringLiteral("PictureEffectOnOver"));
}

void ButtonModel::SetPictureEffectOnDown(int valor)
{
    LetRedraw(m_pictureEffectOnDown, valor, QStringLiteral("PictureEffectOnDown"));
}

void ButtonModel::SetPicturePushOnHover(bool valor)
{
    LetRedraw(m_picturePushOnHover, valor, QStringLiteral("PicturePushOnHover"));
}

void ButtonModel::SetPictureOpacity(int valor)
{
    LetRedraw(m_pictureOpacity, std::clamp(valor, 0, 255), QStringLiteral("PictureOpacity"));
}

void ButtonModel::SetPictureOpacityOnOver(int valor)
{
    LetRedraw(m_pictureOpacityOnOver, std::clamp(valor, 0, 255), QStringLiteral("PictureOpacityOnOver"));
}

void ButtonModel::SetRightToLeft(bool valor)
{
    LetRedraw(m_rightToLeft, valor, QStringLiteral("RightToLeft"));
}

void ButtonModel::SetCaptionEffects(int valor)
{
    LetRedraw(m_captionEffects, valor, QStringLiteral("CaptionEffects"));
}

// Asks for no repaint, so the change shows at the next one.
void ButtonModel::SetShowFocusRect(bool valor)
{
    m_showFocusRect = valor;
    Changed(QStringLiteral("ShowFocusRect"));
}

void ButtonModel::SetUseMaskColor(bool valor)
{
    m_useMaskColor = valor;
    if (!m_pictureNormal.IsEmpty())
        m_host.Redraw();
    Changed(QStringLiteral("UseMaskColor"));
}

// Stores and reports the value only in modes other than 0. It doesn't clear the other options of a
// group; callers run UncheckOptionSiblings first.
void ButtonModel::SetValue(bool valor)
{
    if (m_mode == 0) {
        // A push button keeps no value.
        m_buttonState = 0;
        m_host.Redraw();
        return;
    }
    m_value = valor;
    if (!valor)
        m_buttonState = 0;
    m_host.Redraw();
    Changed(QStringLiteral("Value"));
}

void ButtonModel::SetTooltipTitle(const QString &valor)
{
    LetRedraw(m_tooltipTitle, valor, QStringLiteral("TooltipTitle"));
}

// Changes only the stored text; a tip already handed to the host keeps its contents until
// ShowTooltip builds the next one.
void ButtonModel::SetTooltip(const QString &valor)
{
    LetRedraw(m_tooltip, valor, QStringLiteral("Tooltip"));
}

void ButtonModel::SetTooltipBackColor(int32_t valor)
{
    LetRedraw(m_tooltipBackColor, valor, QStringLiteral("TooltipBackColor"));
}

void ButtonModel::SetToolTipIcon(int valor)
{
    LetRedraw(m_toolTipIcon, valor, QStringLiteral("ToolTipIcon"));
}

void ButtonModel::SetToolTipType(int valor)
{
    LetRedraw(m_toolTipType, valor, QStringLiteral("ToolTipType"));
}

void ButtonModel::SetColorScheme(int valor)
{
    m_colorScheme = valor;
    // May replace a background set by hand and always resets the text colour and the focus
    // rectangle setting.
    SetStyleColors();
    m_host.Redraw();
    Changed(QStringLiteral("ColorScheme"));
}

} // namespace controles

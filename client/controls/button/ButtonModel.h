#pragma once

#include "ButtonFont.h"
#include "ButtonPicture.h"
#include "IButtonHost.h"
#include "PropertyBag.h"
#include "SystemColours.h"
#include "client/controls/EncabezadoBitmap.h"

#include <QChar>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace controles {

// The owner-drawn button `vxbutton` without a display: its 37 properties, the hover, press, key and focus state
// machine fed one host notification at a time, the three modes, the drop-down menu and the tooltip, and the property
// bag. Whatever it needs of the outside goes through IButtonHost; ButtonPainter draws it.
class ButtonModel
{
public:
    // Key codes and shift flags the host passes.
    static constexpr int KeyEnter = 13;
    static constexpr int KeyEscape = 27;
    static constexpr int KeySpace = 32;
    static constexpr int KeyLeft = 37;
    static constexpr int KeyUp = 38;
    static constexpr int KeyRight = 39;
    static constexpr int KeyDown = 40;
    static constexpr int ShiftMask = 1;
    static constexpr int CtrlMask = 2;
    static constexpr int AltMask = 4;
    static constexpr int LeftButton = 1;
    static constexpr int RightButton = 2;
    // The smallest outer size, in twips.
    static constexpr int MinimumTwips = 220;
    // OLE colours the defaults come from.
    static constexpr int32_t OleButtonFace = static_cast<int32_t>(0x8000000F);
    static constexpr int32_t OleButtonText = static_cast<int32_t>(0x80000012);
    static constexpr int32_t OleInfoBackground = static_cast<int32_t>(0x80000018);

    ButtonModel(IButtonHost &host, const SystemColours &colores);

    // Life cycle: a control just placed on a form, or one read from its saved properties.
    void InitProperties(const QString &nombreVisible);
    void ReadProperties(const PropertyBag &bolsa);
    void WriteProperties(PropertyBag &bolsa) const;

    // Host notifications. `encima` tells whether the pointer is over the control's own window.
    void OnMouseMove(bool encima);
    void OnMouseDown(int boton, int shift, double x, double y);
    void OnMouseUp(int boton, int shift, double x, double y);
    void OnDoubleClick();
    void OnKeyDown(int tecla, int shift, bool repetida = false);
    void OnKeyUp(int tecla, int shift);
    void OnKeyPress(int tecla);
    void OnAccessKey(int tecla);
    void OnFocusIn();
    void OnFocusOut();
    void OnAmbientChanged(const QString &nombre, bool displayAsDefault);
    // The outer size the host must give the control for the size it asks for (at least 220 twips each way).
    static QSize AdjustedSize(QSize twips);
    // The control now has this client size in pixels: region and redraw.
    void OnResize(int ancho, int alto);
    void OnPaint() { m_host.Redraw(); }
    // The Click of an access key, after the pending events ran.
    void RaiseQueuedClick();

    // Methods.
    // Keeps the alignment (0-7) and flags for the drop-down; a host without a menu passes hasMenu false.
    void SetPopupMenu(bool hayMenu, int alineacion, int indicadores);
    void UnsetPopupMenu();
    void LetBytesToDIB(const std::vector<uint8_t> &bytes);

    // Properties: the getter has the property's name, Set<Name> is its Let or Set.
    int32_t BackColor() const { return m_backColor; }
    void SetBackColor(int32_t valor);
    int ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(int valor);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &valor);
    int CaptionAlign() const { return m_captionAlign; }
    void SetCaptionAlign(int valor);
    int DropDownSymbol() const { return m_dropDownSymbol; }
    void SetDropDownSymbol(int valor);
    bool DropDownSeparator() const { return m_dropDownSeparator; }
    void SetDropDownSeparator(bool valor);
    int DisabledPictureMode() const { return m_disabledPictureMode; }
    void SetDisabledPictureMode(int valor);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool valor);
    ButtonFont Font() const { return m_font; }
    void SetFont(const ButtonFont &valor);
    int32_t ForeColor() const { return m_foreColor; }
    void SetForeColor(int32_t valor);
    int32_t ForeColorHover() const { return m_foreColorHover; }
    void SetForeColorHover(int32_t valor);
    bool HandPointer() const { return m_handPointer; }
    void SetHandPointer(bool valor);
    int32_t MaskColor() const { return m_maskColor; }
    void SetMaskColor(int32_t valor);
    int Mode() const { return m_mode; }
    void SetMode(int valor);
    ButtonPicture MouseIcon() const { return m_mouseIcon; }
    void SetMouseIcon(const ButtonPicture &valor);
    int MousePointer() const { return m_mousePointer; }
    void SetMousePointer(int valor);
    ButtonPicture PictureNormal() const { return m_pictureNormal; }
    void SetPictureNormal(const ButtonPicture &valor);
    ButtonPicture PictureHot() const { return m_pictureHot; }
    void SetPictureHot(const ButtonPicture &valor);
    ButtonPicture PictureDown() const { return m_pictureDown; }
    void SetPictureDown(const ButtonPicture &valor);
    int PictureAlign() const { return m_pictureAlign; }
    void SetPictureAlign(int valor);
    bool PictureShadow() const { return m_pictureShadow; }
    void SetPictureShadow(bool valor);
    int PictureEffectOnOver() const { return m_pictureEffectOnOver; }
    void SetPictureEffectOnOver(int valor);
    int PictureEffectOnDown() const { return m_pictureEffectOnDown; }
    void SetPictureEffectOnDown(int valor);
    bool PicturePushOnHover() const { return m_picturePushOnHover; }
    void SetPicturePushOnHover(bool valor);
    int PictureOpacity() const { return m_pictureOpacity; }
    void SetPictureOpacity(int valor);
    int PictureOpacityOnOver() const { return m_pictureOpacityOnOver; }
    void SetPictureOpacityOnOver(int valor);
    bool RightToLeft() const { return m_rightToLeft; }
    void SetRightToLeft(bool valor);
    int CaptionEffects() const { return m_captionEffects; }
    void SetCaptionEffects(int valor);
    bool ShowFocusRect() const { return m_showFocusRect; }
    void SetShowFocusRect(bool valor);
    bool UseMaskColor() const { return m_useMaskColor; }
    void SetUseMaskColor(bool valor);
    bool Value() const { return m_value; }
    void SetValue(bool valor);
    QString TooltipTitle() const { return m_tooltipTitle; }
    void SetTooltipTitle(const QString &valor);
    QString Tooltip() const { return m_tooltip; }
    void SetTooltip(const QString &valor);
    int32_t TooltipBackColor() const { return m_tooltipBackColor; }
    void SetTooltipBackColor(int32_t valor);
    int ToolTipIcon() const { return m_toolTipIcon; }
    void SetToolTipIcon(int valor);
    int ToolTipType() const { return m_toolTipType; }
    void SetToolTipType(int valor);
    int ColorScheme() const { return m_colorScheme; }
    void SetColorScheme(int valor);

    // State the behaviour keeps and the drawing reads.
    int ButtonState() const { return m_buttonState; }
    bool MouseHeld() const { return m_mouseHeld; }
    bool MouseOver() const { return m_mouseOver; }
    bool HasFocus() const { return m_hasFocus; }
    bool SpaceHeld() const { return m_spaceHeld; }
    bool ShowsAsDefault() const { return m_showsAsDefault; }
    bool HasDropDownMenu() const { return m_hasDropDownMenu; }
    bool MenuJustClosed() const { return m_menuJustClosed; }
    int MenuAlignment() const { return m_menuAlign; }
    int MenuFlags() const { return m_menuFlags; }
    QChar AccessKey() const { return m_accessKey; }
    int ScaleWidth() const { return m_ancho; }
    int ScaleHeight() const { return m_alto; }
    const SystemColours &Colours() const { return m_colores; }
    const TipContents &Tip() const { return m_tip; }
    // Checked: a toggle or option button whose Value is True.
    bool Checked() const { return m_mode != 0 && m_value; }

    // What BytesToDIB was given: the header (whether one came) and the pixel words actually copied.
    bool HasDibHeader() const { return m_dibDado; }
    const EncabezadoBitmap &DibHeader() const { return m_dibCabecera; }
    const std::vector<uint32_t> &DibPixels() const { return m_dibPixeles; }
    const std::array<uint8_t, 256> &LightenTable() const { return m_lighten; }
    const std::array<uint8_t, 256> &DarkenTable() const { return m_darken; }

    // Side effects of the drawing, which store without telling the host: style 6 rewrites ForeColor at every paint,
    // and a themed button without visual styles becomes style 2 with scheme 0 for good.
    void StoreForeColorFromPaint(int32_t valor) { m_foreColor = valor; }
    void FallBackFromThemed();

    // SetAccessKeyFromCaption's rule: the character after the first single "&" ("&&" pairs are literal), in lower
    // case; none when there is no such character.
    static QChar AccessKeyOf(const QString &caption);

private:
    struct SavedKey;
    // The saved keys in writing order.
    static const std::vector<SavedKey> &SavedKeys();
    QVariant DefaultOf(const SavedKey &clave) const;

    void Raise(ButtonEvent evento);
    // Stores the state and redraws when it changed.
    void ChangeState(int estado);
    void Changed(const QString &nombre) { m_host.PropertyChanged(nombre); }
    void SetDefaultColorScheme();
    void SetStyleColors();
    void UncheckOptionSiblings();
    void ShowTooltip();
    // Pops the menu up; true when it did.
    bool ShowDropDownMenu();
    // Stores and redraws, telling the host.
    template <typename T> void LetRedraw(T &campo, const T &valor, const QString &nombre);
    void ApplyAfterRead();
    uint32_t FaceRgb() const { return m_colores.Rgb(OleButtonFace); }

    IButtonHost &m_host;
    const SystemColours &m_colores;

    // Properties.
    int m_buttonStyle = 0;
    bool m_showFocusRect = false;
    bool m_enabled = false;
    ButtonFont m_font;
    int32_t m_backColor = 0;
    QString m_caption;
    int32_t m_foreColor = 0;
    int32_t m_foreColorHover = 0;
    int m_mode = 0;
    bool m_value = false;
    int m_mousePointer = 0;
    bool m_handPointer = false;
    ButtonPicture m_mouseIcon;
    ButtonPicture m_pictureNormal;
    ButtonPicture m_pictureHot;
    ButtonPicture m_pictureDown;
    int m_pictureAlign = 0;
    int m_pictureEffectOnOver = 0;
    int m_pictureEffectOnDown = 0;
    bool m_picturePushOnHover = false;
    bool m_pictureShadow = false;
    int m_pictureOpacity = 0;
    int m_pictureOpacityOnOver = 0;
    int m_disabledPictureMode = 0;
    int m_captionEffects = 0;
    bool m_useMaskColor = false;
    int32_t m_maskColor = 0;
    int m_captionAlign = 0;
    QString m_tooltip;
    int m_toolTipType = 0;
    int m_toolTipIcon = 0;
    QString m_tooltipTitle;
    int32_t m_tooltipBackColor = 0;
    bool m_rightToLeft = false;
    int m_dropDownSymbol = 0;
    bool m_dropDownSeparator = false;
    int m_colorScheme = 0;

    // Behaviour.
    int m_buttonState = 0;
    bool m_mouseHeld = false;
    bool m_mouseOver = false;
    bool m_hasFocus = false;
    bool m_spaceHeld = false;
    bool m_showsAsDefault = false;
    bool m_hasDropDownMenu = false;
    bool m_menuJustClosed = false;
    int m_menuAlign = 0;
    int m_menuFlags = 0;
    // Whether the control holds the pointer as Windows' capture would: set while over it or after a space key,
    // cleared on leaving (which raises MouseLeave once) and at the space key's release.
    bool m_captura = false;
    // The Value a space press found, so that a press another key cancels can undo its toggle.
    bool m_valorAntesDeEspacio = false;
    bool m_espacioCambioValor = false;
    int m_ultimoBoton = 0;
    int m_ultimoShift = 0;
    double m_ultimoX = 0;
    double m_ultimoY = 0;
    QChar m_accessKey;
    int m_ancho = 0;
    int m_alto = 0;
    TipContents m_tip;
    bool m_dibDado = false;
    EncabezadoBitmap m_dibCabecera;
    std::vector<uint32_t> m_dibPixeles;
    std::array<uint8_t, 256> m_lighten {};
    std::array<uint8_t, 256> m_darken {};
};

} // namespace controles

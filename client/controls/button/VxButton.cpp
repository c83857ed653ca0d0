/*
 * Joins the button's model and painter to a Qt widget. Input events are translated into codes and
 * coordinates for the model, which calls back here for redraws, regions, tips, menus and events.
 * Painting goes through a cached image: PaintAt lets the painter fill a pixel surface at a given
 * scale, and paintEvent copies the result, repainting it first when size or scale no longer match.
 * The painter's region becomes the widget mask, which PointerOver also uses to decide whether the
 * pointer is on the button.
 */
#include "VxButton.h"

#include "PaletteColours.h"
#include "QtThemeEngine.h"
#include "TipWindow.h"
#include "client/controls/CajaImagen.h"
#include "common/Twips.h"
#include "plataforma/AbridorUrl.h"
#include "plataforma/Mensajes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QUrl>
#include <QWindow>

#include <utility>

#include <cmath>

namespace controles {

VxButton::VxButton(QWidget *parent)
    : QWidget(parent)
    , m_colores(PaletteColours::From(palette()))
    , m_modelo(*this, m_colores)
    , m_pintor(m_modelo)
    , m_tema(std::make_unique<QtThemeEngine>(this))
{
    // Qt then no longer clears the background, so paintEvent has to cover the widget with the
    // image. Mouse tracking brings moves with no button held, which the model needs to follow the
    // pointer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    // The tip comes after the pointer rested on the button, over an inactive window too (Qt's own tooltip event
    // comes only for the active window).
    m_esperaTip.setSingleShot(true);
    m_esperaTip.setInterval(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    // The position is read when the wait ends, not when it began, so the tip opens 20 pixels below
    // where the pointer is by then.
    connect(&m_esperaTip, &QTimer::timeout, this, [this] { ShowTip(QCursor::pos() + QPoint(0, 20)); });
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(Twips::APixelesX(ButtonModel::MinimumTwips), Twips::APixelesY(ButtonModel::MinimumTwips));
    resize(sizeHint());
}

VxButton::~VxButton()
{
    // Runs while the members still exist; they are destroyed only after this body.
    m_modelo.UnsetPopupMenu();
}

void VxButton::InitProperties(const QString &nombreVisible)
{
    m_modelo.InitProperties(nombreVisible);
}

void VxButton::ReadProperties(const PropertyBag &bolsa)
{
    m_modelo.ReadProperties(bolsa);
}

void VxButton::DisableTheme()
{
    // From the next PaintAt on the painter is given a null theme engine; the image already painted
    // stays until then.
    m_tema.reset();
}

void VxButton::SetSystemColours(const SystemColours &colores)
{
    // Colours set here last until the next palette change, when changeEvent replaces them with
    // those of the palette.
    m_colores = colores;
    Redraw();
}

void VxButton::SetPopupMenu(QMenu *menu, int &alineacion, int indicadores, QAction *porDefecto)
{
    // A null menu leaves the one already set in place; UnsetPopupMenu is the way to remove it.
    if (menu == nullptr)
        return;
    m_menu = menu;
    m_porDefecto = porDefecto;
    m_modelo.SetPopupMenu(true, alineacion, indicadores);
}

void VxButton::UnsetPopupMenu()
{
    m_menu = nullptr;
    m_porDefecto = nullptr;
    m_modelo.UnsetPopupMenu();
}

void VxButton::OpenWebsite(const QString &direccion)
{
    // As on the original the outcome is not looked at; the opener refuses anything but web and mail addresses.
    (void)plataforma::AbridorUrl::AbrirUrl(QUrl::fromUserInput(direccion));
}

void VxButton::About()
{
    plataforma::Mensajes::Mensaje m;
    m.titulo = QStringLiteral("About");
    m.texto = QStringLiteral("vxbutton 1.0");
    m.icono = plataforma::Mensajes::Icono::Informacion;
    plataforma::Mensajes::Actual()->Mostrar(m);
}

long VxButton::TextWidth(const QString &texto) const
{
    // The advance is measured in pixels and answered in twips: at 15 twips a pixel, a text 40
    // pixels wide gives 600.
    return std::lround(
        Twips::DesdePixelesX(QFontMetrics(QtTextEngine::ToQFont(m_modelo.Font())).horizontalAdvance(texto)));
}

void VxButton::RaiseEvent(ButtonEventArgs &argumentos)
{
    // Every event goes out through Raised, with the arguments by reference, so a directly
    // connected handler can change what the model reads afterwards. Only the two click events go
    // on to their own signals.
    emit Raised(argumentos);
    if (argumentos.event != ButtonEvent::Click && argumentos.event != ButtonEvent::DblClick)
        return;
    // The handler may open a window and close it again, or end the button itself.
    const QPointer<VxButton> vivo(this);
    if (argumentos.event == ButtonEvent::Click)
        emit Click();
    else
        emit DblClick();
    if (vivo)
        RestorePointer();
}

void VxButton::RestorePointer()
{
    // A window opened by the click took the pointer, and its closing brings no new entry while the pointer rests:
    // the button under it shows its own cursor and its hot look again.
    if (!isVisible() || !isEnabled())
        return;
    const bool encima = PointerOver(mapFromGlobal(QCursor::pos()));
    if (encima) {
        // Set on the native window directly, as Qt would otherwise change the pointer's shape only
        // on a new entry. The handle is null while the window has not been created.
        if (QWindow *ventana = window()->windowHandle())
            ventana->setCursor(cursor());
    }
    // Told in both cases: if the pointer is elsewhere by now, false takes the hot look away.
    m_modelo.OnMouseMove(encima);
}

void VxButton::Redraw()
{
    // The image is made at once and update() only schedules its copy to the screen. With no area
    // to paint, the mask and the old image stay as they are.
    if (!PaintAt(devicePixelRatioF()))
        return;
    ApplyRegion();
    update();
}

bool VxButton::PaintAt(double escala)
{
    // The surface is in device pixels while the painter also gets the logical size: a button 43
    // wide at scale 2 gets 86 pixels. The surface is allocated again only when these lengths
    // change.
    const int ancho = ButtonCanvas::DeviceLength(width(), escala);
    const int alto = ButtonCanvas::DeviceLength(height(), escala);
    if (m_superficie.Ancho() != ancho || m_superficie.Alto() != alto)
        m_superficie = BufferPixeles(ancho, alto);
    if (m_superficie.Vacio())
        return false;
    ButtonCanvas lienzo(m_superficie, width(), height(), escala);
    m_pintor.Paint(lienzo, m_texto, m_tema.get());
    m_imagen = CajaImagen::AImagen(m_superficie);
    // Makes Qt draw the image at its logical size; without it the 86 pixel image would cover 86
    // units instead of 43.
    m_imagen.setDevicePixelRatio(escala);
    // Size and scale are the key paintEvent compares, so they are recorded only after a successful
    // paint.
    m_tamanoImagen = size();
    m_escala = escala;
    return true;
}

void VxButton::RegionChanged()
{
    // Built from the logical size, since a widget mask is in logical coordinates whatever the
    // screen's scale.
    m_pintor.CreateButtonRegion(width(), height());
    ApplyRegion();
}

void VxButton::ApplyRegion()
{
    const ButtonRegion &r = m_pintor.Region();
    // Skips setting the same mask again. A plain rectangle has no mask, so it passes this test and
    // just clears it once more.
    if (r == m_regionPuesta && !mask().isEmpty())
        return;
    m_regionPuesta = r;
    QRegion region;
    for (const QRect &fila : r.Runs())
        region += fila;
    // An empty region counts as a rectangle: the whole widget shows and takes the pointer, as
    // PointerOver reads an empty mask as no limit.
    if (r.Form() == ButtonRegion::Shape::Rectangle || region.isEmpty())
        clearMask();
    else
        setMask(region);
}

void VxButton::AppearanceChanged()
{
    // The button's own Enabled is the widget's own flag; a disabled container stops its input but changes neither
    // the value the button reads back nor its look.
    if (testAttribute(Qt::WA_ForceDisabled) == m_modelo.Enabled())
        setEnabled(m_modelo.Enabled());
    setFont(QtTextEngine::ToQFont(m_modelo.Font()));
    const ButtonPicture icono = m_modelo.MouseIcon();
    // Pointer 99 with an icon wins over the hand, and the hand over the cursor inherited from the
    // parent. A 99 without an icon falls through to the other two.
    if (m_modelo.MousePointer() == 99 && !icono.IsEmpty()) {
        QImage imagen(icono.width, icono.height, QImage::Format_ARGB32);
        for (int y = 0; y < icono.height; ++y)
            for (int x = 0; x < icono.width; ++x) {
                const uint32_t p = icono.Pixel(x, y);
                // These pixels hold red in the low byte, unlike QRgb, so the channels are taken
                // apart: 0xFF0000FF becomes opaque red.
                imagen.setPixel(x, y, qRgba(p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24));
            }
        setCursor(QCursor(QPixmap::fromImage(imagen)));
    } else if (m_modelo.HandPointer()) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    // The access key: Alt with the caption's marked letter.
    delete m_atajo;
    m_atajo = nullptr;
    const QChar tecla = m_modelo.AccessKey();
    if (!tecla.isNull()) {
        m_atajo
            = new QShortcut(QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(tecla.toUpper().unicode()))), this);
        // Upper case on both sides: a marked g answers to Alt+G and reaches the model as 71.
        connect(m_atajo, &QShortcut::activated, this,
            [this, tecla] { m_modelo.OnAccessKey(static_cast<int>(tecla.toUpper().unicode())); });
    }
}

void VxButton::TooltipChanged(const TipContents &tip)
{
    if (m_tip == nullptr)
        m_tip = new TipWindow(this);
    // The window is created once and then refilled. A tip with neither text nor title is marked
    // not ready, so a wait already running ends without showing it.
    m_tip->SetContents(tip);
    m_tipListo = !tip.text.isEmpty() || !tip.title.isEmpty();
    if (m_tipListo)
        m_esperaTip.start();
}

void VxButton::ShowTip(const QPoint &global)
{
    // Checked at the moment of showing, since the pointer may have left, or a press or a menu come
    // in between, after the wait began.
    if (m_tip != nullptr && m_tipListo && m_modelo.Enabled() && m_modelo.MouseOver() && !m_modelo.MouseHeld()
        && !m_modelo.MenuJustClosed())
        m_tip->ShowAt(global);
}

void VxButton::HideTip()
{
    // Stopping the wait matters as much as hiding: otherwise a tip still pending could appear
    // after the press or key that called this.
    m_esperaTip.stop();
    if (m_tip != nullptr)
        m_tip->hide();
}

bool VxButton::PopupMenu(const MenuRequest &peticion)
{
    if (m_menu.isNull())
        return false;
    HideTip();
    QPoint punto = mapToGlobal(QPoint(peticion.x, peticion.y));
    const QSize tamano = m_menu->sizeHint();
    // The two flags act separately and move the point by the menu's size: with RightAlign, x = 500
    // and a menu 120 wide, it opens at 380 and ends at the point.
    if ((peticion.flags & MenuRequest::RightAlign) != 0)
        punto.rx() -= tamano.width();
    if ((peticion.flags & MenuRequest::BottomAlign) != 0)
        punto.ry() -= tamano.height();
    m_menu->setDefaultAction(m_porDefecto);
    // Blocks until the menu closes, while other events keep running. The pointer may have moved
    // meanwhile, so its place is read afresh for the answer.
    m_menu->exec(punto);
    return PointerOver(mapFromGlobal(QCursor::pos()));
}

std::vector<ButtonModel *> VxButton::Siblings()
{
    std::vector<ButtonModel *> otros;
    if (parentWidget() == nullptr)
        return otros;
    // Only direct children of the same parent count, so buttons in a nested container form a group
    // of their own. The models remain owned by their buttons and must not be kept beyond them.
    for (VxButton *b : parentWidget()->findChildren<VxButton *>(Qt::FindDirectChildrenOnly))
        if (b != this)
            otros.push_back(&b->Model());
    return otros;
}

void VxButton::QueueClick()
{
    // Pending events run first, without a nested event loop.
    QMetaObject::invokeMethod(
        this, [this] { m_modelo.RaiseQueuedClick(); }, Qt::QueuedConnection);
}

ButtonFont VxButton::AmbientFont() const
{
    return QtTextEngine::FromQFont(parentWidget() != nullptr ? parentWidget()->font() : QApplication::font());
}

bool VxButton::PointerOver(const QPoint &local) const
{
    // While a mouse button is held Qt keeps sending moves from outside the widget, so the bounds
    // need checking; the corners cut off by the mask count as outside.
    if (!rect().contains(local) || (!mask().isEmpty() && !mask().contains(local)))
        return false;
    // Another window over the button takes the pointer; without any window under it (some platforms cannot say)
    // the button's own rectangle decides.
    const QWidget *debajo = QApplication::widgetAt(mapToGlobal(local));
    return debajo == nullptr || debajo == this;
}

int VxButton::Shift(Qt::KeyboardModifiers modificadores)
{
    int s = 0;
    if (modificadores & Qt::ShiftModifier)
        s |= ButtonModel::ShiftMask;
    if (modificadores & Qt::ControlModifier)
        s |= ButtonModel::CtrlMask;
    if (modificadores & Qt::AltModifier)
        s |= ButtonModel::AltMask;
    return s;
}

int VxButton::ButtonCode(Qt::MouseButton boton)
{
    // One bit for each button, the middle one being 4 and not 3; extra buttons give 0.
    switch (boton) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

int VxButton::KeyCode(const QKeyEvent *evento)
{
    switch (evento->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ButtonModel::KeyEnter;
    case Qt::Key_Escape:
        return ButtonModel::KeyEscape;
    case Qt::Key_Space:
        return ButtonModel::KeySpace;
    case Qt::Key_Left:
        return ButtonModel::KeyLeft;
    case Qt::Key_Up:
        return ButtonModel::KeyUp;
    case Qt::Key_Right:
        return ButtonModel::KeyRight;
    case Qt::Key_Down:
        return ButtonModel::KeyDown;
    default:
        break;
    }
    const int k = evento->key();
    // Letters and digits carry their own codes.
    if ((k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z))
        return k;
    // F1 gives 112 and F24 gives 135.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // The desktop's virtual-key codes of the other common keys, which a host that tells keys apart expects.
    static constexpr std::pair<int, int> codigos[] = {
        {Qt::Key_Backspace, 8},
        {Qt::Key_Tab, 9},
        {Qt::Key_Backtab, 9},
        {Qt::Key_Clear, 12},
        {Qt::Key_Shift, 16},
        {Qt::Key_Control, 17},
        {Qt::Key_Alt, 18},
        {Qt::Key_Pause, 19},
        {Qt::Key_CapsLock, 20},
        {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},
        {Qt::Key_Home, 36},
        {Qt::Key_Print, 44},
        {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},
        {Qt::Key_Meta, 91},
        {Qt::Key_Menu, 93},
        {Qt::Key_Plus, 187},
        {Qt::Key_NumLock, 144},
        {Qt::Key_ScrollLock, 145},
        {Qt::Key_Semicolon, 186},
        {Qt::Key_Colon, 186},
        {Qt::Key_Equal, 187},
        {Qt::Key_Comma, 188},
        {Qt::Key_Less, 188},
        {Qt::Key_Minus, 189},
        {Qt::Key_Underscore, 189},
        {Qt::Key_Period, 190},
        {Qt::Key_Greater, 190},
        {Qt::Key_Slash, 191},
        {Qt::Key_Question, 191},
        {Qt::Key_QuoteLeft, 192},
        {Qt::Key_AsciiTilde, 192},
        {Qt::Key_BracketLeft, 219},
        {Qt::Key_BraceLeft, 219},
        {Qt::Key_Backslash, 220},
        {Qt::Key_Bar, 220},
        {Qt::Key_BracketRight, 221},
        {Qt::Key_BraceRight, 221},
        {Qt::Key_Apostrophe, 222},
        {Qt::Key_QuoteDbl, 222},
    };
    // Both characters of a key share a code, so semicolon and colon give 186. The table ends at
    // 222 and the fallback starts at 256, so the two cannot meet: an exclamation mark (33) gives
    // 289.
    for (const auto &[tecla, codigo] : codigos)
        if (k == tecla)
            return codigo;
    // Anything else still differs from every code above and from the other keys.
    return 256 + (k & 0xFFFF);
}

bool VxButton::event(QEvent *evento)
{
    if (evento->type() == QEvent::ToolTip) {
        // Qt's own event came first, so the wait is dropped to avoid showing the tip twice.
        // Returning true keeps QWidget from handling the event too.
        m_esperaTip.stop();
        ShowTip(static_cast<QHelpEvent *>(evento)->globalPos() + QPoint(0, 20));
        return true;
    }
    return QWidget::event(evento);
}

void VxButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The ratio of what is painted on now: the window's backing store, or the image or pixmap the button is rendered
    // into (the painter's own device is the widget whatever the target).
    const QPaintDevice *destino = p.paintEngine() != nullptr ? p.paintEngine()->paintDevice() : nullptr;
    const double escala = destino != nullptr ? destino->devicePixelRatio() : devicePixelRatioF();
    // Rendering into a pixmap of another ratio replaces the cached image, and the next window
    // paint, at its own ratio, makes it anew.
    if (m_tamanoImagen != size() || m_escala != escala || m_imagen.isNull()) {
        if (PaintAt(escala))
            ApplyRegion();
    }
    p.drawImage(0, 0, m_imagen);
}

void VxButton::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    // Logical pixels go to the model; the cached image is now the wrong size, which paintEvent
    // notices by itself.
    m_modelo.OnResize(width(), height());
}

void VxButton::enterEvent(QEnterEvent *evento)
{
    // Entering the widget is not enough to be over the button: PointerOver also applies the mask.
    m_modelo.OnMouseMove(PointerOver(evento->position().toPoint()));
}

void VxButton::leaveEvent(QEvent *)
{
    HideTip();
    m_modelo.OnMouseMove(false);
}

void VxButton::mouseMoveEvent(QMouseEvent *evento)
{
    m_modelo.OnMouseMove(PointerOver(evento->position().toPoint()));
}

void VxButton::mousePressEvent(QMouseEvent *evento)
{
    HideTip();
    const QPointF p = evento->position();
    m_modelo.OnMouseDown(ButtonCode(evento->button()), Shift(evento->modifiers()), p.x(), p.y());
}

void VxButton::mouseReleaseEvent(QMouseEvent *evento)
{
    const QPointF p = evento->position();
    m_modelo.OnMouseUp(ButtonCode(evento->button()), Shift(evento->modifiers()), p.x(), p.y());
}

void VxButton::mouseDoubleClickEvent(QMouseEvent *evento)
{
    // Qt reports the second press as the double click itself; the model replays the press.
    if (evento->button() == Qt::LeftButton) {
        HideTip();
        m_modelo.OnDoubleClick();
    } else {
        // The second press of another button is passed on as a plain press, so the model gets a
        // press for each release.
        mousePressEvent(evento);
    }
}

void VxButton::keyPressEvent(QKeyEvent *evento)
{
    HideTip();
    // The key code goes first and the character second, the latter only for keys that produce text
    // and only its first UTF-16 unit. The base class is not called, so the event stays accepted
    // and does not travel on to the parent.
    m_modelo.OnKeyDown(KeyCode(evento), Shift(evento->modifiers()), evento->isAutoRepeat());
    if (!evento->text().isEmpty())
        m_modelo.OnKeyPress(evento->text().at(0).unicode());
}

void VxButton::keyReleaseEvent(QKeyEvent *evento)
{
    // A held key repeats as release and press pairs; only the real release counts.
    if (evento->isAutoRepeat())
        return;
    m_modelo.OnKeyUp(KeyCode(evento), Shift(evento->modifiers()));
}

void VxButton::focusInEvent(QFocusEvent *evento)
{
    QWidget::focusInEvent(evento);
    m_modelo.OnFocusIn();
}

void VxButton::focusOutEvent(QFocusEvent *evento)
{
    QWidget::focusOutEvent(evento);
    m_modelo.OnFocusOut();
}

void VxButton::changeEvent(QEvent *evento)
{
    QWidget::changeEvent(evento);
    if (evento->type() == QEvent::PaletteChange)
        SetSystemColours(PaletteColours::From(palette()));
}

} // namespace controles

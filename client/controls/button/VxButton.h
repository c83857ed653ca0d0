#pragma once

#include "ButtonModel.h"
#include "ButtonPainter.h"
#include "ButtonRegion.h"
#include "IButtonHost.h"
#include "QtTextEngine.h"
#include "SystemColours.h"
#include "client/controls/BufferPixeles.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QShortcut;

namespace controles {

class TipWindow;

// The owner-drawn button `vxbutton` as a widget: it shows the buffer ButtonPainter draws from the model, and hands
// the model every mouse, key and focus notification. Properties are reached through Model(); the saved form data
// through ReadProperties and WriteProperties. The ten events arrive as Raised, Click and DblClick also as their own
// signals.
class VxButton : public QWidget, public IButtonHost
{
    Q_OBJECT

public:
    explicit VxButton(QWidget *parent = nullptr);
    ~VxButton() override;

    ButtonModel &Model() { return m_modelo; }
    const ButtonModel &Model() const { return m_modelo; }
    // Life cycle: a new control, or one read from its saved properties.
    void InitProperties(const QString &nombreVisible);
    void ReadProperties(const PropertyBag &bolsa);
    void WriteProperties(PropertyBag &bolsa) const { m_modelo.WriteProperties(bolsa); }

    // Methods of the control.
    void SetPopupMenu(QMenu *menu, int &alineacion, int indicadores, QAction *porDefecto = nullptr);
    void UnsetPopupMenu();
    // Opens the address through the program's URL opener, which lets only web and mail addresses through.
    void OpenWebsite(const QString &direccion);
    void About();
    // No native window or device context stands behind the button.
    long hWnd() const { return 0; }
    long GetDC() const { return 0; }
    // The text's width in the control's font, in twips.
    long TextWidth(const QString &texto) const;
    // The host dialog's Enter (13) or Esc (27) when this is its default or cancel button.
    void AccessKeyPressed(int tecla) { m_modelo.OnAccessKey(tecla); }
    // Style 13 without visual styles: the button then draws as style 2. Call before the first paint.
    void DisableTheme();
    // Replaces the system colours (the palette's by default).
    void SetSystemColours(const SystemColours &colores);

    // What the button shows, as last painted, in device pixels (Scale() to a logical pixel).
    const BufferPixeles &Surface() const { return m_superficie; }
    double Scale() const { return m_escala; }
    const ButtonRegion &Region() const { return m_regionPuesta; }
    TipWindow *Tip() const { return m_tip; }

    QSize sizeHint() const override { return QSize(43, 41); }

    // IButtonHost.
    void RaiseEvent(ButtonEventArgs &argumentos) override;
    void Redraw() override;
    void RegionChanged() override;
    void PropertyChanged(const QString &) override { }
    void AppearanceChanged() override;
    void TooltipChanged(const TipContents &tip) override;
    bool PopupMenu(const MenuRequest &peticion) override;
    void FocusPrevious() override { focusNextPrevChild(false); }
    void FocusNext() override { focusNextPrevChild(true); }
    std::vector<ButtonModel *> Siblings() override;
    void QueueClick() override;
    ButtonFont AmbientFont() const override;

signals:
    void Raised(controles::ButtonEventArgs &argumentos);
    void Click();
    void DblClick();

protected:
    bool event(QEvent *evento) override;
    void paintEvent(QPaintEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;
    void enterEvent(QEnterEvent *evento) override;
    void leaveEvent(QEvent *evento) override;
    void mouseMoveEvent(QMouseEvent *evento) override;
    void mousePressEvent(QMouseEvent *evento) override;
    void mouseReleaseEvent(QMouseEvent *evento) override;
    void mouseDoubleClickEvent(QMouseEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;
    void keyReleaseEvent(QKeyEvent *evento) override;
    void focusInEvent(QFocusEvent *evento) override;
    void focusOutEvent(QFocusEvent *evento) override;
    void changeEvent(QEvent *evento) override;

private:
    // Paints the surface and its image at `escala` device pixels a logical pixel; false for an empty button.
    bool PaintAt(double escala);
    bool PointerOver(const QPoint &local) const;
    void ApplyRegion();
    void ShowTip(const QPoint &global);
    void HideTip();
    void RestorePointer();
    static int Shift(Qt::KeyboardModifiers modificadores);
    static int ButtonCode(Qt::MouseButton boton);
    static int KeyCode(const QKeyEvent *evento);

    SystemColours m_colores;
    ButtonModel m_modelo;
    ButtonPainter m_pintor;
    QtTextEngine m_texto;
    std::unique_ptr<IThemeEngine> m_tema;
    BufferPixeles m_superficie;
    QImage m_imagen;
    // The logical size and the scale m_imagen was painted for.
    QSize m_tamanoImagen;
    double m_escala = 1.0;
    ButtonRegion m_regionPuesta;
    TipWindow *m_tip = nullptr;
    QTimer m_esperaTip;
    QPointer<QMenu> m_menu;
    QPointer<QAction> m_porDefecto;
    QShortcut *m_atajo = nullptr;
    bool m_tipListo = false;
};

} // namespace controles

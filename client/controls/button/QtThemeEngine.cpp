/*
 * Has the widget's current style paint its push-button bevel, by way of a QImage made from the
 * surface and converted back afterwards. The canvas is left alone when there is no widget or its
 * surface is empty.
 */
#include "QtThemeEngine.h"

#include "client/controls/CajaImagen.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace controles {

void QtThemeEngine::PaintPushButton(ButtonCanvas &lienzo, int estado)
{
    BufferPixeles &superficie = lienzo.Surface();
    if (m_widget == nullptr || superficie.Vacio())
        return;
    QImage imagen = CajaImagen::AImagen(superficie);
    // The style draws in logical pixels; the image's ratio makes it draw at the surface's resolution.
    imagen.setDevicePixelRatio(lienzo.Scale());
    {
        // The inner scope ends the painter before the image is converted back.
        QPainter p(&imagen);
        QStyleOptionButton opcion;
        opcion.initFrom(m_widget);
        opcion.rect = QRect(0, 0, lienzo.Width(), lienzo.Height());
        // Replaces the state that initFrom took from the widget, so the look follows estado and
        // not whether the widget itself is hovered or enabled.
        opcion.state = QStyle::State_Raised;
        if (estado != 4)
            opcion.state |= QStyle::State_Enabled;
        else
            opcion.state &= ~QStyle::State_Enabled;
        if (estado == 2)
            opcion.state |= QStyle::State_MouseOver;
        if (estado == 3)
            opcion.state |= QStyle::State_Sunken;
        m_widget->style()->drawControl(QStyle::CE_PushButtonBevel, &opcion, &p, m_widget);
    }
    superficie = CajaImagen::ABuffer(imagen);
}

} // namespace controles

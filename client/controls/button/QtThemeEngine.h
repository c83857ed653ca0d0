#pragma once

#include "IThemeEngine.h"

class QWidget;

namespace controles {

// The themed push button of style 13: the widget style's own push-button bevel.
class QtThemeEngine : public IThemeEngine
{
public:
    explicit QtThemeEngine(QWidget *widget)
        : m_widget(widget)
    {
    }

    bool Available() const override { return m_widget != nullptr; }
    void PaintPushButton(ButtonCanvas &lienzo, int estado) override;

private:
    QWidget *m_widget;
};

} // namespace controles

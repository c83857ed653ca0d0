#pragma once

#include "ButtonEvent.h"
#include "ButtonFont.h"
#include "MenuRequest.h"
#include "TipContents.h"

#include <QString>

#include <vector>

namespace controles {

class ButtonModel;

// Everything the button's behaviour asks of the widget that hosts it. The Qt widget VxButton is the real one; tests
// put a recorder in its place.
class IButtonHost
{
public:
    virtual ~IButtonHost() = default;

    virtual void RaiseEvent(ButtonEventArgs &argumentos) = 0;
    // RedrawButton: paint the whole surface again from the model.
    virtual void Redraw() = 0;
    // CreateButtonRegion: install the region of the current style and size.
    virtual void RegionChanged() = 0;
    // The property was set and should be saved with the form.
    virtual void PropertyChanged(const QString &nombre) = 0;
    // The font, cursor or enabled state the widget itself shows changed.
    virtual void AppearanceChanged() = 0;
    // The pointer made the button hot: this is the tip to show from now on.
    virtual void TooltipChanged(const TipContents &tip) = 0;
    // Pops the drop-down menu up and returns when it closed: true when the pointer is then over the control.
    virtual bool PopupMenu(const MenuRequest &peticion) = 0;
    virtual void FocusPrevious() = 0;
    virtual void FocusNext() = 0;
    // The other buttons in the same container (any mode).
    virtual std::vector<ButtonModel *> Siblings() = 0;
    // Let pending events run, then call ButtonModel::RaiseQueuedClick.
    virtual void QueueClick() = 0;
    virtual ButtonFont AmbientFont() const = 0;
};

} // namespace controles

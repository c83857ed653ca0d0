#pragma once

#include "client/controls/button/ButtonModel.h"
#include "client/controls/button/IButtonHost.h"

#include <QStringList>

#include <vector>

namespace controles::pruebas {

// A host that records what the button asked of it and answers the pop-up with `punteroTrasMenu`.
class RecordingHost : public IButtonHost
{
public:
    void RaiseEvent(ButtonEventArgs &a) override
    {
        eventos << NameOf(a.event);
        argumentos.push_back(a);
    }
    void Redraw() override { ++redibujos; }
    void RegionChanged() override { ++regiones; }
    void PropertyChanged(const QString &nombre) override { cambios << nombre; }
    void AppearanceChanged() override { ++apariencias; }
    void TooltipChanged(const TipContents &tip) override { tips.push_back(tip); }
    bool PopupMenu(const MenuRequest &peticion) override
    {
        menus.push_back(peticion);
        return punteroTrasMenu;
    }
    void FocusPrevious() override { eventos << QStringLiteral("<focus-prev>"); }
    void FocusNext() override { eventos << QStringLiteral("<focus-next>"); }
    std::vector<ButtonModel *> Siblings() override { return hermanos; }
    // Pending events have nothing to run here, so the click comes at once, after whatever the model did before.
    void QueueClick() override { ++clicksEnCola; }
    ButtonFont AmbientFont() const override { return fuenteAmbiente; }

    QStringList eventos;
    std::vector<ButtonEventArgs> argumentos;
    int redibujos = 0;
    int regiones = 0;
    int apariencias = 0;
    int clicksEnCola = 0;
    QStringList cambios;
    std::vector<TipContents> tips;
    std::vector<MenuRequest> menus;
    bool punteroTrasMenu = false;
    std::vector<ButtonModel *> hermanos;
    ButtonFont fuenteAmbiente {QStringLiteral("Sans"), 9.0};
};

} // namespace controles::pruebas

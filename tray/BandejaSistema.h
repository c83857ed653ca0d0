#pragma once

#include "tray/PuertoBandeja.h"

#include <QSystemTrayIcon>

// The desktop's tray. The primary button (click or double click) is the left
// one; the context request, whatever button or key the desktop maps to it,
// is the right one. A middle click means nothing.
class BandejaSistema : public PuertoBandeja
{
    Q_OBJECT
public:
    explicit BandejaSistema(QObject *parent = nullptr);

    bool Disponible() const override;
    void setIcono(const QIcon &icono) override { m_icono.setIcon(icono); }
    void setTip(const QString &tip) override { m_icono.setToolTip(tip); }
    void Mostrar() override { m_icono.show(); }
    void Quitar() override { m_icono.hide(); }

private:
    QSystemTrayIcon m_icono;
};

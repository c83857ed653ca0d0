#pragma once

#include "client/controls/IBarrasVentana.h"

#include <QObject>

class QAbstractScrollArea;
class QScrollBar;

namespace controles {

// The two scroll bars of a QAbstractScrollArea as the window of cScrollBars: its viewport is the inner area, and the
// area's own bars show the state the class holds. A Visible Let switches a bar on or off, which resizes the viewport
// and lays the area out again.
//
// Once a class is attached (cScrollBars::Create), the bars' actions become scroll codes (arrows 0 and 1, page
// clicks 2 and 3, the thumb 5, the ends 6 and 7) and a mouse release on a bar code 8; a left or right press on a bar
// is a button press on it; and the wheel over the viewport, its children or a bar goes to the class, never to the
// bars' own handling. The area must be a plain QAbstractScrollArea, which does not move anything when the bars move:
// the class's events do that.
//
// The object is a child of the area and watches the viewport the area has when the object is made; when it goes away,
// the class attached to it is detached.
class BarrasVentanaQt : public QObject, public IBarrasVentana
{
    Q_OBJECT

public:
    explicit BarrasVentanaQt(QAbstractScrollArea *area);
    ~BarrasVentanaQt() override;

    void EntregarMensajes(cScrollBars *destino) override;
    int32_t LineasRueda() const override;
    void MostrarBarra(int32_t eBar, bool mostrar) override;
    void HabilitarBarra(int32_t eBar, bool habilitar) override;
    void MostrarEstado(int32_t eBar, const EstadoBarra &estado, int32_t pasoLinea) override;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    QScrollBar *Barra(int32_t eBar) const;
    int32_t BarraDe(const QObject *objeto) const;
    void Accion(int32_t eBar, int accion);
    void ValorCambiado(int32_t eBar, int valor);
    void Enviar(int32_t eBar, int32_t codigo, int32_t posicionArrastre = 0);

    QAbstractScrollArea *m_area;
    cScrollBars *m_destino = nullptr;
    // Set while the bars take the class's state, whose changes are no user actions.
    bool m_mostrando = false;
};

} // namespace controles

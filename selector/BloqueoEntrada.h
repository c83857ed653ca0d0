#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace archpick {

// Holds the user's input back from every window of the program while a check
// walks folders and delivers window events, except from one window (the
// progress box, whose stop button must be heard). Timers, painting and
// everything else go on. Presses, keys and moves that arrive meanwhile are
// dropped, as a disabled window would drop them (their releases pass, so that
// no widget is left thinking a button is still down); so is a request to close
// a window, which would take the tree away from under the walk.
class BloqueoEntrada : public QObject
{
    Q_OBJECT

public:
    explicit BloqueoEntrada(QObject *parent = nullptr);
    ~BloqueoEntrada() override;

    // `excepcion` names the window whose input passes (asked at each event,
    // as the window may come and go meanwhile).
    void Activar(std::function<QWidget *()> excepcion);
    void Desactivar();
    bool Activo() const { return m_activo; }

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    bool m_activo = false;
    std::function<QWidget *()> m_excepcion;
};

} // namespace archpick

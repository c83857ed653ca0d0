#include "selector/BloqueoEntrada.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace archpick {

namespace {

bool EsEntradaUsuario(QEvent::Type tipo)
{
    switch (tipo) {
    // Releases pass: what they end was pressed before the wait or was held
    // back itself, and the widgets must see the button come up.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        return false;
    }
}

} // namespace

BloqueoEntrada::BloqueoEntrada(QObject *parent)
    : QObject(parent)
{
}

BloqueoEntrada::~BloqueoEntrada()
{
    Desactivar();
}

void BloqueoEntrada::Activar(std::function<QWidget *()> excepcion)
{
    m_excepcion = std::move(excepcion);
    if (m_activo || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    m_activo = true;
}

void BloqueoEntrada::Desactivar()
{
    if (!m_activo)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
    m_activo = false;
}

bool BloqueoEntrada::eventFilter(QObject *objeto, QEvent *evento)
{
    const bool cierre = evento->type() == QEvent::Close && evento->spontaneous();
    if (auto *ventana = qobject_cast<QWindow *>(objeto)) {
        // Input reaches a window's widgets through the window, where it is
        // judged below; only a close request is stopped here already.
        if (!cierre)
            return false;
        QWidget *excepcion = m_excepcion ? m_excepcion() : nullptr;
        return !(excepcion && excepcion->window()->windowHandle() == ventana);
    }
    if (!cierre && !EsEntradaUsuario(evento->type()))
        return false;
    auto *widget = qobject_cast<QWidget *>(objeto);
    if (!widget)
        return false;
    QWidget *excepcion = m_excepcion ? m_excepcion() : nullptr;
    if (excepcion && (widget == excepcion || excepcion->isAncestorOf(widget)))
        return false;
    return true;
}

} // namespace archpick

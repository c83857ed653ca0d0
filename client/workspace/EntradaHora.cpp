/*
 * Makes typing a time start at the hour: the first digit after the box gains focus, or a digit
 * typed over a fully selected text, moves the box to its hour section. The filter watches focus
 * and key events and lets them all through, so the box itself then enters the digit.
 */
#include "client/workspace/EntradaHora.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeEdit>

EntradaHora::EntradaHora(QTimeEdit *caja)
    : QObject(caja)
    , m_caja(caja)
{
    caja->installEventFilter(this);
}

bool EntradaHora::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != m_caja)
        return false;
    if (evento->type() == QEvent::FocusIn) {
        // A message box or a menu taking the focus for a while is no new entry.
        const Qt::FocusReason razon = static_cast<QFocusEvent *>(evento)->reason();
        if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason)
            m_primeraTecla = true;
    } else if (evento->type() == QEvent::KeyPress) {
        const auto *tecla = static_cast<QKeyEvent *>(evento);
        const QString texto = tecla->text();
        const bool digito = texto.size() == 1 && texto.at(0).isDigit();
        const QLineEdit *linea = m_caja->findChild<QLineEdit *>();
        // An empty text would equal an empty selection, so it is ruled out first.
        const bool todo = linea && !linea->text().isEmpty() && linea->selectedText() == linea->text();
        if (digito && (m_primeraTecla || todo))
            m_caja->setSelectedSection(QDateTimeEdit::HourSection);
        // Any key ends the fresh entry, so after an arrow key a digit goes to the section the user
        // moved to.
        m_primeraTecla = false;
    }
    return false;
}

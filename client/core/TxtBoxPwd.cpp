/*
 * Edits a password whose clear text never enters the visible box. An event filter on the read-only
 * QLineEdit takes the keys, and Tecla and Borrar change m_texto and m_interior at the same
 * positions before Mostrar redraws the masks and puts the caret back. Both strings must keep the
 * same length, since the caret and selection of the box serve as indexes into both. Change is
 * raised while new masks are being set; KeyPress follows once the key is handled.
 */
#include "client/core/TxtBoxPwd.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QTimer>

namespace {

constexpr int CodigoRetroceso = 8;
constexpr int CodigoIntro = 13;

// The mask "l" is a filled dot in the symbol font the box was designed
// with; without that font the dot itself is shown.
constexpr QChar PuntoRelleno(0x25CF);

// Decides which keys the filter handles itself. Keys without text, such as the arrows, are left to
// the QLineEdit, so caret and selection work as usual.
bool EsTeclaDeLaCaja(const QKeyEvent *tecla)
{
    switch (tecla->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return false;
    default:
        // An Alt-modified key is an access key of the dialog ("&Siguiente"),
        // never a character of the password, as in any other text box.
        if (tecla->modifiers() & Qt::AltModifier)
            return false;
        return !tecla->text().isEmpty();
    }
}

} // namespace

TxtBoxPwd::TxtBoxPwd(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLineEdit(this))
{
    m_text->setObjectName(QStringLiteral("Text"));
    m_text->setReadOnly(true);
    m_text->setFrame(true);
    m_text->setContextMenuPolicy(Qt::NoContextMenu);
    m_text->setAcceptDrops(false);
    m_text->setDragEnabled(false);
    m_text->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_text->setToolTip(QStringLiteral("Se admite: 0-9, a-z, A-Z, _"));
    QPalette paleta = m_text->palette();
    paleta.setColor(QPalette::Text, paleta.color(QPalette::Shadow));
    m_text->setPalette(paleta);
    m_text->move(0, 0);
    m_text->installEventFilter(this);
    setFocusProxy(m_text);
    setFocusPolicy(Qt::StrongFocus);
    // By the time this fires both strings are already updated, so a listener that reads Texto gets
    // the new value.
    connect(m_text, &QLineEdit::textChanged, this, [this] { emit Change(); });
    resize(m_text->sizeHint());
}

TxtBoxPwd::~TxtBoxPwd()
{
    m_texto.fill(QChar(0));
}

bool TxtBoxPwd::EsCaracterPermitido(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'_' || u == u'Ç'
        || u == u'ç' || u == u'Ñ' || u == u'ñ';
}

void TxtBoxPwd::setTexto(const QString &texto)
{
    m_texto.fill(QChar(0));
    m_texto = texto;
    m_interior = m_passwordChar.repeated(static_cast<int>(texto.size()));
    m_text->setText(Visible(m_interior));
}

void TxtBoxPwd::setPasswordChar(const QString &caracter)
{
    // Callers must pass at least one character: with an empty mask, positions in the box and in
    // the clear text would no longer agree.
    m_passwordChar = caracter.left(1);
}

void TxtBoxPwd::setEnabled(bool enabled)
{
    m_enabled = enabled;
    m_text->setEnabled(enabled);
}

QString TxtBoxPwd::Visible(const QString &interior) const
{
    // The dot replaces "l" one for one and only for display, so positions stay the same and
    // m_interior keeps the original mask. Another mask, such as "*", is shown as it is.
    QString visible = interior;
    visible.replace(QLatin1Char('l'), PuntoRelleno);
    return visible;
}

void TxtBoxPwd::Mostrar(int cursor)
{
    m_text->setText(Visible(m_interior));
    // setText moves the caret to the end, so it has to be put back afterwards.
    m_text->setCursorPosition(cursor);
}

void TxtBoxPwd::Pitar()
{
    QApplication::beep();
    emit Pitido();
}

// A selection is removed whole, whichever key was pressed. Otherwise, with "abcd" and the caret at
// 1, Delete raises p to 2, removes "b" and leaves the caret at 1; Backspace removes "a" and leaves
// it at 0.
void TxtBoxPwd::Borrar(bool haciaDelante)
{
    const int n = m_text->hasSelectedText() ? m_text->selectionLength() : 0;
    int p = n > 0 ? m_text->selectionStart() : m_text->cursorPosition();
    if (n > 0) {
        m_texto.remove(p, n);
        m_interior.remove(p, n);
        Mostrar(p);
        return;
    }
    if (haciaDelante) {
        // Delete takes the character after the caret; at the end there is none.
        if (p >= m_interior.size())
            return;
        ++p;
    }
    if (p > 0) {
        m_texto.remove(p - 1, 1);
        m_interior.remove(p - 1, 1);
        Mostrar(p - 1);
    }
}

void TxtBoxPwd::Tecla(int codigo, QChar caracter)
{
    if (codigo == CodigoIntro)
        return;
    if (!EsCaracterPermitido(caracter) || m_interior.size() >= MaximoCaracteres) {
        Pitar();
        return;
    }
    const int n = m_text->hasSelectedText() ? m_text->selectionLength() : 0;
    const int p = n > 0 ? m_text->selectionStart() : m_text->cursorPosition();
    // With no selection n is 0 and replace inserts: "x" typed into "abc" at 1 gives "axbc" with
    // the caret at 2. With "bc" selected the result is "ax", again with the caret at 2.
    m_texto.replace(p, n, caracter);
    m_interior.replace(p, n, m_passwordChar);
    Mostrar(p + 1);
}

bool TxtBoxPwd::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto != m_text)
        return QWidget::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::ShortcutOverride: {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (EsTeclaDeLaCaja(tecla)) {
            // Accepting the override makes Qt deliver the key as a KeyPress instead of triggering
            // a shortcut that uses it.
            tecla->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto *tecla = static_cast<QKeyEvent *>(evento);
        if (!EsTeclaDeLaCaja(tecla))
            break; // caret movement, Tab and Escape stay with the box and its window
        int codigo = 0;
        if (tecla->key() == Qt::Key_Backspace || tecla->key() == Qt::Key_Delete) {
            Borrar(tecla->key() == Qt::Key_Delete);
            codigo = CodigoRetroceso;
        } else if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            codigo = CodigoIntro;
        } else {
            // The text has at least one character here, as EsTeclaDeLaCaja refuses other keys
            // without text.
            const QChar c = tecla->text().at(0);
            codigo = c.unicode();
            Tecla(codigo, c);
        }
        // Raised for refused keys too. The key is consumed afterwards, so Enter does not reach the
        // dialog's default button and a host has to react to code 13 itself.
        emit KeyPress(codigo);
        return true;
    }
    case QEvent::FocusIn:
        // Deferred until the event loop runs again, so that the handling of the focus change or
        // mouse click does not undo the selection. With m_text as context, the call is dropped if
        // the box is destroyed first.
        QTimer::singleShot(0, m_text, [caja = m_text] { caja->selectAll(); });
        break;
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::DragEnter:
    case QEvent::DragMove:
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(objeto, evento);
}

QSize TxtBoxPwd::sizeHint() const
{
    return m_text->sizeHint();
}

QSize TxtBoxPwd::minimumSizeHint() const
{
    return m_text->minimumSizeHint();
}

void TxtBoxPwd::resizeEvent(QResizeEvent *evento)
{
    QWidget::resizeEvent(evento);
    m_text->setGeometry(rect());
}

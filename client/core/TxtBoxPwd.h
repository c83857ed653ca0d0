#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The password entry control of the dialogs: one read-only single-line box
// that only ever holds mask characters, while the clear text stays in this
// object. It does its own editing: allowed characters (digits, ASCII letters,
// "_", "Ç", "ç", "Ñ", "ñ") are typed up to 15 at most, Backspace and Delete
// remove, everything else beeps. Paste, drops, the context menu and input
// methods cannot reach the box.
class TxtBoxPwd : public QWidget
{
    Q_OBJECT
public:
    static constexpr int MaximoCaracteres = 15;

    explicit TxtBoxPwd(QWidget *parent = nullptr);
    ~TxtBoxPwd() override;

    // The clear text. Writing stores it as given (neither filtered nor cut)
    // and shows one mask character per character.
    QString Texto() const { return m_texto; }
    void setTexto(const QString &texto);
    // Only later edits and writes of Texto use a new mask character.
    QString PasswordChar() const { return m_passwordChar; }
    void setPasswordChar(const QString &caracter);
    // Reads back the last value written; writing enables or disables the box.
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // The masks as held, one character per character of the clear text ("lll").
    QString TextoInterior() const { return m_interior; }
    // The inner box (caret, selection), for the hosts and the tests.
    QLineEdit *Interior() const { return m_text; }

    // True for a character the control admits.
    static bool EsCaracterPermitido(QChar c);

    // The inner box's, so that layouts give the control a usable height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Raised after every key press was handled (Enter is 13, Backspace and
    // Delete 8); a change the host makes to the code has no effect.
    void KeyPress(int &codigo);
    void Change();
    // The control refused a key (the computer beeps too).
    void Pitido();

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;
    void resizeEvent(QResizeEvent *evento) override;

private:
    void Tecla(int codigo, QChar caracter);
    void Borrar(bool haciaDelante);
    void Mostrar(int cursor);
    void Pitar();
    QString Visible(const QString &interior) const;

    QLineEdit *m_text = nullptr;
    QString m_texto;
    QString m_interior;
    QString m_passwordChar = QStringLiteral("l");
    bool m_enabled = true;
};

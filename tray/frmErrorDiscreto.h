#pragma once

#include <QWidget>

class QPlainTextEdit;

// The small frameless window that tells why the monitor could not start:
// centred on the screen, dark red text on the button colour, no caption.
class frmErrorDiscreto : public QWidget
{
    Q_OBJECT
public:
    explicit frmErrorDiscreto(QWidget *parent = nullptr);

    QString Texto() const;
    // Shows the text and returns at once.
    void Mostrar(const QString &texto);

private:
    QPlainTextEdit *m_texto = nullptr;
};

#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

class QLabel;
class QPushButton;
class QWidget;

// The small labels and buttons every window builds, with their design name
// as objectName (none when the name is empty). What differs from window to
// window is said in the Forma given.
class ControlesBasicos
{
public:
    struct FormaEtiqueta
    {
        // The text as written, never read as rich text; false lets Qt
        // decide (a design text with markup).
        bool textoPlano = true;
        bool ajustarLineas = false; // word wrap
        bool ajustarTamano = false; // sized to its text once made
        std::optional<QPointF> posicionTwips; // its top-left corner
    };
    struct FormaBoton
    {
        // False keeps Enter for the window's boxes; std::nullopt leaves Qt's
        // own choice (a button outside a dialog).
        std::optional<bool> porDefectoAuto = false;
        // Width and height in twips; the width grows to the text's.
        std::optional<QSizeF> tamanoTwips;
    };

    static QLabel *Etiqueta(QWidget *padre, const QString &nombre, const QString &texto, const FormaEtiqueta &forma);
    static QLabel *Etiqueta(QWidget *padre, const QString &nombre, const QString &texto)
    {
        return Etiqueta(padre, nombre, texto, FormaEtiqueta {});
    }
    static QPushButton *Boton(QWidget *padre, const QString &nombre, const QString &texto, const FormaBoton &forma);
    static QPushButton *Boton(QWidget *padre, const QString &nombre, const QString &texto)
    {
        return Boton(padre, nombre, texto, FormaBoton {});
    }
};

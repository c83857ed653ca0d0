/*
 * Builds a label or a push button under a given parent and applies the options its form sets.
 * Options left unset keep Qt's own behaviour, and design measures in twips become pixels here.
 */
#include "common/ControlesBasicos.h"

#include "common/Twips.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>

QLabel *ControlesBasicos::Etiqueta(
    QWidget *padre, const QString &nombre, const QString &texto, const FormaEtiqueta &forma)
{
    auto *etiqueta = new QLabel(texto, padre);
    if (!nombre.isEmpty())
        etiqueta->setObjectName(nombre);
    if (forma.textoPlano)
        etiqueta->setTextFormat(Qt::PlainText);
    if (forma.ajustarLineas)
        etiqueta->setWordWrap(true);
    // Comes after format and wrapping, since the size hint depends on both.
    if (forma.ajustarTamano)
        etiqueta->adjustSize();
    if (forma.posicionTwips)
        etiqueta->move(Twips::APixelesX(forma.posicionTwips->x()), Twips::APixelesY(forma.posicionTwips->y()));
    return etiqueta;
}

QPushButton *ControlesBasicos::Boton(
    QWidget *padre, const QString &nombre, const QString &texto, const FormaBoton &forma)
{
    auto *boton = new QPushButton(texto, padre);
    if (!nombre.isEmpty())
        boton->setObjectName(nombre);
    if (forma.porDefectoAuto)
        boton->setAutoDefault(*forma.porDefectoAuto);
    // The width never drops below the size hint, so the text fits; the height is taken as
    // designed.
    if (forma.tamanoTwips)
        boton->resize(std::max(Twips::APixelesX(forma.tamanoTwips->width()), boton->sizeHint().width()),
            Twips::APixelesY(forma.tamanoTwips->height()));
    return boton;
}

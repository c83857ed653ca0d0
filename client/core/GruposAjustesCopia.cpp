/*
 * Builds four groups of option controls for windows that arrange them on their own. Each function
 * creates its controls under the given parent, names them through Nombrado and returns a struct of
 * plain pointers. The parent owns the controls, as usual in Qt, so the struct may be copied or
 * dropped but its pointers die with the parent. No layout, signal or initial choice is set here;
 * those are left to the caller.
 */
#include "client/core/GruposAjustesCopia.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

// Hands back the same pointer with its own type, so a control can be created, named and assigned
// to its typed field in one expression.
template <typename T> T *Nombrado(T *control, const QString &nombre)
{
    control->setObjectName(nombre);
    return control;
}

} // namespace

// Radio buttons with the same parent exclude one another by default in Qt. If this group and the
// cipher group were given one parent and no button groups, only one of their five buttons could be
// on at a time.
GruposAjustesCopia::Metodo GruposAjustesCopia::CrearMetodo(QWidget *padre)
{
    Metodo m;
    m.completo = Nombrado(new QRadioButton(QStringLiteral("Método completo (copiar siempre todo el archivo)"), padre),
        QStringLiteral("Option1"));
    m.diferencial
        = Nombrado(new QRadioButton(
                       QStringLiteral("Método diferencial (copiar los cambios respecto a una copia completa)"), padre),
            QStringLiteral("Option2"));
    m.cuando
        = Nombrado(new QLabel(QStringLiteral("Copiar el archivo completo cuando:"), padre), QStringLiteral("Label26"));
    m.tamano = Nombrado(
        new QLabel(QStringLiteral("El tamaño del archivo diferencial es un "), padre), QStringLiteral("Label1(1)"));
    m.porcentaje = Nombrado(new QLineEdit(padre), QStringLiteral("Text13"));
    m.porcentaje->setAlignment(Qt::AlignRight);
    m.delCompleto = Nombrado(new QLabel(QStringLiteral("% del archivo completo"), padre), QStringLiteral("Label1(2)"));
    m.trasCopias
        = Nombrado(new QLabel(QStringLiteral("Tras el siguiente número de copias diferenciales del archivo:"), padre),
            QStringLiteral("Label1(3)"));
    m.copias = Nombrado(new QLineEdit(padre), QStringLiteral("Text20"));
    // Three characters at most, so 999 is the largest number that fits.
    m.copias->setMaxLength(3);
    return m;
}

// Creation order is also Qt's default tab order: AES 256, AES 128, Triple DES, although the design
// names run Option4, Option3, Option5.
GruposAjustesCopia::Cifrado GruposAjustesCopia::CrearCifrado(
    QWidget *padre, const QString &textoAes256, const QString &textoAes128)
{
    Cifrado c;
    c.aes256 = Nombrado(new QRadioButton(textoAes256, padre), QStringLiteral("Option4"));
    c.aes128 = Nombrado(new QRadioButton(textoAes128, padre), QStringLiteral("Option3"));
    c.tripleDes = Nombrado(new QRadioButton(QStringLiteral("Triple DES"), padre), QStringLiteral("Option5"));
    return c;
}

// The names are converted to QString during the call, so the struct and its strings need not live
// longer than that. The edit box takes no name from it and is Text19 in every window.
GruposAjustesCopia::Mantenimiento GruposAjustesCopia::CrearMantenimiento(
    QWidget *padre, const NombresMantenimiento &nombres, const QString &textoTras)
{
    Mantenimiento m;
    m.titulo = Nombrado(new QLabel(QStringLiteral("Número de copias"), padre), QString::fromLatin1(nombres.titulo));
    // The label's font cannot be edited in place: a copy is made bold and set back, which keeps
    // its family and size.
    QFont negrita = m.titulo->font();
    negrita.setBold(true);
    m.titulo->setFont(negrita);
    m.maximo
        = Nombrado(new QLabel(QStringLiteral("Mantener un máximo de"), padre), QString::fromLatin1(nombres.maximo));
    m.copias = Nombrado(new QLineEdit(padre), QStringLiteral("Text19"));
    m.copias->setMaxLength(3);
    m.tras = Nombrado(new QLabel(textoTras, padre), QString::fromLatin1(nombres.tras));
    return m;
}

GruposAjustesCopia::Retencion GruposAjustesCopia::CrearRetencion(
    QWidget *padre, const QString &nombreBorrados, const QString &nombreQuitados)
{
    Retencion r;
    r.desactivar = Nombrado(
        new QRadioButton(QStringLiteral("Desactivar la política de retención (nunca borrar automáticamente)"), padre),
        QStringLiteral("Option11"));
    r.inmediato = Nombrado(new QRadioButton(QStringLiteral("Borrar archivos no copiados inmediatamente"), padre),
        QStringLiteral("Option10"));
    r.trasCopias = Nombrado(
        new QRadioButton(QStringLiteral("Borrar archivos no respaldados tras el siguiente número de copias:"), padre),
        QStringLiteral("Option12"));
    r.copias = Nombrado(new QLineEdit(padre), QStringLiteral("Text14"));
    r.borrados = Nombrado(
        new QCheckBox(
            QStringLiteral("Aplicar política de retención a los archivos borrados en el sistema de archivos"), padre),
        nombreBorrados);
    r.quitados = Nombrado(
        new QCheckBox(
            QStringLiteral("Aplicar política de retención a los archivos quitados del grupo de copia"), padre),
        nombreQuitados);
    return r;
}

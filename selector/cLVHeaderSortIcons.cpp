/*
 * Shows the sort direction in a tree view's column titles. The constructor loads both arrows once;
 * a later call picks one by direction and either hands it to the model as header decoration or,
 * when that arrow did not load, turns on the style's indicator instead.
 */
#include "selector/cLVHeaderSortIcons.h"

#include "selector/IconosSelector.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace archpick {

namespace {
QIcon IconoJuntoALaLibreria(const QString &nombre)
{
    const QString archivo = IconosSelector::CarpetaControl() + u'/' + nombre;
    if (!QFileInfo(archivo).isFile())
        return QIcon();
    const QIcon icono(archivo);
    // An icon made from an undecodable image may still not be null, so a trial pixmap decides.
    return icono.pixmap(16, 16).isNull() ? QIcon() : icono;
}
} // namespace

cLVHeaderSortIcons::cLVHeaderSortIcons()
    : m_ascendente(IconoJuntoALaLibreria(QStringLiteral("sortascending.ico")))
    , m_descendente(IconoJuntoALaLibreria(QStringLiteral("sortdescending.ico")))
{
}

bool cLVHeaderSortIcons::SetHeaderIcons(int iActiveColumn, int iSortOrder)
{
    // The QPointer turns null when the list is destroyed, so a dead list fails here like a missing
    // one.
    auto *tabla = qobject_cast<QTreeView *>(m_lista.data());
    if (!tabla || !tabla->header() || tabla->isHeaderHidden() || !tabla->model())
        return false;
    QHeaderView *cabecera = tabla->header();
    const bool descendente = iSortOrder != 0;
    const QIcon &flecha = descendente ? m_descendente : m_ascendente;
    if (flecha.isNull()) {
        cabecera->setSortIndicatorShown(true);
        cabecera->setSortIndicator(iActiveColumn, descendente ? Qt::DescendingOrder : Qt::AscendingOrder);
        return true;
    }
    cabecera->setSortIndicatorShown(false);
    QAbstractItemModel *modelo = tabla->model();
    // The other columns get an empty decoration, which removes the arrow left by an earlier sort.
    for (int columna = 0; columna < modelo->columnCount(); ++columna)
        modelo->setHeaderData(
            columna, Qt::Horizontal, columna == iActiveColumn ? QVariant(flecha) : QVariant(), Qt::DecorationRole);
    return true;
}

} // namespace archpick

/*
 * Stores what a report view needs inside the Qt widgets themselves: icon and row keys as item
 * data, column keys on the header item, and the icon map as a dynamic property of the tree. The
 * functions keep no state of their own.
 */
#include "client/core/VistaInforme.h"

#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QVariantMap>

namespace {
constexpr const char *kPropiedadImagenes = "ImagenesPequenas";
}

void VistaInforme::EstablecerImagenes(QTreeWidget *lista, const QMap<QString, QIcon> &imagenes)
{
    QVariantMap mapa;
    for (auto it = imagenes.cbegin(); it != imagenes.cend(); ++it)
        mapa.insert(it.key(), QVariant::fromValue(it.value()));
    lista->setProperty(kPropiedadImagenes, mapa);
}

void VistaInforme::PonerIcono(QTreeWidgetItem *fila, const QString &clave)
{
    fila->setData(0, RolIcono, clave);
    // A row outside any tree only records its key. Adding it to a view later does not bring the
    // icon, so insert the row first.
    const QTreeWidget *lista = fila->treeWidget();
    if (!lista)
        return;
    const QVariantMap mapa = lista->property(kPropiedadImagenes).toMap();
    const auto it = mapa.constFind(clave);
    fila->setIcon(0, it != mapa.constEnd() ? it->value<QIcon>() : QIcon());
}

QTreeWidgetItem *VistaInforme::FilaPorClave(const QTreeWidget *lista, const QString &clave)
{
    // With duplicate keys the topmost row wins; child rows are not searched.
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QTreeWidgetItem *fila = lista->topLevelItem(i);
        if (fila->data(0, RolClave).toString() == clave)
            return fila;
    }
    return nullptr;
}

int VistaInforme::ColumnasConClave(const QTreeWidget *lista)
{
    const QTreeWidgetItem *cabecera = lista->headerItem();
    int n = 0;
    // Only the unbroken run from column 0 counts: keys on columns 0, 1 and 3 give 2.
    while (n < lista->columnCount() && cabecera->data(n, RolClave).isValid())
        ++n;
    return n;
}

void VistaInforme::AgregarColumna(QTreeWidget *lista, const QString &clave, const QString &titulo, int ancho)
{
    // A fresh view shows one unnamed column; the first keyed column takes its place.
    const int columna = ColumnasConClave(lista);
    // Columns are added but not removed, so unkeyed ones already there are taken over first.
    if (lista->columnCount() < columna + 1)
        lista->setColumnCount(columna + 1);
    QTreeWidgetItem *cabecera = lista->headerItem();
    cabecera->setText(columna, titulo);
    cabecera->setData(columna, RolClave, clave);
    lista->setColumnWidth(columna, ancho);
}

void VistaInforme::AsegurarColumnas(QTreeWidget *lista, const QStringList &titulos)
{
    if (ColumnasConClave(lista) > 0 || lista->columnCount() >= titulos.size())
        return;
    lista->setColumnCount(static_cast<int>(titulos.size()));
    lista->setHeaderLabels(titulos);
}

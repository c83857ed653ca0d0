#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// A QTreeWidget used as a report-style list view: rows are top-level items,
// column 0 the row text, columns 1.. the sub-items. The roles below carry
// what a list view keeps beside its texts; the small icons come from the
// image list the owning window gives the view, looked up by key ("11",
// "12", "g", "h", "i" ...).
class VistaInforme
{
public:
    static constexpr int RolEtiqueta = Qt::UserRole; // the row's tag
    static constexpr int RolClave = Qt::UserRole + 1; // the row's (or a column's) key
    static constexpr int RolIcono = Qt::UserRole + 2; // key of the row's small icon

    // The image list of the view's small icons.
    static void EstablecerImagenes(QTreeWidget *lista, const QMap<QString, QIcon> &imagenes);
    // Records the icon key of the row and shows that icon when the view's
    // image list has it.
    static void PonerIcono(QTreeWidgetItem *fila, const QString &clave);
    // The row whose key is `clave`; nullptr when there is none.
    static QTreeWidgetItem *FilaPorClave(const QTreeWidget *lista, const QString &clave);
    // Columns whose header carries a key (those added by a column helper).
    static int ColumnasConClave(const QTreeWidget *lista);
    // Appends a keyed column with its caption and width in pixels.
    static void AgregarColumna(QTreeWidget *lista, const QString &clave, const QString &titulo, int ancho);
    // Gives a view that has neither keyed columns nor as many columns as
    // `titulos` those columns with those captions; any other view keeps the
    // columns its window gave it.
    static void AsegurarColumnas(QTreeWidget *lista, const QStringList &titulos);
};

/*
 * Holds the rows and columns of the selector's list and answers views from them. A row's numeric
 * state of 1 or less means no box; a larger one is converted to a tree state and then to a Qt
 * check state. A click goes from setData to the owner's handler, and the box changes only when
 * EstablecerEstado or EstablecerEstadoTodas is called. Sorting moves the rows themselves, so a
 * plain row number kept across it may mean another row.
 */
#include "selector/ModeloListaSelector.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace archpick {

ModeloListaSelector::ModeloListaSelector(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ModeloListaSelector::Vaciar()
{
    beginResetModel();
    m_filas.clear();
    m_columnas.clear();
    endResetModel();
}

void ModeloListaSelector::EstablecerColumnas(const QList<ColumnaLista> &columnas)
{
    beginResetModel();
    m_columnas = columnas;
    // Pictures are stored by section number, so one left from the former columns would appear
    // beside an unrelated title.
    m_decoracionCabecera.clear();
    endResetModel();
}

void ModeloListaSelector::Agregar(QList<FilaSelector> filas)
{
    if (filas.isEmpty())
        return;
    // Read before the append, since the inclusive range depends on the old size: three rows added
    // to ten are announced as 10 to 12.
    const int primera = NumFilas();
    beginInsertRows(QModelIndex(), primera, primera + static_cast<int>(filas.size()) - 1);
    m_filas.append(std::move(filas));
    endInsertRows();
}

void ModeloListaSelector::EstablecerEstado(int fila, int estado)
{
    if (fila < 0 || fila >= NumFilas() || m_filas[fila].estado == estado)
        return;
    // Crossing between 1 and 2 makes the box appear or vanish, which also alters flags(), so the
    // whole cell is announced; otherwise the two state roles are enough.
    const bool cambiaCasilla = (m_filas[fila].estado <= 1) != (estado <= 1);
    m_filas[fila].estado = estado;
    const QModelIndex i = index(fila, 0);
    if (cambiaCasilla)
        emit dataChanged(i, i);
    else
        emit dataChanged(i, i, {Qt::CheckStateRole, RolEstado});
}

int ModeloListaSelector::EstablecerEstadoTodas(int estado)
{
    int con = 0;
    for (FilaSelector &f : m_filas) {
        if (f.estado <= 1)
            continue;
        f.estado = estado;
        // Rows that already had `estado` count too, so MotorMarcas can take the result as the
        // number of checked rows.
        ++con;
    }
    // One signal spans the first column instead of one per row.
    if (!m_filas.isEmpty())
        emit dataChanged(index(0, 0), index(NumFilas() - 1, 0), {Qt::CheckStateRole, RolEstado});
    return con;
}

QString ModeloListaSelector::Texto(int fila, int columna) const
{
    if (fila < 0 || fila >= NumFilas())
        return QString();
    const FilaSelector &f = m_filas[fila];
    // Column 0 is the row's own text, so `columnas` starts at column 1: column 3 reads
    // columnas[2], and a row with fewer texts gives an empty string.
    if (columna == 0)
        return f.texto;
    return columna - 1 < f.columnas.size() ? f.columnas[columna - 1] : QString();
}

void ModeloListaSelector::OrdenarPorTexto(int columna, bool descendente)
{
    // Column 0 can be sorted even with no columns set, because its text does not come from
    // `columnas`.
    if (columna < 0 || columna >= std::max<int>(1, static_cast<int>(m_columnas.size())))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as those of a view's selection, are noted with their rows before
    // anything moves, so that they can follow the same rows afterwards.
    const QModelIndexList antes = persistentIndexList();
    QList<int> filasAntes;
    for (const QModelIndex &i : antes)
        filasAntes.append(i.row());

    QCollator orden(QLocale(QLocale::Spanish, QLocale::Spain));
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    // Each text is turned into a sort key once, not at every comparison; the number beside it is
    // the row it came from.
    QList<std::pair<QCollatorSortKey, int>> claves;
    claves.reserve(m_filas.size());
    for (int i = 0; i < NumFilas(); ++i)
        claves.append({orden.sortKey(Texto(i, columna)), i});
    // Equal texts keep their earlier order in both directions, because descending order turns the
    // comparison round instead of reversing the result.
    std::stable_sort(claves.begin(), claves.end(), [descendente](const auto &a, const auto &b) {
        const int c = a.first.compare(b.first);
        return descendente ? c > 0 : c < 0;
    });
    QList<FilaSelector> ordenadas;
    ordenadas.reserve(m_filas.size());
    QList<int> nuevaPosicion(m_filas.size());
    for (qsizetype i = 0; i < claves.size(); ++i) {
        // Texts b, c, a in rows 0, 1, 2 sort to the source rows 2, 0, 1, so `nuevaPosicion`
        // becomes 1, 2, 0.
        ordenadas.append(std::move(m_filas[claves[i].second]));
        nuevaPosicion[claves[i].second] = static_cast<int>(i);
    }
    m_filas = std::move(ordenadas);

    QModelIndexList despues;
    for (qsizetype i = 0; i < antes.size(); ++i)
        despues.append(index(nuevaPosicion.value(filasAntes[i], filasAntes[i]), antes[i].column()));
    changePersistentIndexList(antes, despues);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ModeloListaSelector::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumFilas();
}

int ModeloListaSelector::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columnas.size());
}

QVariant ModeloListaSelector::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= NumFilas())
        return QVariant();
    const FilaSelector &f = m_filas[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return Texto(index.row(), index.column());
    case Qt::CheckStateRole:
        if (index.column() != 0 || f.estado <= 1)
            return QVariant();
        return static_cast<int>(CasillaDe(EstadoDeArbol(f.estado)));
    case Qt::TextAlignmentRole:
        if (index.column() < m_columnas.size())
            return static_cast<int>(m_columnas[index.column()].alineacion);
        return QVariant();
    case RolRuta:
        return f.ruta;
    case RolClave:
        return f.clave;
    case RolEstado:
        return f.estado;
    default:
        return decoracion && index.column() == 0 ? decoracion(f, role) : QVariant();
    }
}

bool ModeloListaSelector::setData(const QModelIndex &index, const QVariant &, int role)
{
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole || index.row() >= NumFilas())
        return false;
    if (m_filas[index.row()].estado <= 1 || !alPulsarCasilla)
        return false;
    // The offered value is not passed on; the owner gets the row number alone and its answer is
    // returned.
    return alPulsarCasilla(index.row());
}

Qt::ItemFlags ModeloListaSelector::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= NumFilas())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && m_filas[index.row()].estado > 1)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloListaSelector::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columnas.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_columnas[section].titulo;
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(m_columnas[section].alineacion);
    if (role == Qt::DecorationRole)
        return m_decoracionCabecera.value(section);
    return QVariant();
}

bool ModeloListaSelector::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::DecorationRole || section < 0 || section >= m_columnas.size())
        return false;
    // An invalid QVariant takes the picture away, so the hash holds only sections that have one.
    if (value.isValid())
        m_decoracionCabecera.insert(section, value);
    else
        m_decoracionCabecera.remove(section);
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

} // namespace archpick

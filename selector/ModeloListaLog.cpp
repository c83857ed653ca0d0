/*
 * Shows log rows newest first while storing them oldest first. Additions are appended to the
 * vector but announced to the views as insertions at row 0, and Fila mirrors a view row to its
 * place in storage. Code that reads a row by its view position has to go through Fila.
 */
#include "selector/ModeloListaLog.h"

#include <iterator>

namespace archpick {

ModeloListaLog::ModeloListaLog(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void ModeloListaLog::SetIconos(const QMap<QString, QIcon> &iconos)
{
    m_iconos = iconos;
    // Without rows the last index would be row -1, so nothing is announced.
    if (!m_filas.empty())
        emit dataChanged(index(0, ColTipo), index(rowCount() - 1, ColTipo), {Qt::DecorationRole});
}

void ModeloListaLog::AgregarArriba(const FilaLog &fila)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_filas.push_back(fila);
    endInsertRows();
}

void ModeloListaLog::AgregarArriba(std::vector<FilaLog> &&filas)
{
    if (filas.empty())
        return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(filas.size()) - 1);
    // With A, B stored, adding C, D gives the storage A, B, C, D and the view D, C, B, A: the new
    // rows fill 0 and 1, as announced.
    m_filas.insert(m_filas.end(), std::make_move_iterator(filas.begin()), std::make_move_iterator(filas.end()));
    endInsertRows();
}

const FilaLog &ModeloListaLog::Fila(int posicion) const
{
    // With five rows, position 0 reads element 4 and position 4 reads element 0; a position out of
    // range makes at() throw.
    return m_filas.at(m_filas.size() - 1 - static_cast<std::size_t>(posicion));
}

int ModeloListaLog::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_filas.size());
}

int ModeloListaLog::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : NumColumnas;
}

QVariant ModeloListaLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount() || index.column() >= NumColumnas)
        return QVariant();
    const FilaLog &fila = Fila(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case ColTipo:
            return fila.Tipo;
        case ColFechaHora:
            return fila.FechaHora;
        default:
            return fila.Informacion;
        }
    case Qt::DecorationRole:
        if (index.column() == ColTipo && m_iconos.contains(fila.Icono))
            return m_iconos.value(fila.Icono);
        return QVariant();
    case RolIcono:
        return index.column() == ColTipo ? QVariant(fila.Icono) : QVariant();
    default:
        return QVariant();
    }
}

QVariant ModeloListaLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColTipo:
        return QStringLiteral("Tipo");
    case ColFechaHora:
        return QStringLiteral("Fecha y Hora");
    case ColInformacion:
        return QStringLiteral("Información");
    default:
        return QVariant();
    }
}

} // namespace archpick

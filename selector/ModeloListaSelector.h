#pragma once

#include "selector/FilaSelector.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>

namespace archpick {

// The selector's list as a table model. Rows with list value 1 offer no check
// state, so no view draws or toggles a box for them. A click on a box goes to
// the owner (alPulsarCasilla); the model never changes a state by itself.
class ModeloListaSelector : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int RolRuta = Qt::UserRole;
    static constexpr int RolClave = Qt::UserRole + 1;
    static constexpr int RolEstado = Qt::UserRole + 2;

    explicit ModeloListaSelector(QObject *parent = nullptr);

    std::function<bool(int fila)> alPulsarCasilla;
    std::function<QVariant(const FilaSelector &, int rol)> decoracion;

    // Removes every row and column.
    void Vaciar();
    void EstablecerColumnas(const QList<ColumnaLista> &columnas);
    const QList<ColumnaLista> &Columnas() const { return m_columnas; }
    void Agregar(QList<FilaSelector> filas);
    int NumFilas() const { return static_cast<int>(m_filas.size()); }
    const FilaSelector &Fila(int fila) const { return m_filas.at(fila); }
    const QList<FilaSelector> &Filas() const { return m_filas; }
    void EstablecerEstado(int fila, int estado);
    // Every row with a box gets `estado`; rows without one keep having none.
    // Answers the number of rows that got it.
    int EstablecerEstadoTodas(int estado);
    // Sorts the rows once by the text of a column, letter case ignored;
    // rows added later are not sorted.
    void OrdenarPorTexto(int columna, bool descendente);
    QString Texto(int fila, int columna) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // Only a column title's picture (Qt::DecorationRole) can be set; new
    // columns come without one.
    bool setHeaderData(
        int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;

private:
    QList<ColumnaLista> m_columnas;
    QHash<int, QVariant> m_decoracionCabecera;
    QList<FilaSelector> m_filas;
};

} // namespace archpick

#pragma once

#include "selector/FilaLog.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QMap>

#include <vector>

namespace archpick {

// The rows of the progress-log list, newest first. Rows are kept in the
// order they came and shown reversed, so putting one at the top costs the
// same however long the list grows (an operation keeps every entry).
class ModeloListaLog : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Columna { ColTipo = 0, ColFechaHora = 1, ColInformacion = 2, NumColumnas = 3 };
    // The row's icon key ("g", "h", "i", "j" or "") in the type column.
    static constexpr int RolIcono = Qt::UserRole + 1;

    explicit ModeloListaLog(QObject *parent = nullptr);

    // The icon shown for each key; a key with no icon shows none.
    void SetIconos(const QMap<QString, QIcon> &iconos);
    // Puts the row at the top, row 0.
    void AgregarArriba(const FilaLog &fila);
    // Puts the rows at the top in one insertion, the last one at row 0.
    void AgregarArriba(std::vector<FilaLog> &&filas);
    // The row at a position counted from the top.
    const FilaLog &Fila(int posicion) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<FilaLog> m_filas;
    QMap<QString, QIcon> m_iconos;
};

} // namespace archpick

#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace dao {

// The rows of one query, read into memory when opened (the programs read
// small tables and must not hold a read lock while they write).
class Recordset
{
public:
    Recordset(QStringList nombres, QVector<QVector<QVariant>> filas);

    // Both true when there are no rows (the DAO BOF and EOF).
    bool Principio() const { return m_filas.isEmpty(); }
    bool Fin() const { return m_actual >= m_filas.size(); }
    void MoverPrimero() { m_actual = 0; }
    void MoverSiguiente();
    int NumeroRegistros() const { return m_filas.size(); }

    // The value of a field of the current row by name (case-insensitive);
    // raises ErrorDao for an unknown field or past the end.
    QVariant Campo(const QString &nombre) const;
    bool TieneCampo(const QString &nombre) const;
    // The position of a field by name, so that many rows are read without a
    // look-up per value; raises ErrorDao for an unknown field.
    int Columna(const QString &nombre) const;
    // The value of the field at a position Columna gave, in the current row;
    // raises ErrorDao past the end.
    QVariant Campo(int columna) const;
    QStringList Campos() const { return m_nombres; }

private:
    QStringList m_nombres;
    QHash<QString, int> m_indice;
    QVector<QVector<QVariant>> m_filas;
    int m_actual = 0;
};

} // namespace dao

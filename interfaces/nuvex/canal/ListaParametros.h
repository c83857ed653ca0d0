#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

namespace nuvex {

// Named text fields of an answer of the service (or a list built by hand).
// Names compare exactly; adding a name that is already there replaces its
// value in place, so the order of first insertion is kept.
class ListaParametros
{
public:
    // The field's text; "" when the list has no such field, never an error.
    QString Valor(const QString &nombre) const;
    void Agregar(const QString &nombre, const QString &valor);
    // The list as one JSON object text ({"nombre": "valor", ...}), every value intact.
    QString Serializar() const;

    bool Contiene(const QString &nombre) const;
    QStringList Nombres() const;
    int Cantidad() const { return static_cast<int>(m_campos.size()); }
    void Limpiar() { m_campos.clear(); }

private:
    QList<QPair<QString, QString>> m_campos;
};

using ListaParametrosPtr = std::shared_ptr<ListaParametros>;

} // namespace nuvex

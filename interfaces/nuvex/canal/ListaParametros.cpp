/*
 * Keeps pairs of name and value in a list searched from the front. Agregar searches before it
 * appends, so a name is held once and the first match is the only one.
 */
#include "nuvex/canal/ListaParametros.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace nuvex {

QString ListaParametros::Valor(const QString &nombre) const
{
    for (const auto &campo : m_campos) {
        if (campo.first == nombre)
            return campo.second;
    }
    return QString();
}

void ListaParametros::Agregar(const QString &nombre, const QString &valor)
{
    for (auto &campo : m_campos) {
        if (campo.first == nombre) {
            campo.second = valor;
            return;
        }
    }
    m_campos.append({nombre, valor});
}

QString ListaParametros::Serializar() const
{
    // QJsonObject keeps its keys sorted, so the text lists fields by name and not by insertion:
    // adding b and then a writes a first.
    QJsonObject objeto;
    for (const auto &campo : m_campos)
        objeto.insert(campo.first, campo.second);
    return QString::fromUtf8(QJsonDocument(objeto).toJson(QJsonDocument::Compact));
}

bool ListaParametros::Contiene(const QString &nombre) const
{
    for (const auto &campo : m_campos) {
        if (campo.first == nombre)
            return true;
    }
    return false;
}

QStringList ListaParametros::Nombres() const
{
    QStringList nombres;
    nombres.reserve(m_campos.size());
    for (const auto &campo : m_campos)
        nombres.append(campo.first);
    return nombres;
}

} // namespace nuvex

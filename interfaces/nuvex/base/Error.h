#pragma once

#include <QString>

#include <stdexcept>

namespace nuvex {

// A failing call of the library raises this in the caller: a number and a
// description, which the callers show as they are.
class Error : public std::runtime_error
{
public:
    Error(int numero, const QString &descripcion)
        : std::runtime_error(descripcion.toStdString())
        , m_numero(numero)
        , m_descripcion(descripcion)
    {
    }
    int Numero() const { return m_numero; }
    QString Descripcion() const { return m_descripcion; }

private:
    int m_numero;
    QString m_descripcion;
};

} // namespace nuvex

#pragma once

#include <QString>

#include <stdexcept>

namespace dao {

// A failing database call raises this in the caller, as the DAO layer did.
class ErrorDao : public std::runtime_error
{
public:
    ErrorDao(int numero, const QString &descripcion)
        : std::runtime_error(descripcion.toStdString()), m_numero(numero), m_descripcion(descripcion)
    {
    }
    int Numero() const { return m_numero; }
    QString Descripcion() const { return m_descripcion; }

private:
    int m_numero;
    QString m_descripcion;
};

} // namespace dao

#pragma once

#include <QString>

#include <memory>

namespace nuvex {

// One failure of the request channel: a number (91 when the service could
// not be reached) and a description to show after it.
class ErrorComunicacion
{
public:
    static constexpr int SinConexion = 91;

    ErrorComunicacion() = default;
    ErrorComunicacion(qint32 numero, const QString &descripcion)
        : m_numero(numero)
        , m_descripcion(descripcion)
    {
    }

    qint32 Numero() const { return m_numero; }
    void setNumero(qint32 numero) { m_numero = numero; }
    QString Descripcion() const { return m_descripcion; }
    void setDescripcion(const QString &descripcion) { m_descripcion = descripcion; }

private:
    qint32 m_numero = 0;
    QString m_descripcion;
};

using ErrorComunicacionPtr = std::shared_ptr<ErrorComunicacion>;

} // namespace nuvex

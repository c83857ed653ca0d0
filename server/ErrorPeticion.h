#pragma once

#include <QString>

#include <exception>

namespace servicio {

// Error numbers of the service's answers (documented in PROTOCOLO.md).
enum CodigoError : int {
    kErrorInterno = 1,
    kErrorAutenticacion = 10,
    kErrorSesion = 11,
    kErrorComando = 20,
    kErrorParametro = 30,
    kErrorNoEncontrado = 40,
    kErrorCuota = 50,
    kErrorNombreEnUso = 60,
};

// What a request that could not be stored for want of room answers (a file
// or the database), once for the whole request.
inline QString TextoDiscoLleno()
{
    return QStringLiteral("no queda espacio en el disco del servicio");
}

// A refused request inside the handlers. It never leaves the library: the
// request entry points turn it into an answer ({"ok": false, ...}) after the
// open transaction has been rolled back.
class ErrorPeticion : public std::exception
{
public:
    ErrorPeticion(int numero, QString descripcion)
        : m_numero(numero)
        , m_descripcion(std::move(descripcion))
    {
    }
    int Numero() const { return m_numero; }
    const QString &Descripcion() const { return m_descripcion; }
    const char *what() const noexcept override { return "request refused"; }

private:
    int m_numero;
    QString m_descripcion;
};

} // namespace servicio

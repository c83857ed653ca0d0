#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

namespace Utilidades {

// A fault that a shared procedure passes to its caller: a run-time error
// number and its description, which the callers show as they are
// ("... " + number + " " + description).
class ErrorEjecucion : public std::runtime_error
{
public:
    // The numbers the shared procedures raise.
    static constexpr int ArgumentoNoValido = 5;
    static constexpr int ArchivoNoEncontrado = 53;
    static constexpr int ArchivoYaExiste = 58;
    static constexpr int DiscoLleno = 61;
    static constexpr int PermisoDenegado = 70;
    static constexpr int ErrorAccesoRuta = 75;
    static constexpr int RutaNoEncontrada = 76;

    ErrorEjecucion(int numero, const QString &descripcion)
        : std::runtime_error(descripcion.toStdString())
        , m_numero(numero)
        , m_descripcion(descripcion)
    {
    }

    // The error of a failed file-system call, with the number and the text the
    // user knows from the file procedures.
    static ErrorEjecucion DeSistema(std::error_code codigo);

    int Numero() const { return m_numero; }
    QString Descripcion() const { return m_descripcion; }

private:
    int m_numero;
    QString m_descripcion;
};

} // namespace Utilidades

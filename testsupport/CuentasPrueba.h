#pragma once

#include <QString>

#include <memory>

namespace servicio {
class Servicio;
}

namespace salvix::test {

// The service's account tool over a repository folder, for the tests of the
// library, which never include the server.
class CuentasPrueba
{
public:
    explicit CuentasPrueba(const QString &repositorio);
    ~CuentasPrueba();
    CuentasPrueba(const CuentasPrueba &) = delete;
    CuentasPrueba &operator=(const CuentasPrueba &) = delete;

    bool CrearOActualizarCuenta(const QString &usuario, const QString &clave, qint64 cuotaBytes, QString *error);
    bool PonerContrato(const QString &texto, QString *error);

private:
    std::unique_ptr<servicio::Servicio> m_servicio;
};

} // namespace salvix::test

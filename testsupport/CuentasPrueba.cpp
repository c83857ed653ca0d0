/*
 * Owns one service object over a repository and forwards account and contract calls to it, results
 * and error texts included.
 */
#include "testsupport/CuentasPrueba.h"

#include "server/Servicio.h"

namespace salvix::test {

CuentasPrueba::CuentasPrueba(const QString &repositorio)
    : m_servicio(std::make_unique<servicio::Servicio>(repositorio))
{
}

// Defined here because the unique_ptr needs the complete Servicio, which the header only declares.
CuentasPrueba::~CuentasPrueba() = default;

bool CuentasPrueba::CrearOActualizarCuenta(
    const QString &usuario, const QString &clave, qint64 cuotaBytes, QString *error)
{
    return m_servicio->CrearOActualizarCuenta(usuario, clave, cuotaBytes, error);
}

bool CuentasPrueba::PonerContrato(const QString &texto, QString *error)
{
    return m_servicio->PonerContrato(texto, error);
}

} // namespace salvix::test

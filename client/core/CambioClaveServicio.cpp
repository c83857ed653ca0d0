/*
 * Changes the service password in one call to Aceptar, with the local comparisons first, then the
 * account's validation over the network, then the change request. Nothing in the session is
 * touched until the service has accepted the request; after that the settings in memory change
 * first, the shared client second, and the save comes last. The dialog follows along through the
 * button callback and learns the outcome from the returned flag.
 */
#include "client/core/CambioClaveServicio.h"

#include "client/core/InicioSesion.h"
#include "client/core/MainMod.h"
#include "client/core/Puntero.h"
#include "client/core/ValidadorCentral.h"

#include "common/Utilidades.h"
#include "common/Validacion.h"
#include "nuvex/base/Error.h"

// The session is held by reference, so it must outlive this object; the folder is kept as a copy.
CambioClaveServicio::CambioClaveServicio(SesionBqz &sesion, const QString &carpetaProgramas)
    : m_sesion(sesion)
    , m_carpetaProgramas(carpetaProgramas)
{
}

// The limits are spelled out in the text, so it must change together with MinimoClave and
// MaximoClave.
QString CambioClaveServicio::ExplicacionRegla()
{
    return QStringLiteral("Debe ser una secuencia alfanumérica (además del carácter '_') de, por lo menos, 5 "
                          "caracteres y como máximo 15. No puede además empezar con un número.");
}

bool CambioClaveServicio::Aceptar(const QString &usuario, const QString &actual, const QString &nueva,
    const QString &confirmacion, const std::function<void(bool)> &habilitarBoton)
{
    // Calling an empty std::function would throw, so a caller without a button may pass none.
    const auto habilitar = [&habilitarBoton](bool si) {
        if (habilitarBoton)
            habilitarBoton(si);
    };
    const auto aviso = [](const QString &texto) {
        Utilidades::MostrarMensaje(texto, Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
    };
    nuvex::Configuracion &config = *m_sesion.objConfig;
    const QString almacenada = config.ClaveServicio()->Valor();
    if (actual != almacenada) {
        aviso(QStringLiteral("La clave actual no es correcta"));
        return false;
    }
    if (nueva != confirmacion) {
        aviso(QStringLiteral("Las claves no son iguales. Corrija la información y vuelva a intentar."));
        return false;
    }
    // The longest length goes before the shortest in this call.
    if (!Validacion::EsClaveValida(nueva, MaximoClave, MinimoClave)) {
        aviso(QStringLiteral("La clave no es correcta:\r\n\r\n") + ExplicacionRegla());
        return false;
    }

    habilitar(false);
    const ValidadorCentral validador(m_carpetaProgramas);
    const nuvex::ClientePeticionesPtr cliente
        = validador.ValidarEnServidoresCentrales(usuario.trimmed(), almacenada, [&habilitar] { habilitar(false); });
    // No client means the validation gave nothing to send the change with; the settings still hold
    // the old password.
    if (!cliente) {
        habilitar(true);
        return false;
    }
    cliente->setComando(QStringLiteral("MSS"));
    cliente->AgregarParametro(QStringLiteral("clave_servicio"), nueva);
    if (!cliente->Ejecutar()) {
        const nuvex::ErrorComunicacionPtr error = cliente->Errores()->UltimoError();
        Puntero::Normal();
        Utilidades::MostrarMensaje(InicioSesion::TextoErrorConexion(error->Numero(), error->Descripcion()),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
        habilitar(true);
        return false;
    }
    // Set only after the service agreed: stored earlier, a refused password would make the next
    // attempt fail the check of the current one.
    config.ClaveServicio()->setValor(nueva);
    // The service ended the other sessions of the account: the process-wide
    // client must go on with the new password, not the old one.
    if (m_sesion.objCom)
        m_sesion.objCom->setClave(nueva);
    try {
        config.Guardar();
    } catch (const nuvex::Error &e) {
        Puntero::Normal();
        Utilidades::MostrarMensaje(QStringLiteral("Se ha modificado la contraseña de acceso al servicio, pero no se "
                                                  "pudo guardar la configuración:\r\n\r\n")
                + e.Descripcion(),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
        // Still a success for the caller: the service and the settings in memory already have the
        // new password, so a retry with the old one would be turned away by the first check.
        habilitar(true);
        return true;
    }
    Puntero::Normal();
    Utilidades::MostrarMensaje(QStringLiteral("Se ha modificado la contraseña de acceso al servicio.\r\n\r\nSi usted "
                                              "está utilizando esta cuenta de Salvix en otros entornos de trabajo, no "
                                              "olvide validarse de nuevo con la nueva clave."),
        Utilidades::Indicadores::IconoInformacion | Utilidades::Indicadores::Aceptar);
    habilitar(true);
    return true;
}

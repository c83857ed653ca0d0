#include "client/core/ValidadorCentral.h"

#include "client/core/Puntero.h"

#include "common/ErrorEjecucion.h"
#include "common/Utilidades.h"
#include "common/UtilidadesHosts.h"
#include "nuvex/ajustes/ClaveSecreta.h"

ValidadorCentral::ValidadorCentral(const QString &carpetaProgramas)
    : m_carpetaProgramas(carpetaProgramas)
{
}

QString ValidadorCentral::ArchivoHosts() const
{
    return Utilidades::AgregarSeparador(m_carpetaProgramas, QLatin1Char('/')) + QStringLiteral("master.ini");
}

nuvex::ClientePeticionesPtr ValidadorCentral::ValidarEnServidoresCentrales(
    const QString &usuario, const QString &clave, const std::function<void()> &deshabilitarBoton) const
{
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->setIndicadorB(true);
    cliente->setIndicadorA(false);
    cliente->setIndicadorC(false);
    cliente->setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(m_carpetaProgramas));
    cliente->setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(m_carpetaProgramas));
    const nuvex::ClaveSecreta secreto(clave);
    const QString archivo = ArchivoHosts();
    try {
        const qint16 n = Utilidades::NumeroHosts(archivo);
        Puntero::Ocupado();
        for (qint16 i = 1;; ++i) {
            cliente->setHostActual(Utilidades::LeerHost(i, archivo));
            cliente->setUsuario(usuario.trimmed());
            cliente->setClave(secreto.Valor());
            cliente->setComando(QStringLiteral("IDC"));
            if (cliente->Ejecutar())
                return cliente;
            if (deshabilitarBoton)
                deshabilitarBoton();
            const QString codigo
                = cliente->Respuesta() ? cliente->Respuesta()->Valor(QStringLiteral("errcod")) : QString();
            if (!codigo.isEmpty()) {
                Puntero::Normal();
                Utilidades::MostrarMensaje(
                    QStringLiteral("Error tratando de validar el usuario. El servidor respondió\r\n\r\n")
                        + cliente->Respuesta()->Valor(QStringLiteral("errdesc")),
                    Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
                return nullptr;
            }
            if (i == n) {
                Puntero::Normal();
                Utilidades::MostrarMensaje(
                    QStringLiteral("Salvix no puede establecer conexión con el servidor central.\r\n\r\n"
                                   "Verifique que dispone de conexión e inténtelo nuevamente. \r\n"
                                   "Si este problema persiste, póngase en contacte con el servicio técnico de "
                                   "Dalmoria."),
                    Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
                return nullptr;
            }
            if (i == 32767)
                break;
        }
    } catch (const Utilidades::ErrorEjecucion &) {
        // A host count or a host entry that does not convert: silent failure.
    }
    Puntero::Normal();
    return nullptr;
}

/*
 * Tries an account against the central hosts one after another until one accepts it, one refuses
 * it with an error code, or the list runs out. The host count is checked first; then a single
 * request client is built and reused, taking a new host on each attempt. Success hands that client
 * to the caller, while the other endings show a message and return null.
 */
#include "client/core/ValidadorCentral.h"

#include "client/core/Puntero.h"

#include "common/ErrorEjecucion.h"
#include "common/Utilidades.h"
#include "common/UtilidadesHosts.h"
#include "nuvex/ajustes/ClaveSecreta.h"

#include <QRegularExpression>

#include <optional>

ValidadorCentral::ValidadorCentral(const QString &carpetaProgramas)
    : m_carpetaProgramas(carpetaProgramas)
{
}

QString ValidadorCentral::ArchivoHosts() const
{
    return Utilidades::AgregarSeparador(m_carpetaProgramas, QLatin1Char('/')) + QStringLiteral("master.ini");
}

namespace {

// The count of central hosts, when MAX_HOSTS is a whole number from 1 on.
std::optional<qint16> NumeroHostsValido(const QString &archivo)
{
    // An empty, missing or signed value such as "-3" fails this pattern, so NumeroHosts is asked
    // only when the text is made of digits.
    static const QRegularExpression entero(QStringLiteral("^[0-9]+$"));
    if (!entero.match(Utilidades::LeerIni(QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS"), archivo)).hasMatch())
        return std::nullopt;
    try {
        const qint16 n = Utilidades::NumeroHosts(archivo);
        // "0" passes the digit pattern and is turned away here; "40000" passes it too but exceeds
        // 32767, the qint16 limit.
        if (n >= 1)
            return n;
    } catch (const Utilidades::ErrorEjecucion &) {
        // Beyond the 16-bit range.
    }
    return std::nullopt;
}

void MostrarSinCentral()
{
    // The host loop leaves the hourglass up, so the pointer is restored before the message
    // appears. On the early exit for a bad host count this changes nothing harmful.
    Puntero::Normal();
    Utilidades::MostrarMensaje(QStringLiteral("Salvix no puede establecer conexión con el servidor central.\r\n\r\n"
                                              "Verifique que dispone de conexión e inténtelo nuevamente. \r\n"
                                              "Si este problema persiste, póngase en contacte con el servicio técnico "
                                              "de Dalmoria."),
        Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
}

} // namespace

nuvex::ClientePeticionesPtr ValidadorCentral::ValidarEnServidoresCentrales(
    const QString &usuario, const QString &clave, const std::function<void()> &deshabilitarBoton) const
{
    const QString archivo = ArchivoHosts();
    const std::optional<qint16> n = NumeroHostsValido(archivo);
    if (!n) {
        MostrarSinCentral();
        return nullptr;
    }
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->setIndicadorB(true);
    cliente->setIndicadorA(false);
    cliente->setIndicadorC(false);
    cliente->setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(m_carpetaProgramas));
    cliente->setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(m_carpetaProgramas));
    const nuvex::ClaveSecreta secreto(clave);
    Puntero::Ocupado();
    // The counter is an int so that it can step past a count of 32767 and end the loop; a qint16
    // would wrap to a negative number.
    for (int i = 1; i <= *n; ++i) {
        nuvex::HostPtr host;
        try {
            host = Utilidades::LeerHost(static_cast<qint16>(i), archivo);
        } catch (const Utilidades::ErrorEjecucion &) {
            // A port that is not a number: no request can reach that host.
        }
        if (host) {
            cliente->setHostActual(host);
            cliente->setUsuario(usuario.trimmed());
            cliente->setClave(secreto.Valor());
            cliente->setComando(QStringLiteral("IDC"));
            if (cliente->Ejecutar())
                return cliente;
        }
        if (deshabilitarBoton)
            deshabilitarBoton();
        // Without a host no request was sent in this round, so a Respuesta still held by the
        // client would belong to an earlier host and must not be read.
        const QString codigo
            = host && cliente->Respuesta() ? cliente->Respuesta()->Valor(QStringLiteral("errcod")) : QString();
        // An error code means the host did answer, so the search stops. With three hosts, silence
        // from the first moves on to the second, and a code from the second means the third is not
        // asked.
        if (!codigo.isEmpty()) {
            Puntero::Normal();
            Utilidades::MostrarMensaje(
                QStringLiteral("Error tratando de validar el usuario. El servidor respondió\r\n\r\n")
                    + cliente->Respuesta()->Valor(QStringLiteral("errdesc")),
                Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
            return nullptr;
        }
    }
    MostrarSinCentral();
    return nullptr;
}

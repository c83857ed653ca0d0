/*
 * Checks a support request, packs its six fields into one text and sends that text as a single
 * parameter of the request FST. Enviar calls Datos but not Comprobar, so a caller has to run the
 * checks first and go on when they answer an empty text. Nothing is kept between calls.
 */
#include "client/setup/ConsultaSoporte.h"

#include "common/Validacion.h"

namespace {

QString UnaLinea(QString texto)
{
    texto.remove(QLatin1Char('\r'));
    texto.remove(QLatin1Char('\n'));
    return texto;
}

QString LineasLF(QString texto)
{
    // CRLF has to be replaced before the lone CR: "a\r\nb" becomes "a\nb", while the reverse order
    // would turn its CR into a second LF and add a blank line.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto;
}

} // namespace

const QString ConsultaSoporte::MensajeEnviada
    = QStringLiteral("Su consulta ha sido enviada. Un técnico de Dalmoria se pondrá en contacto con su organización.");
const QString ConsultaSoporte::TitularError
    = QStringLiteral("Ha ocurrido un error tratando de conectar con el servidor");

QString ConsultaSoporte::Comprobar(const Campos &campos)
{
    const QString email = campos.email.trimmed();
    const QString observaciones = campos.observaciones.trimmed();
    if (campos.atencion.trimmed().isEmpty())
        return QStringLiteral("Es necesario escribir algo en el campo \"A la atención de\"");
    if (observaciones.isEmpty())
        return QStringLiteral("Es necesario indicar los detalles de su consulta en el campo \"Observaciones del "
                              "usuario\"");
    // One way to reply is enough. The telephone is tested just for being filled in, whereas an
    // email that was typed must also be valid, even beside a telephone.
    if (email.isEmpty() && campos.telefono.trimmed().isEmpty())
        return QStringLiteral("Es necesario indicar un teléfono o una dirección de email");
    if (!email.isEmpty() && !Validacion::EsEmailValido(email))
        return QStringLiteral("El campo email no es una dirección de correo electrónico válida. Por favor, revise "
                              "esta información y vuelva a intentarlo.");
    // Counted after trimming, so padding with blanks does not help: 29 characters are refused and
    // 30 pass.
    if (observaciones.size() < 30)
        return QStringLiteral("El contenido del campo \"Observaciones\" es demasiado pequeño. Por favor, escriba con "
                              "más detalle los motivos de su consulta.");
    return QString();
}

QString ConsultaSoporte::Datos(const Campos &campos)
{
    const QString crlf = QStringLiteral("\r\n");
    return UnaLinea(campos.telefono) + crlf + UnaLinea(campos.fax) + crlf + UnaLinea(campos.email) + crlf
        + UnaLinea(campos.departamento) + crlf + UnaLinea(campos.atencion) + crlf + LineasLF(campos.observaciones);
}

bool ConsultaSoporte::Enviar(nuvex::ClientePeticiones &cliente, const Campos &campos)
{
    cliente.setComando(QStringLiteral("FST"));
    // The name and the field order inside the value are what the service reads, so both must
    // change together with it.
    cliente.AgregarParametro(QStringLiteral("datos_frmsoporte"), Datos(campos));
    return cliente.Ejecutar();
}

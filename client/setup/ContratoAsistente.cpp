/*
 * Supplies the contract text from two sources: a built-in one, and one requested from the web host
 * named in master.ini. Descargar reads the host through Servidor, sets up an HTTP client for this
 * installation and asks for the path that Ruta builds. An empty answer stands for every failure it
 * detects, so a caller can fall back to TextoIncorporado without telling the causes apart.
 */
#include "client/setup/ContratoAsistente.h"

#include "common/Utilidades.h"
#include "nuvex/canal/ClienteHTTP.h"
#include "nuvex/canal/ClientePeticiones.h"

ContratoAsistente::ContratoAsistente(const QString &carpetaProgramas)
    : m_carpetaProgramas(carpetaProgramas)
{
}

QString ContratoAsistente::TextoIncorporado()
{
    // The adjacent literals join into one string, so each paragraph needs its own "\n" at the end
    // and each broken line its trailing blank, or words would run together. The accented letters
    // rely on the source being read as UTF-8.
    return QStringLiteral(
        "CONTRATO DE PRESTACIÓN DEL SERVICIO Salvix DE COPIAS DE SEGURIDAD\n"
        "\n"
        "1.- Condiciones Generales\n"
        "\n"
        "El presente contrato regula la prestación del servicio Salvix de copias de seguridad en línea por Dalmoria "
        "al cliente que lo acepta. La aceptación de estas condiciones es necesaria para instalar y utilizar el "
        "programa.\n"
        "\n"
        "2.- Objeto del Contrato\n"
        "\n"
        "El servicio permite al cliente guardar en los servidores del servicio copias cifradas de los archivos que "
        "seleccione, recuperarlas y consultar su historial, dentro de la cuota contratada.\n"
        "\n"
        "3.- Obligaciones del Cliente\n"
        "\n"
        "El cliente custodia su código de usuario, su contraseña y su clave criptográfica, que sólo él conoce; sin "
        "esa clave las copias no pueden descifrarse. El cliente comprueba periódicamente que sus copias se realizan "
        "y se pueden restaurar.\n"
        "\n"
        "4.- Exclusión de Garantías y de Responsabilidad\n"
        "\n"
        "El servicio se presta tal cual. Dalmoria no responde de los daños que se deriven de copias no realizadas, "
        "de claves perdidas o de un uso del programa distinto del previsto.\n"
        "\n"
        "5.- Suspensión del Servicio\n"
        "\n"
        "El servicio puede suspenderse por mantenimiento, por causas técnicas o por incumplimiento de estas "
        "condiciones; las suspensiones previstas se anuncian con antelación.\n"
        "\n"
        "6.- Modificaciones en el software y en las condiciones contractuales\n"
        "\n"
        "Dalmoria puede publicar nuevas versiones del programa y modificar estas condiciones, que se comunicarán al "
        "cliente antes de su entrada en vigor.\n"
        "\n"
        "7.- Soporte Técnico\n"
        "\n"
        "El cliente dispone de soporte técnico por teléfono y por correo electrónico en horario laborable.\n"
        "\n"
        "8.- Vigencia\n"
        "\n"
        "El contrato rige desde su aceptación hasta la fecha de caducidad del servicio contratado y se renueva en "
        "las condiciones de cada renovación.\n"
        "\n"
        "9.- Protección de Datos de Carácter Personal.\n"
        "\n"
        "Los datos personales del cliente se tratan sólo para prestar el servicio y conforme a la normativa de "
        "protección de datos vigente; el contenido de las copias viaja y se guarda cifrado.\n");
}

QString ContratoAsistente::Ruta(const QString &version)
{
    // The version is appended as it comes, with no percent encoding: "2.1" gives
    // "contratos/salvix.php?ver=2.1". It must already be fit for a query string.
    return QStringLiteral("contratos/salvix.php?ver=") + version;
}

QString ContratoAsistente::Servidor() const
{
    return Utilidades::LeerIni(QStringLiteral("GUI"), QStringLiteral("ServidorWeb"),
        Utilidades::AgregarSeparador(m_carpetaProgramas, QLatin1Char('/')) + QStringLiteral("master.ini"));
}

QString ContratoAsistente::Descargar(const QString &version) const
{
    // Without a host the method ends here, before a client is created, so an installation lacking
    // the key makes no connection.
    const QString servidor = Servidor();
    if (servidor.isEmpty())
        return QString();
    nuvex::ClienteHTTP http;
    http.setServidor(servidor);
    http.setOpcionConexion(true);
    // In milliseconds, 15000 unless setTiempoEspera changed it. The client is local to this call,
    // so a new value takes effect at the next Descargar.
    http.setTiempoEspera(m_tiempoEspera);
    // The local repository and the CA certificate come from the same helpers of ClientePeticiones,
    // both worked out from the program folder. They are set before Peticion, which has to find the
    // client fully configured.
    http.setRepositorioLocal(nuvex::ClientePeticiones::RepositorioLocalDe(m_carpetaProgramas));
    http.setCertificadoCA(nuvex::ClientePeticiones::CertificadoCADe(m_carpetaProgramas));
    if (!http.Peticion(Ruta(version), QString(), QStringLiteral("GET"), true))
        return QString();
    // Trimming serves the test alone: a body of blanks counts as no text, but a real contract is
    // returned with its own leading and trailing blanks and line ends.
    const QString texto = http.TextoRespuesta();
    return texto.trimmed().isEmpty() ? QString() : texto;
}

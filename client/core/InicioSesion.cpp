/*
 * Logs a user on by writing the typed credentials into the settings, rebuilding the shared client
 * from them and then taking one of two paths. The account already stored logs on again through
 * that client; a different one is validated centrally and its record copied into the settings by
 * GuardarDatosCuenta. Both paths meet at the save, and the noted user code moves on only when that
 * succeeds. A connection or validation failure goes through Restaurar first, which needs the
 * password read before it was overwritten.
 */
#include "client/core/InicioSesion.h"

#include "client/core/MainMod.h"
#include "client/core/Puntero.h"
#include "client/core/ValidadorCentral.h"

#include "common/Utilidades.h"
#include "nuvex/base/Error.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "plataforma/Reloj.h"

#include <QLocale>

#include <optional>

namespace {

// Tries each format against the whole trimmed text and takes the first that fits. The day comes
// before the month in the slashed forms, so 03/04/2024 is 3 April; a date without a time becomes
// midnight. Blank or unknown text gives nullopt.
std::optional<QDateTime> FechaDeTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    for (const QString &formato :
        {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy HH:mm:ss"),
            QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd-MM-yyyy HH:mm:ss"), QStringLiteral("dd-MM-yyyy")}) {
        QDateTime fecha = QDateTime::fromString(t, formato);
        if (fecha.isValid())
            return fecha;
    }
    return std::nullopt;
}

// Reads the number the Spanish way, with a decimal comma: "12,5" gives 12.5. The flag tells a real
// zero from text that is no number.
std::optional<double> NumeroDeTexto(const QString &texto)
{
    const QString t = texto.trimmed();
    bool ok = false;
    const double valor = QLocale(QLocale::Spanish, QLocale::Spain).toDouble(t, &ok);
    if (ok)
        return valor;
    return std::nullopt;
}

} // namespace

// A session without settings is accepted here and notes an empty user code, but Conectar
// dereferences objConfig, so it must be set by then.
InicioSesion::InicioSesion(SesionBqz &sesion, const QString &carpetaProgramas)
    : m_sesion(sesion)
    , m_carpetaProgramas(carpetaProgramas)
    , m_usuarioAlmacenado(sesion.objConfig ? sesion.objConfig->Usuario() : QString())
{
}

QString InicioSesion::TextoErrorConexion(int numero, const QString &descripcion)
{
    // A lost connection gets a fixed text and its description is ignored; other errors show both,
    // as in "[12]: description".
    if (numero == nuvex::ErrorComunicacion::SinConexion)
        return QStringLiteral("Error al conectar: \r\n\r\nParece que en estos momentos no hay acceso al servicio de "
                              "Salvix. Es posible que se haya perdido la conexión a Internet desde este equipo. \r\n"
                              "Por favor, revise su conexión a Internet y vuelva a intentarlo.");
    return QStringLiteral("Error en la validación\r\n\r\n[") + QString::number(numero) + QStringLiteral("]: ")
        + descripcion;
}

bool InicioSesion::GuardarDatosCuenta(nuvex::Configuracion &config, const nuvex::ListaParametros &respuesta)
{
    const auto contratacion = FechaDeTexto(respuesta.Valor(QStringLiteral("fecha_contratacion")));
    const auto renovacion = FechaDeTexto(respuesta.Valor(QStringLiteral("fecha_renovacion")));
    const auto caducidad = FechaDeTexto(respuesta.Valor(QStringLiteral("fecha_caducidad")));
    const auto cuota = NumeroDeTexto(respuesta.Valor(QStringLiteral("cuota_total")));
    // All four conversions come before the first setter, so one bad field cannot leave a
    // half-written account.
    if (!contratacion || !renovacion || !caducidad || !cuota)
        return false;
    config.setServidor(respuesta.Valor(QStringLiteral("servidor")));
    config.setPuerto(respuesta.Valor(QStringLiteral("puerto")));
    config.setAppSufijo(respuesta.Valor(QStringLiteral("appsufijo")));
    config.setServidorAlt(respuesta.Valor(QStringLiteral("servidor_alt")));
    config.setPuertoAlt(respuesta.Valor(QStringLiteral("puerto_alt")));
    config.setAppSufijoAlt(respuesta.Valor(QStringLiteral("appsufijo_alt")));
    config.setFechaContratacion(*contratacion);
    config.setFechaRenovacion(*renovacion);
    config.setFechaCaducidad(*caducidad);
    config.setCuotaTotal(Utilidades::FormatearTamano(*cuota, 2, 2, true));
    QDateTime ahora = plataforma::Reloj::Actual()->Ahora();
    // Rebuilding the time from hour, minute and second drops the milliseconds: 10:15:30.480
    // becomes 10:15:30.
    ahora.setTime(QTime(ahora.time().hour(), ahora.time().minute(), ahora.time().second()));
    config.setFechaInformacion(ahora);
    return true;
}

// Puts back the user code noted at the last success, or at construction, with the password the
// caller saved.
void InicioSesion::Restaurar(const QString &clave)
{
    m_sesion.objConfig->setUsuario(m_usuarioAlmacenado);
    m_sesion.objConfig->ClaveServicio()->setValor(clave);
}

InicioSesion::Resultado InicioSesion::Conectar(
    const QString &usuario, const QString &clave, const std::function<void(bool)> &habilitarBoton)
{
    const auto habilitar = [&habilitarBoton](bool si) {
        if (habilitarBoton)
            habilitarBoton(si);
    };
    if (usuario.trimmed().isEmpty()) {
        Utilidades::MostrarMensaje(QStringLiteral("Se debe introducir un código de usuario de Salvix"),
            Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
        return Resultado::Incompleto;
    }
    if (clave.trimmed().isEmpty()) {
        Utilidades::MostrarMensaje(QStringLiteral("Se debe introducir la clave de validación"),
            Utilidades::Indicadores::IconoAviso | Utilidades::Indicadores::Aceptar);
        return Resultado::Incompleto;
    }
    Puntero::Ocupado();
    habilitar(false);
    nuvex::Configuracion &config = *m_sesion.objConfig;
    // Case and outer blanks do not count: " ana " matches a stored "ANA" and takes the CON path.
    const bool almacenado = usuario.trimmed().compare(m_usuarioAlmacenado.trimmed(), Qt::CaseInsensitive) == 0;
    const QString claveAnterior = config.ClaveServicio()->Valor();
    config.setUsuario(usuario);
    config.ClaveServicio()->setValor(clave);
    // Must follow the two setters above, since the client is rebuilt from the settings and would
    // otherwise carry the earlier credentials.
    MainMod::Config2Com(m_sesion);

    if (almacenado) {
        // The request's own client, alive until its answer is read.
        const nuvex::ClientePeticionesPtr propio = m_sesion.objCom;
        nuvex::ClientePeticiones &com = *propio;
        com.setComando(QStringLiteral("CON"));
        if (!com.Ejecutar()) {
            const nuvex::ErrorComunicacionPtr error = com.Errores()->UltimoError();
            Puntero::Normal();
            Utilidades::MostrarMensaje(TextoErrorConexion(error->Numero(), error->Descripcion()),
                Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
            Restaurar(claveAnterior);
            habilitar(true);
            return Resultado::FalloConexion;
        }
    } else {
        const ValidadorCentral validador(m_carpetaProgramas);
        const nuvex::ClientePeticionesPtr cliente
            = validador.ValidarEnServidoresCentrales(usuario, clave, [&habilitar] { habilitar(false); });
        // The order matters: the client and its answer are tested for null before the answer is
        // dereferenced, and nothing is stored unless both exist.
        if (!cliente || !cliente->Respuesta() || !GuardarDatosCuenta(config, *cliente->Respuesta())) {
            Puntero::Normal();
            Restaurar(claveAnterior);
            habilitar(true);
            return Resultado::FalloValidacion;
        }
    }

    Puntero::Normal();
    try {
        config.Guardar();
    } catch (const nuvex::Error &e) {
        Utilidades::MostrarMensaje(QStringLiteral("No se pudo guardar la configuración:\r\n\r\n") + e.Descripcion(),
            Utilidades::Indicadores::IconoError | Utilidades::Indicadores::Aceptar);
        habilitar(true);
        // Restaurar is not called, because the log-on itself worked: the settings in memory keep
        // the new account. The noted user code stays as it was, so after a change of account a
        // retry is validated centrally again.
        return Resultado::FalloGuardado;
    }
    // From here on this account counts as the stored one, so its next log-on on this object uses
    // CON.
    m_usuarioAlmacenado = config.Usuario();
    habilitar(true);
    return Resultado::Conectado;
}

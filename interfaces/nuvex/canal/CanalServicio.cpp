/*
 * Carries a client's commands and piece transfers to the service, either inside this process or
 * over HTTP. Ejecutar and Pieza walk the hosts that Destinos gives: a host that cannot be reached
 * lets the next one try, while an answer, even a refusal, normally ends the walk. Commands go
 * through Solicitar, which adds the credentials and keeps any session token that comes back;
 * pieces travel with that token, so Pieza logs on first when there is none. The token and the
 * opened local service are shared state, each behind its own mutex.
 */
#include "nuvex/canal/CanalServicio.h"

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/canal/PuertoServicioLocal.h"
#include "nuvex/canal/TransporteHTTP.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QStringList>

#include <exception>

namespace nuvex {

namespace {

constexpr qint64 MaximoRespuesta = 64LL * 1024 * 1024;
constexpr qint64 MaximoPieza = 64LL * 1024 * 1024;
// ErrorGenerico stands in for a refusal without a usable number, and ErrorAutenticacion is
// compared with the number in an answer. The last two are reported by Pieza on its own account: a
// malformed identifier, and a piece the service answers 404 for.
constexpr int ErrorGenerico = 1;
constexpr int ErrorAutenticacion = 10;
constexpr int ErrorParametro = 30;
constexpr int ErrorNoEncontrado = 40;

// Every field reaches the caller as text: numbers as plain digits, Booleans
// as "1"/"0", nested values as their JSON text.
QString ComoTexto(const QJsonValue &valor)
{
    switch (valor.type()) {
    case QJsonValue::String:
        return valor.toString();
    case QJsonValue::Bool:
        return valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double numero = valor.toDouble();
        // toInteger gives 0 for a number with a fraction, so 2.5 fails the comparison and is
        // written with up to 17 significant digits, enough to read the same double back. A whole
        // number such as 3.0 becomes "3", and an integer too large for a double to hold exactly
        // still keeps its digits, since it is printed from the integer.
        const qint64 entero = valor.toInteger();
        if (static_cast<double>(entero) == numero)
            return QString::number(entero);
        return QString::number(numero, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valor.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valor.toObject()).toJson(QJsonDocument::Compact));
    // Null and undefined values become the empty text, so the caller cannot tell them from an
    // empty string.
    default:
        return QString();
    }
}

QString Nombre(const Host &host)
{
    return host.IP() + QLatin1Char(':') + QString::number(host.Puerto()) + QLatin1Char('/') + host.AppSM();
}

// The log-on, the validation and the password change are about the password
// itself: they never travel with a session token.
bool ExigeClave(const QString &comando)
{
    return comando == QLatin1String("CON") || comando == QLatin1String("IDC") || comando == QLatin1String("MSS");
}

// Whether a request delivered twice does what one delivery does, so that
// one whose connection closed without an answer, possibly after the service
// acted on it, may be sent again: the reads, the log-on and the requests
// that set a value or renew pieces. A request that adds or removes (a copy,
// its files, a record, a support request, a new catalogue, a password)
// would be done twice, or fail the second time after it was done.
bool Repetible(const QJsonObject &peticion)
{
    static const QStringList repetibles {QStringLiteral("CON"), QStringLiteral("IDC"), QStringLiteral("ODS"),
        QStringLiteral("OCSM"), QStringLiteral("GCSM"), QStringLiteral("OSC"), QStringLiteral("CLC"),
        QStringLiteral("CNL"), QStringLiteral("OCAT"), QStringLiteral("GT"), QStringLiteral("LC"),
        QStringLiteral("OCB"), QStringLiteral("DAR"), QStringLiteral("LVC"), QStringLiteral("EPZ"),
        QStringLiteral("LCB"), QStringLiteral("CL")};
    const QString comando = peticion.value(QLatin1String("comando")).toString();
    const QJsonObject parametros = peticion.value(QLatin1String("parametros")).toObject();
    // A missing "nuevo" reads as empty text and leaves the request repeatable; just the text "1"
    // rules it out.
    if (comando == QLatin1String("GCAT"))
        return parametros.value(QLatin1String("nuevo")).toString() != QLatin1String("1");
    // The presence of "datoslog" decides, even when its value is empty. A command that is neither
    // handled here nor in the list counts as not repeatable, so a new command has to be added on
    // purpose.
    if (comando == QLatin1String("CCL"))
        return !parametros.contains(QLatin1String("datoslog"));
    return repetibles.contains(comando);
}

bool IdentificadorValido(const QString &id)
{
    // The identifier is appended to the "/piezas/" path of a URL, so characters with a meaning
    // there, such as a slash, a question mark or a percent sign, must not get through. An empty
    // identifier is refused too.
    static const QRegularExpression patron(QStringLiteral("^[A-Za-z0-9_-]{1,128}$"));
    return patron.match(id).hasMatch();
}

// An endpoint described by an answer of the service; false when incomplete.
bool LeerHost(const QJsonValue &valor, Host &host)
{
    if (!valor.isObject())
        return false;
    const QJsonObject o = valor.toObject();
    const QJsonValue ip = o.value(QLatin1String("ip"));
    const QJsonValue puerto = o.value(QLatin1String("puerto"));
    const QJsonValue appsm = o.value(QLatin1String("appsm"));
    if (!ip.isString())
        return false;
    int numero = 0;
    if (puerto.isDouble()) {
        // The default of -1 also covers a number that is not whole, such as 80.5, and the range
        // check below then refuses it. Port 0 is within the range.
        numero = puerto.toInt(-1);
    } else if (puerto.isString()) {
        bool ok = false;
        numero = puerto.toString().trimmed().toInt(&ok);
        if (!ok)
            return false;
    } else {
        return false;
    }
    if (numero < 0 || numero > 65535)
        return false;
    host.setIP(ip.toString());
    host.setPuerto(numero);
    host.setAppSM(appsm.toString());
    return true;
}

} // namespace

CanalServicio::CanalServicio(ClientePeticiones &cliente)
    : m_cliente(cliente)
    , m_gestor(std::make_unique<QNetworkAccessManager>())
{
}

CanalServicio::~CanalServicio() = default;

void CanalServicio::OlvidarSesion()
{
    GuardarSesion(QString());
}

// The token is returned by value, so the caller keeps its own copy after the lock is released,
// whatever another thread stores next.
QString CanalServicio::Sesion() const
{
    std::lock_guard<std::mutex> cierre(m_mutexSesion);
    return m_sesion;
}

void CanalServicio::GuardarSesion(const QString &sesion)
{
    std::lock_guard<std::mutex> cierre(m_mutexSesion);
    m_sesion = sesion;
}

bool CanalServicio::EsLocal(const Host &host)
{
    // Spaces around the word and its case do not matter: " Local " selects the service inside this
    // process as well.
    return host.IP().trimmed().compare(QLatin1String("local"), Qt::CaseInsensitive) == 0;
}

// A current host, when set, is the single candidate and is taken even if its address is blank.
// Otherwise the main host goes before the alternative one, and a null host or one with a blank
// address is left out. The list may be empty, which the callers report as a connection failure.
QList<HostPtr> CanalServicio::Destinos() const
{
    QList<HostPtr> destinos;
    if (m_cliente.m_hostActual) {
        destinos.append(m_cliente.m_hostActual);
        return destinos;
    }
    for (const HostPtr &host : {m_cliente.m_hostPrincipal, m_cliente.m_hostAlternativo}) {
        if (host && !host->IP().trimmed().isEmpty())
            destinos.append(host);
    }
    return destinos;
}

// A folder set on the client wins over the one looked up from the program's own folder. The result
// may still be empty, and ServicioLocal turns that into a failure text.
QString CanalServicio::CarpetaRepositorio() const
{
    if (!m_cliente.m_repositorioLocal.isEmpty())
        return m_cliente.m_repositorioLocal;
    return ClientePeticiones::RepositorioLocalDe(QCoreApplication::applicationDirPath());
}

QString CanalServicio::CertificadoCA() const
{
    if (!m_cliente.m_certificadoCA.isEmpty())
        return m_cliente.m_certificadoCA;
    return ClientePeticiones::CertificadoCADe(QCoreApplication::applicationDirPath());
}

// Opens the service once and reuses it while folder and application stay the same. The result is
// null on failure, with the reason in `fallo`. The shared pointer lets a caller finish its request
// even if another thread replaces m_local meanwhile.
std::shared_ptr<ServicioEmbebido> CanalServicio::ServicioLocal(const Host &host, QString &fallo)
{
    const QString carpeta = CarpetaRepositorio();
    if (carpeta.isEmpty()) {
        fallo = QStringLiteral("No hay carpeta de repositorio para el servicio local (clave RepositorioLocal de la "
                               "sección Controlador de master.ini).");
        return nullptr;
    }
    const QString app = host.AppSM().isEmpty() ? QStringLiteral("salvix") : host.AppSM();
    // Held through the opening too, so that two threads asking at once cannot both open the same
    // folder.
    std::lock_guard<std::mutex> cierre(m_mutexLocal);
    if (m_local && m_carpetaLocal == carpeta && m_appLocal == app)
        return m_local;
    const PuertoServicioLocal::Apertura apertura = PuertoServicioLocal::Instalada();
    if (!apertura) {
        m_local.reset();
        fallo = QStringLiteral("Este programa no incluye el servicio local.");
        return nullptr;
    }
    try {
        // The new service is opened before the assignment releases the previous one. If opening
        // throws, the previous one is dropped as well, and the next call tries again because
        // m_local is then null.
        m_local = apertura(carpeta, app);
    } catch (const std::exception &e) {
        m_local.reset();
        fallo = QStringLiteral("No se pudo abrir el servicio local sobre %1: %2")
                    .arg(carpeta, QString::fromUtf8(e.what()));
        return nullptr;
    } catch (...) {
        m_local.reset();
        fallo = QStringLiteral("No se pudo abrir el servicio local sobre %1.").arg(carpeta);
        return nullptr;
    }
    // Recorded after a successful opening, so that these two always describe the service in
    // m_local whenever it is not null.
    m_carpetaLocal = carpeta;
    m_appLocal = app;
    return m_local;
}

// A service that cannot be opened, an exception and a malformed answer all leave `respondio` false
// with a text in `fallo`. Ejecutar treats them like an unreachable server and goes on to the next
// host.
CanalServicio::Intento CanalServicio::EnviarLocal(const Host &host, const QJsonObject &peticion)
{
    Intento intento;
    // The service takes calls from several threads at once.
    const std::shared_ptr<ServicioEmbebido> local = ServicioLocal(host, intento.fallo);
    if (!local)
        return intento;
    QJsonObject respuesta;
    try {
        respuesta = local->AtenderObjeto(peticion);
    } catch (...) {
        intento.fallo = QStringLiteral("El servicio local no pudo atender la petición.");
        return intento;
    }
    // "ok" must be a real Boolean; the remote path demands the same, so callers can read it
    // without checking its type again.
    if (!respuesta.value(QLatin1String("ok")).isBool()) {
        intento.fallo = QStringLiteral("El servicio local dio una respuesta no válida.");
        return intento;
    }
    intento.respondio = true;
    intento.respuesta = std::move(respuesta);
    return intento;
}

// The HTTP status does not decide the outcome: a JSON object with a Boolean "ok" counts as an
// answer under any status, so a refusal keeps the number and text the service gave. The status
// appears just in the failure text for an invalid body.
CanalServicio::Intento CanalServicio::EnviarRemoto(const Host &host, const QByteArray &cuerpo, bool repetible)
{
    Intento intento;
    QUrl url;
    if (!TransporteHTTP::ConstruirUrl(
            host.IP(), host.Puerto(), host.AppSM() + QStringLiteral("/peticion"), url, intento.fallo))
        return intento;
    // Built anew for each request, so a changed certificate or waiting time takes effect from the
    // next one.
    const TransporteHTTP transporte(m_gestor.get(), CertificadoCA(), m_cliente.m_tiempoEspera);
    const TransporteHTTP::Resultado r
        = transporte.Enviar("POST", url, cuerpo, {{"Content-Type", "application/json"}}, MaximoRespuesta, repetible);
    if (!r.respondio) {
        intento.fallo = r.error;
        return intento;
    }
    QJsonParseError error;
    const QJsonDocument documento = QJsonDocument::fromJson(r.cuerpo, &error);
    if (error.error != QJsonParseError::NoError || !documento.isObject()
        || !documento.object().value(QLatin1String("ok")).isBool()) {
        intento.fallo = QStringLiteral("El servidor %1 dio una respuesta no válida (estado HTTP %2).")
                            .arg(Nombre(host))
                            .arg(r.estado);
        return intento;
    }
    intento.respondio = true;
    intento.respuesta = documento.object();
    return intento;
}

CanalServicio::Intento CanalServicio::EnviarPeticion(const Host &host, const QJsonObject &peticion)
{
    if (EsLocal(host))
        return EnviarLocal(host, peticion);
    // The question of sending twice arises for HTTP alone; the local path receives the object
    // directly and is called once.
    return EnviarRemoto(host, QJsonDocument(peticion).toJson(QJsonDocument::Compact), Repetible(peticion));
}

// A request carries either the user and password or the session token, never both. The caller
// decides which through `conClave`.
CanalServicio::Intento CanalServicio::Solicitar(
    const Host &host, const QString &comando, const QJsonObject &parametros, bool conClave)
{
    QJsonObject peticion;
    peticion.insert(QLatin1String("comando"), comando);
    if (conClave) {
        peticion.insert(QLatin1String("usuario"), m_cliente.m_usuario);
        peticion.insert(QLatin1String("clave"), m_cliente.m_clave.Valor());
    } else {
        peticion.insert(QLatin1String("sesion"), Sesion());
    }
    peticion.insert(QLatin1String("parametros"), parametros);
    Intento intento = EnviarPeticion(host, peticion);
    if (intento.respondio) {
        const QJsonValue sesion = intento.respuesta.value(QLatin1String("sesion"));
        // A token in the answer replaces the stored one, whether the request succeeded or not; an
        // answer without one leaves it alone. AbrirSesion depends on this, as it gets its session
        // through here.
        if (sesion.isString() && !sesion.toString().isEmpty())
            GuardarSesion(sesion.toString());
    }
    return intento;
}

// True means that the service accepted the command. Each false result adds one error: the
// service's refusal, or a connection failure that gathers the reasons of all the hosts tried.
bool CanalServicio::Ejecutar(
    const QString &comando, const ListaParametros &parametros, ListaParametros &respuesta, ListaErrores &errores)
{
    QJsonObject valores;
    for (const QString &nombre : parametros.Nombres())
        valores.insert(nombre, parametros.Valor(nombre));

    const QList<HostPtr> destinos = Destinos();
    QStringList fallos;
    for (const HostPtr &destino : destinos) {
        const Host host = *destino;
        const bool conClave = Sesion().isEmpty() || ExigeClave(comando);
        Intento intento = Solicitar(host, comando, valores, conClave);
        if (intento.respondio && !conClave && !intento.respuesta.value(QLatin1String("ok")).toBool()) {
            // The token expired (11), or the service wants the password
            // itself for this request (10): once more with the password.
            const int numero = intento.respuesta.value(QLatin1String("errnum")).toInt();
            if (numero == ClientePeticiones::SesionCaducada || numero == ErrorAutenticacion) {
                // Number 11 means that the token is useless, so it is dropped. With number 10 it
                // stays, since the service refused it for this command and it may still serve for
                // others. The second answer replaces the first one, and being sent with the
                // password it is not repeated again.
                if (numero == ClientePeticiones::SesionCaducada)
                    OlvidarSesion();
                intento = Solicitar(host, comando, valores, true);
            }
        }
        if (!intento.respondio) {
            fallos.append(Nombre(host) + QStringLiteral(": ") + intento.fallo);
            continue;
        }
        // The fields are copied before "ok" is looked at, so the caller also receives those that
        // come with a refusal.
        const QJsonObject campos = intento.respuesta.value(QLatin1String("campos")).toObject();
        for (auto it = campos.constBegin(); it != campos.constEnd(); ++it)
            respuesta.Agregar(it.key(), ComoTexto(it.value()));
        if (intento.respuesta.value(QLatin1String("ok")).toBool()) {
            // The client is marked as changed just when a host really differs from what it held;
            // an answer repeating the known hosts leaves the mark untouched.
            if (intento.respuesta.contains(QLatin1String("hosts"))
                && AplicarHosts(intento.respuesta.value(QLatin1String("hosts"))))
                m_cliente.m_configCambiada = true;
            return true;
        }
        int numero = intento.respuesta.value(QLatin1String("errnum")).toInt();
        QString descripcion = intento.respuesta.value(QLatin1String("errdesc")).toString();
        // toInt gives 0 for a missing or non-numeric "errnum", and an error must not reach the
        // caller with the number 0.
        if (numero == 0)
            numero = ErrorGenerico;
        if (numero == ErrorComunicacion::SinConexion)
            numero = ErrorGenerico; // 91 is the client's own: a transport failure
        if (descripcion.isEmpty())
            descripcion = QStringLiteral("El servicio rechazó la petición %1.").arg(comando);
        errores.Agregar(numero, descripcion);
        return false;
    }
    if (destinos.isEmpty())
        fallos.append(QStringLiteral("no hay ningún servidor configurado"));
    errores.Agregar(ErrorComunicacion::SinConexion,
        QStringLiteral("No se pudo conectar con el servicio. ") + fallos.join(QStringLiteral(" | ")));
    return false;
}

// Takes over the hosts an answer describes and tells whether something changed. Each endpoint is
// read into a temporary first, so an incomplete one is skipped without damaging the host in use.
bool CanalServicio::AplicarHosts(const QJsonValue &valor)
{
    if (!valor.isObject())
        return false;
    const QJsonObject hosts = valor.toObject();
    bool cambiado = false;
    // The entries hold references to the client's own pointers, so creating a host through
    // `destino` sets the client's member and not a copy.
    const struct
    {
        const char *clave;
        HostPtr &destino;
    } extremos[] = {{"principal", m_cliente.m_hostPrincipal}, {"alternativo", m_cliente.m_hostAlternativo}};
    for (const auto &extremo : extremos) {
        Host nuevo;
        if (!LeerHost(hosts.value(QLatin1String(extremo.clave)), nuevo))
            continue;
        if (!extremo.destino)
            extremo.destino = std::make_shared<Host>();
        if (!(*extremo.destino == nuevo)) {
            // In place: callers hold these objects and read them back.
            *extremo.destino = nuevo;
            cambiado = true;
        }
    }
    const QJsonValue centrales = hosts.value(QLatin1String("centrales"));
    // The list is taken whole or not at all: one unreadable element keeps the old list. An empty
    // array is complete and therefore clears a list that had entries.
    if (centrales.isArray()) {
        QList<HostPtr> lista;
        bool completa = true;
        for (const QJsonValue &elemento : centrales.toArray()) {
            auto host = std::make_shared<Host>();
            if (!LeerHost(elemento, *host)) {
                completa = false;
                break;
            }
            lista.append(host);
        }
        // Compared position by position, so the same hosts in another order count as a change. A
        // null entry in the old list does too.
        bool igual = completa && lista.size() == m_cliente.m_hosts.size();
        for (int i = 0; igual && i < lista.size(); ++i)
            igual = m_cliente.m_hosts.at(i) && *m_cliente.m_hosts.at(i) == *lista.at(i);
        if (completa && !igual) {
            m_cliente.m_hosts = lista;
            cambiado = true;
        }
    }
    return cambiado;
}

// The two kinds of failure are told apart for Pieza. With `rechazada` true the service answered,
// the error is already in `errores` and no other host is tried; with it false just `fallo` is
// filled and the next host gets its turn.
bool CanalServicio::AbrirSesion(const Host &host, QString &fallo, ListaErrores &errores, bool &rechazada)
{
    rechazada = false;
    const Intento intento = Solicitar(host, QStringLiteral("CON"), QJsonObject(), true);
    if (!intento.respondio) {
        fallo = intento.fallo;
        return false;
    }
    if (!intento.respuesta.value(QLatin1String("ok")).toBool()) {
        rechazada = true;
        int numero = intento.respuesta.value(QLatin1String("errnum")).toInt();
        if (numero == 0 || numero == ErrorComunicacion::SinConexion)
            numero = ErrorGenerico;
        QString descripcion = intento.respuesta.value(QLatin1String("errdesc")).toString();
        if (descripcion.isEmpty())
            descripcion = QStringLiteral("El servicio rechazó el inicio de sesión.");
        errores.Agregar(numero, descripcion);
        return false;
    }
    // Solicitar has stored the token by now if the answer held one. A success without a token
    // would leave the transfer with nothing to identify itself by, so it counts as a refusal.
    if (Sesion().isEmpty()) {
        rechazada = true;
        errores.Agregar(ErrorGenerico, QStringLiteral("El servicio no abrió una sesión."));
        return false;
    }
    return true;
}

// Delivers one transfer and hands back status and body without judging them; Pieza interprets both
// in the same way for the local and the remote service.
CanalServicio::IntentoPieza CanalServicio::EnviarPieza(
    const Host &host, MetodoPieza metodo, const QString &id, const QByteArray &datos, const QString &sesion)
{
    IntentoPieza intento;
    if (EsLocal(host)) {
        const std::shared_ptr<ServicioEmbebido> local = ServicioLocal(host, intento.fallo);
        if (!local)
            return intento;
        try {
            ServicioEmbebido::Resultado r;
            switch (metodo) {
            case MetodoPieza::Poner:
                r = local->PonerPieza(sesion, id, datos);
                break;
            case MetodoPieza::Obtener:
                r = local->ObtenerPieza(sesion, id);
                break;
            case MetodoPieza::Existe:
                r = local->ExistePieza(sesion, id);
                break;
            case MetodoPieza::Lote:
                r = local->PonerLote(sesion, datos);
                break;
            case MetodoPieza::Leer:
                r = local->ObtenerPiezas(sesion, datos);
                break;
            }
            // Set after the call has returned, so an exception leaves the attempt unanswered.
            intento.respondio = true;
            intento.estado = r.estado;
            intento.cuerpo = r.cuerpo;
        } catch (...) {
            intento.fallo = QStringLiteral("El servicio local no pudo atender la transferencia.");
        }
        return intento;
    }
    QUrl url;
    // The batch methods name their pieces inside the data and ignore `id`. Storing piece "abc"
    // becomes PUT on "/piezas/abc", asking for it GET, checking it HEAD; a batch is PUT on "/lote"
    // and a joint read POST on "/lote/leer".
    const QString ruta = metodo == MetodoPieza::Lote ? QStringLiteral("/lote")
        : metodo == MetodoPieza::Leer                ? QStringLiteral("/lote/leer")
                                                     : QStringLiteral("/piezas/") + id;
    if (!TransporteHTTP::ConstruirUrl(host.IP(), host.Puerto(), host.AppSM() + ruta, url, intento.fallo))
        return intento;
    const TransporteHTTP transporte(m_gestor.get(), CertificadoCA(), m_cliente.m_tiempoEspera);
    TransporteHTTP::Cabeceras cabeceras {{"X-Salvix-Sesion", sesion.toUtf8()}};
    QByteArray verbo = "GET";
    if (metodo == MetodoPieza::Poner || metodo == MetodoPieza::Lote) {
        verbo = "PUT";
        cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/octet-stream")));
    } else if (metodo == MetodoPieza::Existe) {
        verbo = "HEAD";
    } else if (metodo == MetodoPieza::Leer) {
        verbo = "POST";
        cabeceras.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    }
    // A read of many pieces changes nothing: it may go twice as the others.
    const TransporteHTTP::Resultado r = transporte.Enviar(verbo, url, datos, cabeceras, MaximoPieza, true);
    if (!r.respondio) {
        intento.fallo = r.error;
        return intento;
    }
    intento.respondio = true;
    intento.estado = r.estado;
    intento.cuerpo = r.cuerpo;
    return intento;
}

// True means that the question was settled, not that the piece exists: for Existe, a 404 gives
// true with `encontrada` false. For Obtener the same status is an error.
bool CanalServicio::Pieza(MetodoPieza metodo, const QString &id, const QByteArray &datosSalida,
    QByteArray *datosEntrada, bool &encontrada, ListaErrores &errores)
{
    encontrada = false;
    if (metodo != MetodoPieza::Lote && metodo != MetodoPieza::Leer && !IdentificadorValido(id)) {
        errores.Agregar(ErrorParametro, QStringLiteral("El identificador de pieza \"%1\" no es válido.").arg(id));
        return false;
    }
    const QList<HostPtr> destinos = Destinos();
    QStringList fallos;
    for (const HostPtr &destino : destinos) {
        const Host host = *destino;
        QString fallo;
        IntentoPieza intento;
        // The second round is there for a token that expired: a 401 drops it, and the next round
        // logs on again before sending. A 401 on both rounds ends the loop and is reported below
        // as a refusal.
        for (int vuelta = 0; vuelta < 2; ++vuelta) {
            if (Sesion().isEmpty()) {
                bool rechazada = false;
                if (!AbrirSesion(host, fallo, errores, rechazada)) {
                    if (rechazada)
                        return false;
                    break;
                }
            }
            intento = EnviarPieza(host, metodo, id, datosSalida, Sesion());
            if (!intento.respondio) {
                fallo = intento.fallo;
                break;
            }
            if (intento.estado != 401)
                break;
            OlvidarSesion(); // expired: once more with a fresh session
        }
        if (!intento.respondio) {
            fallos.append(Nombre(host) + QStringLiteral(": ") + fallo);
            continue;
        }
        if (intento.estado >= 200 && intento.estado < 300) {
            encontrada = true;
            // A null `datosEntrada` means that the caller does not want the body. For Poner and
            // Existe the buffer is left untouched.
            if (datosEntrada
                && (metodo == MetodoPieza::Obtener || metodo == MetodoPieza::Lote || metodo == MetodoPieza::Leer))
                *datosEntrada = intento.cuerpo;
            return true;
        }
        // For the other methods a 404 does not speak of one missing piece, so it goes on to the
        // general refusal below.
        if (intento.estado == 404 && (metodo == MetodoPieza::Obtener || metodo == MetodoPieza::Existe)) {
            if (metodo == MetodoPieza::Existe)
                return true;
            errores.Agregar(ErrorNoEncontrado, QStringLiteral("El servicio no tiene la pieza %1.").arg(id));
            return false;
        }
        // A body that is not JSON gives an empty object, hence number 0 and no description, and
        // the defaults below apply: status 500 with a plain body becomes error 1 with a text
        // naming the 500. An HTTP answer to HEAD has no body, so a refused Existe ends up there.
        const QJsonDocument documento = QJsonDocument::fromJson(intento.cuerpo);
        int numero = documento.object().value(QLatin1String("errnum")).toInt();
        QString descripcion = documento.object().value(QLatin1String("errdesc")).toString();
        if (numero == 0 || numero == ErrorComunicacion::SinConexion)
            numero = intento.estado == 401 ? ClientePeticiones::SesionCaducada : ErrorGenerico;
        if (descripcion.isEmpty())
            descripcion = metodo == MetodoPieza::Lote || metodo == MetodoPieza::Leer
                ? QStringLiteral("El servicio rechazó el lote de piezas (estado %1).").arg(intento.estado)
                : QStringLiteral("El servicio rechazó la transferencia de la pieza %1 (estado %2).")
                      .arg(id)
                      .arg(intento.estado);
        errores.Agregar(numero, descripcion);
        return false;
    }
    if (destinos.isEmpty())
        fallos.append(QStringLiteral("no hay ningún servidor configurado"));
    // The reasons are joined in the order the hosts were tried, separated by " | ", so one error
    // shows why each of them failed.
    errores.Agregar(ErrorComunicacion::SinConexion,
        QStringLiteral("No se pudo conectar con el servicio. ") + fallos.join(QStringLiteral(" | ")));
    return false;
}

} // namespace nuvex

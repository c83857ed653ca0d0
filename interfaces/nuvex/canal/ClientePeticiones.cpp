/*
 * Gives callers the service's commands and piece transfers, and leaves the exchange itself to the
 * CanalServicio it owns. Ejecutar works on the request composed in the members, and waits through
 * plataforma::Espera. Solicitar and the piece methods call the channel directly with lists of
 * their own, leaving those members alone, and Informar reduces their error list to one error.
 * Answers that list pieces are checked against the ids asked for before the caller gets them.
 * Changing the user or password drops the session held by the channel.
 */
#include "nuvex/canal/ClientePeticiones.h"

#include "nuvex/canal/CanalServicio.h"

#include "plataforma/Espera.h"
#include "plataforma/PerfilPrivado.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace nuvex {

namespace {

// Looks in the master.ini of the folder named by RutaMaster first, then in the one beside the
// programs. The first non-empty value wins, so the fallback works key by key: a shared file
// without this key still lets the local one supply it.
QString ClaveDelMasterEnUso(const QString &carpetaProgramas, const QString &clave)
{
    const QDir programas(carpetaProgramas);
    const QString rutaMaster = plataforma::PerfilPrivado::Leer(
        programas.filePath(QStringLiteral("slave.ini")), QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"));
    QStringList candidatos;
    if (!rutaMaster.isEmpty())
        candidatos.append(QDir(programas.absoluteFilePath(rutaMaster)).filePath(QStringLiteral("master.ini")));
    candidatos.append(programas.filePath(QStringLiteral("master.ini")));
    for (const QString &archivo : candidatos) {
        const QString valor
            = plataforma::PerfilPrivado::Leer(archivo, QStringLiteral("Controlador"), clave, QString(), 4096);
        // A relative value is resolved against the program folder, not against the folder of the
        // master.ini that held it: "../datos" with programs in /opt/app gives /opt/datos. An empty
        // value is skipped, since resolving it would yield the program folder itself.
        if (!valor.isEmpty())
            return QDir::cleanPath(programas.absoluteFilePath(valor));
    }
    return QString();
}

// The largest piece a service stores.
constexpr qint64 kPiezaMaxima = 5 * 1024 * 1024;

// Appends to `piezas` the entries of an answer to a read of `pedidas` from
// `desde` on: at least one, each for the id asked for at its place, and
// nothing after the last.
bool LeerEntradas(
    const QByteArray &respuesta, const QStringList &pedidas, qsizetype desde, QList<std::optional<QByteArray>> &piezas)
{
    // Each turn reads one header line and the bytes it announces. For the ids "a" and "b", the
    // answer "a 3\nxyzb -\n" appends "xyz" and then an empty entry. On false, entries already
    // appended stay in `piezas`, so the caller has to clear it.
    qint64 posicion = 0;
    qsizetype siguiente = desde;
    while (posicion < respuesta.size()) {
        if (siguiente >= pedidas.size())
            return false;
        const QByteArray id = pedidas[siguiente].toLatin1();
        const qint64 fin = respuesta.indexOf('\n', posicion);
        // The 2 stands for the space and at least one character of length, so `longitud` cannot be
        // empty below.
        if (fin < 0 || fin - posicion < id.size() + 2 || respuesta.mid(posicion, id.size() + 1) != id + ' ')
            return false;
        const QByteArray longitud = respuesta.mid(posicion + id.size() + 1, fin - posicion - id.size() - 1);
        posicion = fin + 1;
        ++siguiente;
        if (longitud == "-") {
            piezas.append(std::nullopt);
            continue;
        }
        // Seven digits are enough for the limit of 5242880 and keep the sum below far from
        // overflow. Refusing a leading zero rules out "0" as well as "007".
        if (longitud.size() > 7 || longitud.startsWith('0'))
            return false;
        qint64 bytes = 0;
        for (const char c : longitud) {
            if (c < '0' || c > '9')
                return false;
            bytes = bytes * 10 + (c - '0');
        }
        // `posicion` is already past the header line, so the last test refuses a piece cut short
        // by the end of the answer.
        if (bytes <= 0 || bytes > kPiezaMaxima || bytes > respuesta.size() - posicion)
            return false;
        piezas.append(respuesta.mid(posicion, bytes));
        posicion += bytes;
    }
    // An empty answer is refused: ObtenerPiezas relies on at least one new entry per round to
    // finish its loop.
    return siguiente > desde;
}

} // namespace

// The channel keeps a reference to this client. It is declared as the last member, so it is
// destroyed first, while the members it can reach still exist.
ClientePeticiones::ClientePeticiones()
    : m_respuesta(std::make_shared<ListaParametros>())
    , m_errores(std::make_shared<ListaErrores>())
    , m_hostPrincipal(std::make_shared<Host>())
    , m_hostAlternativo(std::make_shared<Host>())
    , m_canal(std::make_unique<CanalServicio>(*this))
{
}

// Defined here because the header only forward-declares CanalServicio, and unique_ptr needs the
// complete type to delete it.
ClientePeticiones::~ClientePeticiones() = default;

void ClientePeticiones::AgregarParametro(const QString &nombre, const QString &valor)
{
    m_parametros.Agregar(nombre, valor);
}

bool ClientePeticiones::Ejecutar()
{
    // A request is sent once: its code and parameters never leak into the next.
    const QString comando = m_comando;
    const ListaParametros parametros = m_parametros;
    m_comando.clear();
    m_parametros.Limpiar();
    // A new list, so a caller still holding the previous `Respuesta` keeps its fields. The error
    // list is instead emptied in place, and a pointer to it taken earlier shows the new errors.
    m_respuesta = std::make_shared<ListaParametros>();
    m_errores->Limpiar();
    if (comando.isEmpty()) {
        m_errores->Agregar(30, QStringLiteral("No se indicó el código de la petición."));
        return false;
    }
    // The wait is the seam's: a program with windows keeps them painted, and
    // their input held back, until the service answered.
    bool aceptada = false;
    // The lambda refers to locals of this call, so Espera must have finished running it before
    // returning.
    plataforma::Espera::Actual()->Ejecutar(
        [&] { aceptada = m_canal->Ejecutar(comando, parametros, *m_respuesta, *m_errores); });
    return aceptada;
}

void ClientePeticiones::setUsuario(const QString &usuario)
{
    // A session token stands for the account that opened it. Setting the same name again keeps the
    // session and spares a new login.
    if (usuario != m_usuario)
        m_canal->OlvidarSesion();
    m_usuario = usuario;
}

QString ClientePeticiones::Clave() const
{
    return m_clave.Valor();
}

void ClientePeticiones::setClave(const QString &clave)
{
    if (clave != m_clave.Valor())
        m_canal->OlvidarSesion();
    m_clave.setValor(clave);
}

void ClientePeticiones::setHostPrincipal(const HostPtr &host)
{
    // Null becomes an empty Host, so callers can fill the result of the getter without testing it.
    m_hostPrincipal = host ? host : std::make_shared<Host>();
}

void ClientePeticiones::setHostAlternativo(const HostPtr &host)
{
    m_hostAlternativo = host ? host : std::make_shared<Host>();
}

void ClientePeticiones::setRepositorioLocal(const QString &carpeta)
{
    // A relative folder is resolved now, against the current directory of the process, so a later
    // change of directory does not move it. Empty stays empty, because it means that master.ini
    // decides.
    m_repositorioLocal = carpeta.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(carpeta).absoluteFilePath());
}

namespace {
// On success the caller's `error` is reset. On failure the last error is dereferenced, so the
// channel must have added one whenever it answers false. The list is passed by reference and read
// only after the channel call in the argument has filled it.
bool Informar(bool ok, const ListaErrores &errores, ErrorComunicacion &error)
{
    error = ok ? ErrorComunicacion() : *errores.UltimoError();
    return ok;
}
} // namespace

bool ClientePeticiones::PonerPieza(const QString &id, const QByteArray &datos, ErrorComunicacion &error)
{
    ListaErrores errores;
    bool encontrada = false;
    return Informar(
        m_canal->Pieza(CanalServicio::MetodoPieza::Poner, id, datos, nullptr, encontrada, errores), errores, error);
}

bool ClientePeticiones::ObtenerPieza(const QString &id, QByteArray &datos, ErrorComunicacion &error)
{
    ListaErrores errores;
    bool encontrada = false;
    return Informar(m_canal->Pieza(CanalServicio::MetodoPieza::Obtener, id, QByteArray(), &datos, encontrada, errores),
        errores, error);
}

bool ClientePeticiones::ExistePieza(const QString &id, bool &existe, ErrorComunicacion &error)
{
    ListaErrores errores;
    return Informar(
        m_canal->Pieza(CanalServicio::MetodoPieza::Existe, id, QByteArray(), nullptr, existe, errores), errores, error);
}

bool ClientePeticiones::FaltanPiezas(const QStringList &ids, QStringList &faltan, ErrorComunicacion &error)
{
    faltan.clear();
    ListaParametros parametros;
    parametros.Agregar(QStringLiteral("piezas"), ids.join(QLatin1Char('\n')));
    ListaParametros respuesta;
    if (!Solicitar(QStringLiteral("EPZ"), parametros, respuesta, error))
        return false;
    const QString texto = respuesta.Valor(QStringLiteral("faltan"));
    // Splitting an empty text would give one empty id, which the check below would refuse; an
    // empty field means that nothing is missing.
    if (!texto.isEmpty())
        faltan = texto.split(QLatin1Char('\n'));
    // An answer that names a piece not asked for is no answer to trust.
    const QSet<QString> pedidas(ids.cbegin(), ids.cend());
    for (const QString &id : std::as_const(faltan)) {
        if (!pedidas.contains(id)) {
            faltan.clear();
            error = ErrorComunicacion(ErrorComunicacion::SinConexion,
                QStringLiteral("El servicio dio una respuesta no válida a la consulta de piezas."));
            return false;
        }
    }
    return true;
}

bool ClientePeticiones::Solicitar(
    const QString &comando, const ListaParametros &parametros, ListaParametros &respuesta, ErrorComunicacion &error)
{
    ListaErrores errores;
    // Runs on the calling thread without Espera, which blocks until the channel returns.
    return Informar(m_canal->Ejecutar(comando, parametros, respuesta, errores), errores, error);
}

bool ClientePeticiones::PonerLote(const QByteArray &cuerpo, ErrorComunicacion &error)
{
    ListaErrores errores;
    bool encontrada = false;
    QByteArray respuesta;
    // The body of the answer is received but not handed on; only the outcome reaches the caller.
    return Informar(
        m_canal->Pieza(CanalServicio::MetodoPieza::Lote, QString(), cuerpo, &respuesta, encontrada, errores), errores,
        error);
}

bool ClientePeticiones::ObtenerPiezas(
    const QStringList &ids, QList<std::optional<QByteArray>> &piezas, ErrorComunicacion &error)
{
    piezas.clear();
    piezas.reserve(ids.size());
    // The size of `piezas` is also the index of the next id to ask for. With 5000 ids, the first
    // round asks for 4096; if 1000 entries come back, the second asks for the 4000 from index 1000
    // on. Without ids there is no exchange and the result is true.
    while (piezas.size() < ids.size()) {
        const qsizetype desde = piezas.size();
        const QStringList ronda = ids.mid(desde, MaximoLote);
        QByteArray cuerpo = ronda.join(QLatin1Char('\n')).toLatin1();
        cuerpo += '\n';
        ListaErrores errores;
        bool encontrada = false;
        QByteArray respuesta;
        if (!Informar(
                m_canal->Pieza(CanalServicio::MetodoPieza::Leer, QString(), cuerpo, &respuesta, encontrada, errores),
                errores, error)) {
            piezas.clear();
            return false;
        }
        // LeerEntradas compares against the whole of `ids`, so it would accept an entry beyond
        // this round, such as a 4097th of 5000. The size test refuses that.
        if (!LeerEntradas(respuesta, ids, desde, piezas) || piezas.size() > desde + ronda.size()) {
            piezas.clear();
            error = ErrorComunicacion(ErrorComunicacion::SinConexion,
                QStringLiteral("El servicio dio una respuesta no válida a la lectura de piezas."));
            return false;
        }
    }
    return true;
}

QString ClientePeticiones::RepositorioLocalDe(const QString &carpetaProgramas)
{
    return ClaveDelMasterEnUso(carpetaProgramas, QStringLiteral("RepositorioLocal"));
}

QString ClientePeticiones::CertificadoCADe(const QString &carpetaProgramas)
{
    return ClaveDelMasterEnUso(carpetaProgramas, QStringLiteral("CertificadoCA"));
}

} // namespace nuvex

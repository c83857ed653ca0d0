/*
 * Answers workstation requests and the account tool's calls over one repository. A JSON command is
 * looked up in a table, authenticated and run by its handler; a piece transfer goes through
 * Transferencia instead, and both meet in EnTransaccion, which supplies the transaction and the
 * Contexto. `cerrojo` guards the one database connection and `ajustes` the settings that can
 * change while requests run. Parsing and piece file work are kept before or after the locked part,
 * so that requests wait for each other as little as possible. Exceptions end in Atrapar, which
 * turns them into the kind of answer the caller expects.
 */
#include "server/Servicio.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
#include "server/Autenticacion.h"
#include "server/ClaveHash.h"
#include "server/ComandosCarpetas.h"
#include "server/ComandosCatalogos.h"
#include "server/ComandosCopias.h"
#include "server/ComandosCuenta.h"
#include "server/ComandosPiezas.h"
#include "server/ComandosRegistros.h"
#include "server/Contexto.h"
#include "server/ErrorPeticion.h"
#include "server/GrupoEscrituras.h"
#include "server/LotePiezas.h"
#include "server/PaquetePiezas.h"
#include "server/Parametros.h"
#include "server/Repositorio.h"
#include "server/Transaccion.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <functional>
#include <mutex>

namespace servicio {

namespace {
using Manejador = QJsonObject (*)(Contexto &, const Parametros &);
using Preparador = TrabajoPeticion (*)(const Parametros &);

// One row of the command table. A row fills either `manejador` or `preparar`; AtenderObjeto looks
// at `preparar` first and calls `manejador` only when that is null, so a row with neither would
// call a null pointer.
struct Orden
{
    const char *codigo;
    Manejador manejador;
    // Chooses the way through EnTransaccion: a write may share a transaction with others, a read
    // takes its own. A handler that changes rows needs true here, because a read is normally given
    // a transaction in Lectura mode.
    bool escribe;
    // Validation and password change are answered only to the password
    // itself, never to a session token (which might have been taken).
    bool exigeClave = false;
    // Instead of `manejador`: reads the parameters outside the lock and
    // answers the database work.
    Preparador preparar = nullptr;
};

// The values follow the order of the fields, so a row with a `preparar` must spell out both flags
// before it. `escribe` and `preparar` are independent: DAR prepares its parameters and is still a
// read, while SAR and CCL prepare and write.
const Orden kOrdenes[] = {
    {"CON", &ComandosCuenta::Con, false},
    {"IDC", &ComandosCuenta::Idc, false, true},
    {"MSS", &ComandosCuenta::Mss, true, true},
    {"ODS", &ComandosCuenta::Ods, false},
    {"OCSM", &ComandosCuenta::Ocsm, false},
    {"GCSM", &ComandosCuenta::Gcsm, true},
    {"FST", &ComandosCuenta::Fst, true},
    {"OSC", &ComandosCuenta::Osc, false},
    {"CLC", &ComandosCatalogos::Clc, false},
    {"CNL", &ComandosCatalogos::Cnl, false},
    {"GCAT", &ComandosCatalogos::Gcat, true},
    {"OCAT", &ComandosCatalogos::Ocat, false},
    {"KC", &ComandosCatalogos::Kc, true},
    {"GT", &ComandosCatalogos::Gt, true},
    {"LC", &ComandosCopias::Lc, false},
    {"OCB", &ComandosCopias::Ocb, false},
    {"IBK", &ComandosCopias::Ibk, true},
    {"SAR", nullptr, true, false, &ComandosCopias::PrepararSar},
    {"FBK", &ComandosCopias::Fbk, true},
    {"DAR", nullptr, false, false, &ComandosCopias::PrepararDar},
    {"EAR", &ComandosCopias::Ear, true},
    {"LVC", &ComandosCopias::Lvc, false},
    {"EPZ", &ComandosPiezas::Epz, true},
    {"SCB", &ComandosCarpetas::Scb, true},
    {"LCB", &ComandosCarpetas::Lcb, false},
    {"CCL", nullptr, true, false, &ComandosRegistros::PrepararCcl},
    {"CL", &ComandosRegistros::Cl, false},
};

// Compares exactly, so "con" does not find "CON". The pointer leads into the constant table and
// stays valid; null means that the command is unknown, which the caller must check.
const Orden *BuscarOrden(const QString &codigo)
{
    for (const Orden &orden : kOrdenes) {
        if (codigo == QLatin1String(orden.codigo))
            return &orden;
    }
    return nullptr;
}

QByteArray Json(const QJsonObject &objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

// The shape of a refusal. ResultadoRechazo reads "errnum" back out of this object to choose the
// HTTP status, so the key has to stay the same in both places.
QJsonObject Fallo(int numero, const QString &descripcion)
{
    return {
        {QStringLiteral("ok"), false}, {QStringLiteral("errnum"), numero}, {QStringLiteral("errdesc"), descripcion}};
}

// Maps the service's own numbers to HTTP for the transfers; JSON commands carry the number in
// their body instead. A number without a case, kErrorInterno among them, becomes 500, so a new
// kind of refusal needs its own case here to be told apart.
int EstadoHttp(int numero)
{
    switch (numero) {
    case kErrorAutenticacion:
    case kErrorSesion:
        return 401;
    case kErrorParametro:
    case kErrorComando:
        return 400;
    case kErrorNoEncontrado:
        return 404;
    case kErrorCuota:
        return 507;
    default:
        return 500;
    }
}

const QString kFalloInterno = QStringLiteral("Error interno del servicio de copias");

// What a member's work raised: a refused request with its number and text,
// or a failure of the repository (`interna`), whose text is for the log or
// the operator, never for a workstation.
struct Falla
{
    int numero;
    QString descripcion;
    bool interna;
};

// Runs `trabajo` and answers what it returns, or what `alFallar` makes of
// the failure it raised: the one place where the members' exceptions end.
template <typename F, typename G> auto Atrapar(F &&trabajo, G &&alFallar) -> decltype(trabajo())
{
    // Starts out as an internal failure, so a handler below has to clear `interna` expressly
    // before its text can reach a workstation. The handlers that leave it alone need only fill in
    // the description.
    Falla falla {kErrorInterno, {}, true};
    try {
        return trabajo();
    } catch (const ErrorPeticion &e) {
        // A refusal keeps its own number and text, since it was worded for whoever made the
        // request.
        falla = {e.Numero(), e.Descripcion(), false};
    } catch (const dao::ErrorDao &e) {
        // A full disk is the operator's to mend, and the workstation's to
        // tell its user as it is: not an internal error.
        if (e.Numero() == dao::ErrorDao::DiscoLleno)
            falla = {kErrorInterno, TextoDiscoLleno(), false};
        else
            falla.descripcion = e.Descripcion();
    } catch (const std::exception &e) {
        falla.descripcion = QString::fromLocal8Bit(e.what());
    } catch (...) {
        falla.descripcion = QStringLiteral("unknown failure");
    }
    // Called outside the try block: an exception raised by `alFallar` itself is not caught here
    // and goes on to the caller. Its result must convert to what `trabajo` returns.
    return alFallar(falla);
}

// The answer a workstation gets for a failure: a refusal as it was raised,
// a failure of the repository logged and told as an internal error.
QJsonObject Rechazo(const Falla &falla)
{
    // A full disk takes this way too, because Atrapar clears `interna` for it: the workstation
    // gets the number of an internal error, but with the text about the disk.
    if (!falla.interna)
        return Fallo(falla.numero, falla.descripcion);
    qWarning("servicio: %s", qUtf8Printable(falla.descripcion));
    return Fallo(kErrorInterno, kFalloInterno);
}

// The status comes from the finished answer and not from `falla`, because Rechazo replaces the
// number of an internal failure. Status and body therefore agree.
Servicio::Resultado ResultadoRechazo(const Falla &falla)
{
    const QJsonObject respuesta = Rechazo(falla);
    return {EstadoHttp(respuesta.value(QStringLiteral("errnum")).toInt()), Json(respuesta)};
}

// The account tool's answer: the reason in `error`, whatever it was.
auto AlOperador(QString *error)
{
    // Answers a function to hand to Atrapar. It keeps the pointer and not a copy of the text, so
    // `error` must outlive the call; a null pointer drops the reason. The false it returns becomes
    // the result of the bool methods that use it.
    return [error](const Falla &falla) {
        if (error)
            *error = falla.descripcion;
        return false;
    };
}
} // namespace

struct Servicio::Impl
{
    // Both endpoints start as the same local one, so a request served before PonerExtremos already
    // finds values in its Contexto. The repository receives just the folder here; the database is
    // opened by the first call of Bd().
    Impl(const QString &carpeta, const QString &app)
        : repositorio(carpeta)
        , appSM(app)
    {
        principal = {QStringLiteral("local"), 0, app};
        alternativo = principal;
    }

    using Identidad = Autenticacion::Identidad;
    // Who the credentials name; raises ErrorPeticion 10 or 11.
    Identidad Autenticar(const Credenciales &c);
    // Runs `trabajo` inside one transaction for an authenticated account (a
    // write: in a part of one that the writes waiting with it share, see
    // GrupoEscrituras). With `nuevaSesion`, a password log-on opens a session
    // in the same transaction and its token is returned there.
    template <typename F> void EnTransaccion(const Identidad &quien, bool escribe, QString *nuevaSesion, F &&trabajo);
    qint64 Vigencia()
    {
        // Copied out under the lock, as PonerCaducidadSesion may change the value from another
        // thread.
        std::lock_guard<std::mutex> guarda(ajustes);
        return caducidad;
    }

    Servicio::Resultado ResultadoFallo(int numero, const QString &texto) const
    {
        return {EstadoHttp(numero), Json(Fallo(numero, texto))};
    }
    // A piece request: `trabajo` inside the transaction; `antes` (after the
    // authentication) and `despues` (once committed, to complete the result)
    // run outside the lock, for the slow file work.
    template <typename F>
    Servicio::Resultado Pieza(const Credenciales &c, const QString &id, bool escribe, F &&trabajo,
        const std::function<void()> &antes = {}, const std::function<void(Servicio::Resultado &)> &despues = {});
    // The same for a transfer that names no single piece.
    template <typename F>
    Servicio::Resultado Transferencia(const Credenciales &c, bool escribe, F &&trabajo,
        const std::function<void()> &antes = {}, const std::function<void(Servicio::Resultado &)> &despues = {});

    // In UTC unless a clock was set: every request reads the moment and most
    // only count its seconds, which UTC gives without the time zone lookup
    // (a read of the zone file) that a local moment costs each time.
    QDateTime Ahora()
    {
        // The clock is called with `ajustes` held. A function given to PonerReloj must therefore
        // not call back into the setters or into Ahora, for std::mutex cannot be taken twice by
        // one thread.
        std::lock_guard<std::mutex> guarda(ajustes);
        return reloj ? reloj() : QDateTime::currentDateTimeUtc();
    }

    // The order of these members matters: `escrituras` and `autenticacion` are built with
    // references to `repositorio` and `cerrojo`, so those two have to be declared before them.
    // Destruction runs in reverse and keeps them alive long enough.
    Repositorio repositorio;
    QString appSM;
    std::mutex cerrojo; // the database connection, one request at a time
    // The database is given as a function and not as a reference: Bd() opens the file on first use
    // and may raise, which would otherwise happen while the service is being constructed.
    GrupoEscrituras escrituras {cerrojo, [this]() -> dao::Database & { return repositorio.Bd(); }};
    Autenticacion autenticacion {repositorio, cerrojo};
    // Kept apart from `cerrojo` so that reading the clock or the expiry does not wait for a
    // running transaction. EnTransaccion releases it before going for the database.
    std::mutex ajustes; // endpoints, clock, expiry
    Extremo principal;
    Extremo alternativo;
    qint64 caducidad = kCaducidadSesion;
    std::function<QDateTime()> reloj;
};

Servicio::Impl::Identidad Servicio::Impl::Autenticar(const Credenciales &c)
{
    // Comes before EnTransaccion in both callers, with no lock held by them. A session can end
    // between the two, which is why EnTransaccion checks it once more.
    return autenticacion.Autenticar(c, Ahora().toSecsSinceEpoch(), Vigencia());
}

// Has two ways. A write that opens no session goes to `escrituras`, which supplies its part of a
// shared transaction; everything else locks `cerrojo` and has a transaction of its own. In both,
// an exception from `trabajo` leaves before the session hint is updated.
template <typename F>
void Servicio::Impl::EnTransaccion(const Identidad &quien, bool escribe, QString *nuevaSesion, F &&trabajo)
{
    // Read once, before any waiting: the session check, the new session and the handler all see
    // the same moment, however long the request then waits for its turn.
    const QDateTime ahora = Ahora();
    Extremo p, a;
    qint64 vigencia;
    {
        // The settings are copied together, so one request cannot see the first endpoint of one
        // PonerExtremos call and the second of another.
        std::lock_guard<std::mutex> guarda(ajustes);
        p = principal;
        a = alternativo;
        vigencia = caducidad;
    }
    // Needs both a password and a place for the token. Transfers pass null, so a password sent
    // with a piece does not open a session for each one.
    const bool abreSesion = quien.porClave && nuevaSesion;
    // Example: IBK with a session token goes through the group, while IBK with a password opens a
    // session and takes the way below. `nuevaSesion` is left untouched on the group's way, so the
    // caller's empty string means no new session.
    if (escribe && !abreSesion) {
        escrituras.Ejecutar([&](Transaccion &parte) {
            dao::Database &bd = repositorio.Bd();
            Contexto ctx {bd, repositorio, parte, quien.cuenta, quien.sesion, ahora, p, a, {}};
            // Looked at again inside the transaction, where the rows are current:
            // CrearOActualizarCuenta, for one, deletes an account's sessions and may have run
            // since Autenticar.
            if (!quien.porClave)
                autenticacion.ComprobarSesion(bd, quien, ahora.toSecsSinceEpoch(), vigencia);
            trabajo(ctx);
        });
        autenticacion.Renovada(quien, ahora.toSecsSinceEpoch());
        return;
    }
    // Held until the function returns, so `trabajo` must not lock `cerrojo` itself. Callers do
    // their slow work after this call for the same reason.
    std::lock_guard<std::mutex> guarda(cerrojo);
    dao::Database &bd = repositorio.Bd();
    // A read command can still need to write: opening a session inserts it, and `renovar` marks an
    // identity whose last use is to be stored. LC with a password thus runs in Escritura mode, and
    // LC with a token that needs no renewal in Lectura mode.
    Transaccion transaccion(
        bd, abreSesion || quien.renovar ? Transaccion::Modo::Escritura : Transaccion::Modo::Lectura);
    Contexto ctx {bd, repositorio, transaccion, quien.cuenta, quien.sesion, ahora, p, a, {}};
    QString token;
    // The session goes straight into `ctx`, which was built before it existed, so that the handler
    // that follows works with the new session and not with the empty one of a password log-on.
    if (abreSesion)
        token = Autenticacion::AbrirSesion(bd, quien.cuenta, ahora.toSecsSinceEpoch(), vigencia, &ctx.sesion);
    else if (!quien.porClave)
        autenticacion.ComprobarSesion(bd, quien, ahora.toSecsSinceEpoch(), vigencia);
    // If this raises, Confirmar is not reached and no token is handed out: a caller cannot receive
    // a session whose transaction was not confirmed.
    trabajo(ctx);
    transaccion.Confirmar();
    // The hint takes a renewed last use once it is stored, not before.
    autenticacion.Renovada(quien, ahora.toSecsSinceEpoch());
    // Also reached when no session was opened; the token is then empty, and AtenderObjeto leaves
    // "sesion" out of its answer.
    if (nuevaSesion)
        *nuevaSesion = token;
}

template <typename F>
Servicio::Resultado Servicio::Impl::Pieza(const Credenciales &c, const QString &id, bool escribe, F &&trabajo,
    const std::function<void()> &antes, const std::function<void(Servicio::Resultado &)> &despues)
{
    // The form of the identifier is checked ahead of the credentials, so a malformed one is
    // answered with 400 whoever asks, without touching the database or the disk.
    if (!AlmacenPiezas::IdValido(id))
        return ResultadoFallo(kErrorParametro, QStringLiteral("Identificador de pieza no válido"));
    return Transferencia(c, escribe, std::forward<F>(trabajo), antes, despues);
}

// Runs the stages in a fixed order: authentication, `antes`, the transaction, `despues`. A failure
// in one skips the rest and comes out as a Resultado, so callers that clean up afterwards can do
// so with plain code after the call.
template <typename F>
Servicio::Resultado Servicio::Impl::Transferencia(const Credenciales &c, bool escribe, F &&trabajo,
    const std::function<void()> &antes, const std::function<void(Servicio::Resultado &)> &despues)
{
    return Atrapar(
        [&] {
            const Identidad quien = Autenticar(c);
            // After the authentication, so that a request with wrong credentials costs no file on
            // disk.
            if (antes)
                antes();
            Servicio::Resultado resultado {500, {}};
            // `trabajo` can refuse in two ways. A Resultado such as 404 is an ordinary return and
            // the transaction is still confirmed; an exception abandons it. Work that has already
            // changed rows and must not keep them has to raise.
            EnTransaccion(quien, escribe, nullptr, [&](Contexto &ctx) { resultado = trabajo(ctx); });
            // Called for a returned refusal as well as for a success, so `despues` has to tell
            // them apart before it fills in the body.
            if (despues)
                despues(resultado);
            return resultado;
        },
        ResultadoRechazo);
}

Servicio::Servicio(const QString &carpetaRepositorio, const QString &appSM)
    : d(std::make_unique<Impl>(carpetaRepositorio, appSM))
{
}

// Defined here and not in the header because the unique_ptr needs the complete Impl to destroy it.
Servicio::~Servicio() = default;

QString Servicio::AppSM() const
{
    return d->appSM;
}

// Takes effect with the next request that copies the settings; one already past that point
// finishes with the old pair.
void Servicio::PonerExtremos(const Extremo &principal, const Extremo &alternativo)
{
    std::lock_guard<std::mutex> guarda(d->ajustes);
    d->principal = principal;
    d->alternativo = alternativo;
}

void Servicio::PonerCaducidadSesion(qint64 segundos)
{
    std::lock_guard<std::mutex> guarda(d->ajustes);
    d->caducidad = segundos;
}

// Takes no lock, unlike the setters around it: the writer is kept by the repository, outside what
// `ajustes` guards. It has to be set before requests run.
void Servicio::PonerEscritura(std::function<bool(QFile &archivo, const char *datos, qint64 largo)> escritura)
{
    d->repositorio.PonerEscritura(std::move(escritura));
}

// An empty function is allowed and brings back the system's UTC clock, since Ahora tests it before
// calling.
void Servicio::PonerReloj(std::function<QDateTime()> reloj)
{
    std::lock_guard<std::mutex> guarda(d->ajustes);
    d->reloj = std::move(reloj);
}

QByteArray Servicio::AtenderPeticion(const QByteArray &cuerpo)
{
    return AtenderPeticion(cuerpo, QString());
}

QByteArray Servicio::AtenderPeticion(const QByteArray &cuerpo, const QString &origen)
{
    // Measured before parsing, so an oversized body costs no parse. A body of exactly
    // kMaximoPeticion bytes is still accepted.
    if (cuerpo.size() > kMaximoPeticion)
        return Json(Fallo(kErrorParametro, QStringLiteral("La petición es demasiado grande")));
    QJsonParseError error {};
    const QJsonDocument documento = QJsonDocument::fromJson(cuerpo, &error);
    // Valid JSON is not enough: an array such as [1] parses without error and is refused here,
    // because AtenderObjeto reads named members.
    if (error.error != QJsonParseError::NoError || !documento.isObject())
        return Json(Fallo(kErrorParametro, QStringLiteral("La petición no es un objeto JSON válido")));
    return Json(AtenderObjeto(documento.object(), origen));
}

// Handles one command from its JSON object to its answer. The shape of the request is checked
// first, then the credentials, then the parameters' meaning by the command itself. Whatever is
// raised on the way becomes an answer with "ok" false, so callers need no exception handling.
QJsonObject Servicio::AtenderObjeto(const QJsonObject &peticion, const QString &origen)
{
    // Declared outside the work so that the failure function can still see it. It stays empty when
    // the request fails before naming a command.
    QString comando;
    return Atrapar(
        [&] {
            const QJsonValue valorComando = peticion.value(QStringLiteral("comando"));
            if (!valorComando.isString() || valorComando.toString().isEmpty())
                throw ErrorPeticion(kErrorParametro, QStringLiteral("Falta el comando"));
            comando = valorComando.toString();
            const Orden *orden = BuscarOrden(comando);
            if (!orden)
                throw ErrorPeticion(kErrorComando, QStringLiteral("Comando desconocido"));

            // A missing or null "parametros" means an empty list, not an error. Values must be
            // texts even when they stand for numbers: {"n": "5"} passes and {"n": 5} is refused,
            // so handlers have one type to convert from.
            QHash<QString, QString> valores;
            const QJsonValue parametros = peticion.value(QStringLiteral("parametros"));
            if (!parametros.isUndefined() && !parametros.isNull()) {
                if (!parametros.isObject())
                    throw ErrorPeticion(kErrorParametro, QStringLiteral("\"parametros\" debe ser un objeto"));
                const QJsonObject objeto = parametros.toObject();
                for (auto it = objeto.begin(); it != objeto.end(); ++it) {
                    if (!it.value().isString())
                        throw ErrorPeticion(
                            kErrorParametro, QStringLiteral("El parámetro \"%1\" debe ser un texto").arg(it.key()));
                    valores.insert(it.key(), it.value().toString());
                }
            }
            Credenciales credenciales;
            credenciales.origen = origen;
            // The three credentials are read by the same rules: absent or null leaves the field
            // empty, another type than text is refused. Which combination is sufficient is left to
            // Autenticar.
            for (auto [nombre, destino] : {std::pair {"sesion", &credenciales.sesion},
                     std::pair {"usuario", &credenciales.usuario}, std::pair {"clave", &credenciales.clave}}) {
                const QJsonValue valor = peticion.value(QLatin1String(nombre));
                if (valor.isUndefined() || valor.isNull())
                    continue;
                if (!valor.isString())
                    throw ErrorPeticion(kErrorParametro, QStringLiteral("\"%1\" debe ser un texto").arg(nombre));
                *destino = valor.toString();
            }

            // Emptied before Autenticar sees it. An IDC sent with both a valid token and a
            // password is thus judged by the password, and one with a token alone has nothing left
            // to log on with.
            if (orden->exigeClave)
                credenciales.sesion.clear();
            const Impl::Identidad quien = d->Autenticar(credenciales);
            const Parametros lista(std::move(valores));
            // `preparar` runs right here, after the authentication but before any lock. The
            // wrapped handler refers to `orden` and `lista` in this function, so `trabajo` must
            // not outlive it.
            const TrabajoPeticion trabajo = orden->preparar
                ? orden->preparar(lista)
                : TrabajoPeticion([&](Contexto &ctx) { return orden->manejador(ctx, lista); });
            QJsonObject campos;
            QString sesion;
            std::function<void(QJsonObject &)> despues;
            // `despues` is moved out because `ctx` belongs to EnTransaccion and is gone when that
            // returns. Like `campos`, it is used only once the transaction has been confirmed.
            d->EnTransaccion(quien, orden->escribe, &sesion, [&](Contexto &ctx) {
                campos = trabajo(ctx);
                despues = std::move(ctx.despues);
            });
            // Outside the lock and after the commit: the place for slow work that completes the
            // fields. It cannot undo what the handler stored.
            if (despues)
                despues(campos);
            QJsonObject respuesta {{QStringLiteral("ok"), true}, {QStringLiteral("campos"), campos}};
            // Present only after a password log-on that opened a session; a request made with a
            // token gets no new one.
            if (!sesion.isEmpty())
                respuesta.insert(QStringLiteral("sesion"), sesion);
            return respuesta;
        },
        [&](const Falla &falla) {
            QJsonObject respuesta = Rechazo(falla);
            // The central-host validation tells a refusal (no other host is
            // tried) from a host that could not answer by "errcod".
            if (!falla.interna && comando == QLatin1String("IDC") && falla.numero == kErrorAutenticacion)
                respuesta.insert(QStringLiteral("campos"),
                    QJsonObject {{QStringLiteral("errcod"), QString::number(falla.numero)},
                        {QStringLiteral("errdesc"), falla.descripcion}});
            return respuesta;
        });
}

// The overloads that take a token wrap it in Credenciales with the other fields empty, so a
// session and a password share one implementation of each transfer.
Servicio::Resultado Servicio::PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos)
{
    return PonerPieza(Credenciales {sesion, {}, {}}, id, datos);
}

Servicio::Resultado Servicio::ObtenerPieza(const QString &sesion, const QString &id)
{
    return ObtenerPieza(Credenciales {sesion, {}, {}}, id);
}

Servicio::Resultado Servicio::ExistePieza(const QString &sesion, const QString &id)
{
    return ExistePieza(Credenciales {sesion, {}, {}}, id);
}

// Stores one piece: a prepared file is written outside the lock, then Poner gives it its place
// within the transaction. Answers 201 for a new piece and 200 for one already there, so sending
// the same piece twice is not an error.
Servicio::Resultado Servicio::PonerPieza(const Credenciales &credenciales, const QString &id, const QByteArray &datos)
{
    if (datos.size() > AlmacenPiezas::kTamanoMaximo)
        return {413, Json(Fallo(kErrorParametro, QStringLiteral("La pieza pasa de 5 MiB")))};
    // A compressed, enciphered piece is never empty: an empty body is a
    // transfer that went wrong.
    if (datos.isEmpty())
        return {400, Json(Fallo(kErrorParametro, QStringLiteral("La pieza está vacía")))};
    // The data reach the disk before the lock is taken, so the uploads of
    // several workers are written at once; only the rename and the row take
    // turns.
    QString preparado;
    // Filled inside the transaction, because the account is known only after the authentication,
    // and needed afterwards to name the piece's place.
    qint64 cuenta = 0;
    const Resultado resultado = d->Pieza(
        credenciales, id, true,
        [&](Contexto &ctx) -> Resultado {
            cuenta = ctx.cuenta;
            const bool nueva = AlmacenPiezas::Poner(ctx, id, datos, preparado);
            return {nueva ? 201 : 200, Json({{QStringLiteral("ok"), true}})};
        },
        [&] { preparado = AlmacenPiezas::Preparar(d->repositorio, datos); });
    // After the commit and outside the lock. A 200 means that the piece was there before, so this
    // request put no new name in place.
    if (resultado.estado == 201)
        AlmacenPiezas::SincronizarNombre(d->repositorio, cuenta, id);
    // When Poner has renamed the file, nothing remains at this path. It is still there when the
    // piece was already stored or the transaction failed, and would then stay behind. An empty
    // path means that Preparar did not finish, for instance because the log-on was refused.
    if (!preparado.isEmpty() && QFile::exists(preparado))
        QFile::remove(preparado);
    return resultado;
}

Servicio::Resultado Servicio::ObtenerPieza(const Credenciales &credenciales, const QString &id)
{
    // Only the look-up takes the lock; the file is read outside it, so the
    // downloads of several workers are read at once. A pack rewritten
    // meanwhile (a clean-up in another process) is gone by the time it is
    // opened: the piece is looked up once more at its new place.
    Resultado resultado {500, {}};
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        // Declared inside the loop, so the second round starts afresh and cannot use the place
        // found by the first. Each round also authenticates and opens a transaction again.
        qint64 cuenta = 0;
        AlmacenPiezas::Ubicacion ubicacion;
        bool otraVez = false;
        resultado = d->Pieza(
            credenciales, id, false,
            [&](Contexto &ctx) -> Resultado {
                cuenta = ctx.cuenta;
                ubicacion = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, id);
                // A negative size is how Localizar says that the piece is not known; 0 or more is
                // a place to read from.
                if (ubicacion.tamano < 0)
                    return d->ResultadoFallo(kErrorNoEncontrado, QStringLiteral("No existe la pieza"));
                return {200, {}};
            },
            {},
            [&](Resultado &r) {
                // The 404 made inside the transaction is already the answer and must not be
                // overwritten.
                if (ubicacion.tamano < 0)
                    return;
                // A piece removed since the look-up is a piece that is not there.
                std::optional<QByteArray> datos = AlmacenPiezas::LeerArchivo(d->repositorio, cuenta, id, ubicacion);
                // Just a packed piece is worth a second look, as its pack may have a new name. The
                // path of a piece with its own file follows from the account and the identifier,
                // so another look-up would lead to the same file. If the second round fails too,
                // the 404 below stands.
                otraVez = !datos && !ubicacion.paquete.isEmpty();
                r = datos ? Resultado {200, std::move(*datos)}
                          : d->ResultadoFallo(kErrorNoEncontrado, QStringLiteral("No existe la pieza"));
            });
        if (!otraVez)
            break;
    }
    return resultado;
}

Servicio::Resultado Servicio::ExistePieza(const Credenciales &credenciales, const QString &id)
{
    // Declared a write although it asks a question, because Renovar changes the piece's row. The
    // work therefore joins the shared writes when it can.
    return d->Pieza(credenciales, id, true, [&](Contexto &ctx) -> Resultado {
        if (!AlmacenPiezas::Existe(ctx.bd, ctx.cuenta, id))
            return d->ResultadoFallo(kErrorNoEncontrado, QStringLiteral("No existe la pieza"));
        // The engine asks before it names the piece in a version: keep it
        // safe from a clean-up in between.
        AlmacenPiezas::Renovar(ctx, id);
        return {200, {}};
    });
}

Servicio::Resultado Servicio::PonerLote(const QString &sesion, const QByteArray &cuerpo)
{
    return PonerLote(Credenciales {sesion, {}, {}}, cuerpo);
}

// Stores many small pieces as one pack. The body is parsed and the pack built before the log-on,
// so a malformed batch is refused without reaching the database.
Servicio::Resultado Servicio::PonerLote(const Credenciales &credenciales, const QByteArray &cuerpo)
{
    if (cuerpo.size() > kMaximoLote)
        return {413, Json(Fallo(kErrorParametro, QStringLiteral("El lote es demasiado grande")))};
    // Transferencia catches only what is raised inside it; this outer Atrapar covers the parsing
    // and the building of the pack, which happen before.
    return Atrapar(
        [&] {
            QList<LotePiezas::Entrada> entradas = LotePiezas::Leer(cuerpo);
            const QByteArray paquete = PaquetePiezas::DeLote(cuerpo, entradas);
            // As with one piece: the pack reaches the disk before the lock is taken.
            QString preparado;
            qint64 cuenta = 0;
            int nuevas = 0;
            const Resultado resultado = d->Transferencia(
                credenciales, true,
                [&](Contexto &ctx) -> Resultado {
                    cuenta = ctx.cuenta;
                    // The body of the answer is the number of new pieces as decimal text: a batch
                    // of five with two already stored gives "3".
                    nuevas = AlmacenPiezas::PonerLote(ctx, entradas, preparado);
                    return {200, QByteArray::number(nuevas)};
                },
                [&] { preparado = AlmacenPiezas::Preparar(d->repositorio, paquete); });
            // With no new piece the pack was not needed, so there is nothing to make lasting.
            if (resultado.estado == 200 && nuevas > 0)
                AlmacenPiezas::SincronizarPaquetes(d->repositorio, cuenta);
            // Removes the prepared pack when it was not put in place: the pieces were already
            // stored, or the transaction failed.
            if (!preparado.isEmpty() && QFile::exists(preparado))
                QFile::remove(preparado);
            return resultado;
        },
        ResultadoRechazo);
}

Servicio::Resultado Servicio::ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo)
{
    return ObtenerPiezas(Credenciales {sesion, {}, {}}, cuerpo);
}

// Answers the pieces in the order asked for, as one run of entries that may stop early. A caller
// that gets fewer entries than it asked for sends the remaining identifiers again.
Servicio::Resultado Servicio::ObtenerPiezas(const Credenciales &credenciales, const QByteArray &cuerpo)
{
    if (cuerpo.size() > kMaximoPeticion)
        return {413, Json(Fallo(kErrorParametro, QStringLiteral("La lista de piezas es demasiado grande")))};
    return Atrapar(
        [&] {
            const QStringList ids = LotePiezas::LeerIds(cuerpo);
            // One look-up of them all under the lock, as for one piece; the files
            // are read outside it. A pack rewritten meanwhile ends the answer before
            // its piece, for the caller to ask again (a fresh look-up); only when it
            // is the first piece is it looked up once more here, so that every
            // answer carries at least one entry.
            Resultado resultado {500, {}};
            for (int vuelta = 0; vuelta < 2; ++vuelta) {
                qint64 cuenta = 0;
                // Matched to `ids` by position, so Localizar has to give one place for each
                // identifier, unknown ones included.
                QList<AlmacenPiezas::Ubicacion> ubicaciones;
                bool otraVez = false;
                resultado = d->Transferencia(
                    credenciales, false,
                    [&](Contexto &ctx) -> Resultado {
                        cuenta = ctx.cuenta;
                        ubicaciones = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, ids);
                        return {200, {}};
                    },
                    {},
                    [&](Resultado &r) {
                        // Sized once for all of it: grown piece by piece, the answer
                        // was copied over and over.
                        qint64 total = 0;
                        // An upper estimate. A piece of 100 bytes counts kCabeceraMaxima + 101,
                        // and an absent one, whose size is negative, just the header and the 1.
                        for (const AlmacenPiezas::Ubicacion &ubicacion : std::as_const(ubicaciones))
                            total += LotePiezas::kCabeceraMaxima + 1 + std::max<qint64>(ubicacion.tamano, 0);
                        QByteArray respuesta;
                        // Capped, since a long list can add up to far more than one answer
                        // carries. The extra piece and header leave room for a first entry that
                        // passes the limit by itself. This only reserves memory; the limit is
                        // enforced in the loop.
                        respuesta.reserve(qsizetype(std::min<qint64>(
                            total, kMaximoLectura + LotePiezas::kCabeceraMaxima + 1 + AlmacenPiezas::kTamanoMaximo)));
                        // Outlives the single turn of the loop, so that LeerArchivoEn can keep a
                        // pack open for neighbouring pieces in it.
                        std::unique_ptr<QFile> paquete;
                        for (qsizetype i = 0; i < ids.size(); ++i) {
                            const AlmacenPiezas::Ubicacion &ubicacion = ubicaciones[i];
                            if (ubicacion.tamano < 0) {
                                respuesta += LotePiezas::Ausente(ids[i]);
                                continue;
                            }
                            const QByteArray cabecera = LotePiezas::Cabecera(ids[i], ubicacion.tamano);
                            // The first entry is exempt: a piece larger than the limit could
                            // otherwise never be delivered, and the caller would ask for it
                            // forever. If A and B fit and C does not, the answer holds A and B and
                            // the next request starts at C.
                            if (i > 0 && respuesta.size() + cabecera.size() + ubicacion.tamano > kMaximoLectura)
                                break;
                            // The header is written before the data are read, straight into the
                            // answer. On a failed read, cutting back to this length removes the
                            // header and whatever part of the piece had arrived.
                            const qsizetype antes = respuesta.size();
                            respuesta += cabecera;
                            if (AlmacenPiezas::LeerArchivoEn(
                                    d->repositorio, cuenta, ids[i], ubicacion, &paquete, respuesta))
                                continue;
                            respuesta.truncate(antes);
                            if (!ubicacion.paquete.isEmpty()) {
                                // A missing pack at the third piece ends the answer with the first
                                // two entries. At the first piece in round 0, `otraVez` starts a
                                // new look-up. At the first piece in round 1, both tests fail and
                                // the piece is reported absent, so the loop cannot go on without
                                // end.
                                otraVez = i == 0 && vuelta == 0;
                                if (i > 0 || otraVez)
                                    break;
                            }
                            // A piece removed since the look-up is a piece that is not there.
                            respuesta += LotePiezas::Ausente(ids[i]);
                        }
                        r.cuerpo = std::move(respuesta);
                    });
                if (!otraVez)
                    break;
            }
            return resultado;
        },
        ResultadoRechazo);
}

// Three answers: true, false for no such account, and nullopt when the database could not tell.
// Callers must not read nullopt as an absent account.
std::optional<bool> Servicio::ExisteCuenta(const QString &usuario, QString *error)
{
    return Atrapar(
        [&]() -> std::optional<bool> {
            std::lock_guard<std::mutex> guarda(d->cerrojo);
            auto rs
                = d->repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT id FROM cuentas WHERE usuario_clave = ?"),
                    {Autenticacion::ClaveUsuario(usuario)});
            return !rs->Fin();
        },
        [error](const Falla &falla) -> std::optional<bool> {
            // Called to fill in `error`; its false is dropped, because here it would mean that the
            // account does not exist.
            AlOperador(error)(falla);
            return std::nullopt;
        });
}

// Creates the account or, when the user exists, sets a new password and quota. The input is
// checked before the lock, and the look-up and the change share one transaction, so the row found
// is still the right one when it is written.
bool Servicio::CrearOActualizarCuenta(const QString &usuario, const QString &clave, qint64 cuotaBytes, QString *error)
{
    return Atrapar(
        [&] {
            // The length is measured after trimming, so "  " is refused as empty and " ana " is
            // stored as "ana". The password is taken as it comes, spaces included.
            const QString nombre = usuario.trimmed();
            if (nombre.isEmpty() || nombre.size() > Autenticacion::kLongitudMaximaUsuario
                || !Parametros::SinControl(nombre))
                throw ErrorPeticion(kErrorParametro,
                    QStringLiteral("El código de usuario debe tener entre 1 y %1 caracteres visibles")
                        .arg(Autenticacion::kLongitudMaximaUsuario));
            if (clave.size() < ComandosCuenta::kLongitudMinimaClave
                || clave.size() > ComandosCuenta::kLongitudMaximaClave)
                throw ErrorPeticion(kErrorParametro,
                    QStringLiteral("La clave debe tener entre %1 y %2 caracteres")
                        .arg(ComandosCuenta::kLongitudMinimaClave)
                        .arg(ComandosCuenta::kLongitudMaximaClave));
            if (cuotaBytes < 0)
                throw ErrorPeticion(kErrorParametro, QStringLiteral("La cuota no puede ser negativa"));
            // Worked out before the lock is taken, so that requests do not wait for it.
            const QString hash = ClaveHash::Calcular(clave);
            // The contract dates are stored as local text, while Ahora usually gives UTC; without
            // the conversion, an account made around midnight could get the wrong day.
            const QDateTime ahora = d->Ahora().toLocalTime();
            std::lock_guard<std::mutex> guarda(d->cerrojo);
            dao::Database &bd = d->repositorio.Bd();
            Transaccion transaccion(bd, Transaccion::Modo::Escritura);
            auto rs = bd.AbrirRecordset(QStringLiteral("SELECT id FROM cuentas WHERE usuario_clave = ?"),
                {Autenticacion::ClaveUsuario(nombre)});
            if (rs->Fin()) {
                const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
                // The salt and the three dates are set at creation only. Renewal and expiry both
                // fall one year later; from 29 February, addYears gives 28 February.
                bd.Ejecutar(
                    QStringLiteral("INSERT INTO cuentas (usuario, usuario_clave, hash_clave, cuota, sal_cifrado,"
                                   " fecha_contratacion, fecha_renovacion, fecha_caducidad)"
                                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {nombre, Autenticacion::ClaveUsuario(nombre), hash, cuotaBytes,
                        QString::fromLatin1(ClaveHash::Aleatorio(32).toHex()), ahora.toString(formato),
                        ahora.addYears(1).toString(formato), ahora.addYears(1).toString(formato)});
            } else {
                const qint64 id = rs->Campo(QStringLiteral("id")).toLongLong();
                // Leaves `sal_cifrado` and the dates as they were: a new password must not change
                // the salt that the account already uses.
                bd.Ejecutar(QStringLiteral("UPDATE cuentas SET hash_clave = ?, cuota = ? WHERE id = ?"),
                    {hash, cuotaBytes, id});
                // Ends the sessions opened with the former password. A request already
                // authenticated with one of them still meets ComprobarSesion inside its
                // transaction.
                bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE id_cuenta = ?"), {id});
            }
            transaccion.Confirmar();
            return true;
        },
        AlOperador(error));
}

bool Servicio::PonerContrato(const QString &texto, QString *error)
{
    return Atrapar(
        [&] {
            std::lock_guard<std::mutex> guarda(d->cerrojo);
            dao::Database &bd = d->repositorio.Bd();
            Transaccion transaccion(bd, Transaccion::Modo::Escritura);
            // The table holds the text in the row with id 1, which ObtenerContrato reads; a second
            // call replaces the text and adds no row.
            bd.Ejecutar(QStringLiteral("INSERT INTO contrato (id, texto) VALUES (1, ?)"
                                       " ON CONFLICT (id) DO UPDATE SET texto = excluded.texto"),
                {texto});
            transaccion.Confirmar();
            return true;
        },
        AlOperador(error));
}

// Tries what the service needs in order to work: permissions, a sound database, a database that
// accepts writes and a folder that accepts files. Bd() comes first because it creates whatever is
// missing. The first failure ends the test and goes to `error` in full.
bool Servicio::Comprobar(QString *error)
{
    return Atrapar(
        [&] {
            std::lock_guard<std::mutex> guarda(d->cerrojo);
            dao::Database &bd = d->repositorio.Bd();
            d->repositorio.RestringirTodo();
            Repositorio::ComprobarIntegridad(bd);
            {
                // WHERE 0 matches no row, so the sessions stay; the statement and its commit still
                // go through a transaction in Escritura mode. The inner block ends that
                // transaction before the file test.
                Transaccion transaccion(bd, Transaccion::Modo::Escritura);
                bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE 0"));
                transaccion.Confirmar();
            }
            // Opening the file is the test. QTemporaryFile replaces the XXXXXX with a free name
            // and deletes the file when `prueba` is destroyed.
            QTemporaryFile prueba(d->repositorio.CarpetaTemporal() + QStringLiteral("/comprobar-XXXXXX"));
            if (!prueba.open())
                throw ErrorPeticion(kErrorInterno,
                    QStringLiteral("no se puede escribir en la carpeta de piezas %1: %2")
                        .arg(d->repositorio.CarpetaTemporal(), prueba.errorString()));
            return true;
        },
        AlOperador(error));
}

// Needs no credentials. `version` is checked for its form and plays no part in choosing the text;
// an empty one is accepted.
Servicio::Resultado Servicio::ObtenerContrato(const QString &version)
{
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]{1,5}(\\.[0-9]{1,5}){0,3}$"));
    if (!version.isEmpty() && !kVersion.match(version).hasMatch())
        return {400, {}};
    // Has its own failure function because errors are answered here with a status and an empty
    // body, not with JSON; the reason goes to the log. A missing row is no failure and gives 404.
    return Atrapar(
        [&]() -> Resultado {
            std::lock_guard<std::mutex> guarda(d->cerrojo);
            auto rs = d->repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT texto FROM contrato WHERE id = 1"));
            if (rs->Fin())
                return {404, {}};
            return {200, rs->Campo(QStringLiteral("texto")).toString().toUtf8()};
        },
        [](const Falla &falla) -> Resultado {
            qWarning("servicio: %s", qUtf8Printable(falla.descripcion));
            return {500, {}};
        });
}

} // namespace servicio

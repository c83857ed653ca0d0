#include "server/Servicio.h"

#include "dao/Database.h"
#include "server/AlmacenPiezas.h"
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
#include "server/LimiteIntentos.h"
#include "server/LotePiezas.h"
#include "server/PaquetePiezas.h"
#include "server/Parametros.h"
#include "server/Repositorio.h"
#include "server/SesionesVistas.h"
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

struct Orden
{
    const char *codigo;
    Manejador manejador;
    bool escribe;
    // Validation and password change are answered only to the password
    // itself, never to a session token (which might have been taken).
    bool exigeClave = false;
    // Instead of `manejador`: reads the parameters outside the lock and
    // answers the database work.
    Preparador preparar = nullptr;
};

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

const Orden *BuscarOrden(const QString &codigo)
{
    for (const Orden &orden : kOrdenes) {
        if (codigo == QLatin1String(orden.codigo))
            return &orden;
    }
    return nullptr;
}

// A session is touched at most once a minute, so that a run of read-only
// requests does not write the database every time.
constexpr qint64 kIntervaloRenovacion = 60;
constexpr int kLongitudMaximaUsuario = 64;

QString ClaveUsuario(const QString &usuario)
{
    // The workstation may send the code with the blanks and letter case the
    // user typed; the account is the same.
    return usuario.trimmed().toCaseFolded();
}

bool TokenBienFormado(const QString &token)
{
    static const QRegularExpression kToken(QStringLiteral("^[0-9a-f]{64}$"));
    return kToken.match(token).hasMatch();
}

QByteArray Json(const QJsonObject &objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

QJsonObject Fallo(int numero, const QString &descripcion)
{
    return {
        {QStringLiteral("ok"), false}, {QStringLiteral("errnum"), numero}, {QStringLiteral("errdesc"), descripcion}};
}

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
} // namespace

struct Servicio::Impl
{
    Impl(const QString &carpeta, const QString &app)
        : repositorio(carpeta)
        , appSM(app)
    {
        principal = {QStringLiteral("local"), 0, app};
        alternativo = principal;
    }

    // Who the credentials name; raises ErrorPeticion 10 or 11.
    struct Identidad
    {
        qint64 cuenta = 0;
        QString sesion; // stored form of the token the request carried
        bool porClave = false;
        bool renovar = false; // the session's last use is to be refreshed
    };
    Identidad Autenticar(const Credenciales &c);
    // Runs `trabajo` inside one transaction for an authenticated account (a
    // write: in a part of one that the writes waiting with it share, see
    // GrupoEscrituras). With `nuevaSesion`, a password log-on opens a session
    // in the same transaction and its token is returned there.
    template <typename F> void EnTransaccion(const Identidad &quien, bool escribe, QString *nuevaSesion, F &&trabajo);
    // Raises ErrorPeticion unless the session of `quien` still stands (its
    // last use renewed when due).
    void ComprobarSesion(dao::Database &bd, const Identidad &quien, qint64 segundos, qint64 vigencia);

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
        std::lock_guard<std::mutex> guarda(ajustes);
        return reloj ? reloj() : QDateTime::currentDateTimeUtc();
    }

    Repositorio repositorio;
    QString appSM;
    std::mutex cerrojo; // the database connection, one request at a time
    GrupoEscrituras escrituras {cerrojo, [this]() -> dao::Database & { return repositorio.Bd(); }};
    SesionesVistas vistas;
    std::mutex ajustes; // endpoints, clock, expiry
    Extremo principal;
    Extremo alternativo;
    qint64 caducidad = kCaducidadSesion;
    std::function<QDateTime()> reloj;
    LimiteIntentos intentos;
};

Servicio::Impl::Identidad Servicio::Impl::Autenticar(const Credenciales &c)
{
    const qint64 ahora = Ahora().toSecsSinceEpoch();
    qint64 vigencia;
    {
        std::lock_guard<std::mutex> guarda(ajustes);
        vigencia = caducidad;
    }
    if (!c.sesion.isEmpty()) {
        Identidad quien;
        bool valida = false;
        if (TokenBienFormado(c.sesion)) {
            quien.sesion = ClaveHash::Sha256Hex(c.sesion.toLatin1());
            // A request with the password as well falls back to it when its
            // session turns out to have ended: that one is looked up here.
            SesionesVistas::Vista vista;
            bool hallada = false;
            if (c.usuario.isEmpty() && c.clave.isEmpty()) {
                const std::optional<SesionesVistas::Vista> recordada = vistas.Buscar(quien.sesion);
                hallada = recordada && ahora - recordada->uso <= vigencia;
                if (hallada)
                    vista = *recordada;
            }
            if (!hallada) {
                std::lock_guard<std::mutex> guarda(cerrojo);
                auto rs = repositorio.Bd().AbrirRecordset(
                    QStringLiteral("SELECT s.id_cuenta AS id_cuenta, s.ultimo_uso AS ultimo_uso FROM sesiones s"
                                   " JOIN cuentas c ON c.id = s.id_cuenta WHERE s.token = ?"),
                    {quien.sesion});
                hallada = !rs->Fin();
                if (hallada) {
                    vista = {rs->Campo(QStringLiteral("id_cuenta")).toLongLong(),
                        rs->Campo(QStringLiteral("ultimo_uso")).toLongLong()};
                    if (ahora - vista.uso <= vigencia)
                        vistas.Recordar(quien.sesion, vista.cuenta, vista.uso);
                }
            }
            if (hallada) {
                valida = ahora - vista.uso <= vigencia;
                quien.cuenta = vista.cuenta;
                quien.renovar = ahora - vista.uso >= kIntervaloRenovacion;
            }
        }
        if (valida)
            return quien;
        if (c.usuario.isEmpty() && c.clave.isEmpty())
            throw ErrorPeticion(
                kErrorSesion, QStringLiteral("La sesión ha caducado o no existe; vuelva a validarse con la clave"));
    }
    if (c.usuario.trimmed().isEmpty() || c.clave.isEmpty())
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("Falta el usuario o la clave"));
    const QString usuario = ClaveUsuario(c.usuario);
    const bool frenar = !c.origen.isEmpty();
    if (frenar) {
        const qint64 espera = intentos.Espera(usuario, c.origen, ahora);
        if (espera > 0)
            throw ErrorPeticion(kErrorAutenticacion,
                QStringLiteral("Demasiados intentos fallidos; vuelva a intentarlo dentro de %1 segundos").arg(espera));
    }
    QString hash;
    Identidad quien;
    {
        std::lock_guard<std::mutex> guarda(cerrojo);
        auto rs = repositorio.Bd().AbrirRecordset(
            QStringLiteral("SELECT id, hash_clave FROM cuentas WHERE usuario_clave = ?"), {usuario});
        if (!rs->Fin()) {
            quien.cuenta = rs->Campo(QStringLiteral("id")).toLongLong();
            hash = rs->Campo(QStringLiteral("hash_clave")).toString();
        }
    }
    // The slow check runs outside the lock, so logging on does not hold up
    // the requests of other workstations.
    bool valida = false;
    if (hash.isEmpty())
        ClaveHash::VerificacionFicticia(c.clave);
    else
        valida = ClaveHash::Verificar(c.clave, hash);
    if (!valida) {
        if (frenar)
            intentos.Fallo(usuario, c.origen, ahora);
        throw ErrorPeticion(kErrorAutenticacion, QStringLiteral("Usuario o clave incorrectos"));
    }
    if (frenar)
        intentos.Exito(usuario, c.origen, ahora);
    quien.porClave = true;
    return quien;
}

template <typename F>
void Servicio::Impl::EnTransaccion(const Identidad &quien, bool escribe, QString *nuevaSesion, F &&trabajo)
{
    const QDateTime ahora = Ahora();
    Extremo p, a;
    qint64 vigencia;
    {
        std::lock_guard<std::mutex> guarda(ajustes);
        p = principal;
        a = alternativo;
        vigencia = caducidad;
    }
    const bool abreSesion = quien.porClave && nuevaSesion;
    if (escribe && !abreSesion) {
        escrituras.Ejecutar([&](Transaccion &parte) {
            dao::Database &bd = repositorio.Bd();
            Contexto ctx {bd, repositorio, parte, quien.cuenta, quien.sesion, ahora, p, a, {}};
            if (!quien.porClave)
                ComprobarSesion(bd, quien, ahora.toSecsSinceEpoch(), vigencia);
            trabajo(ctx);
        });
        if (!quien.porClave && quien.renovar)
            vistas.Recordar(quien.sesion, quien.cuenta, ahora.toSecsSinceEpoch());
        return;
    }
    std::lock_guard<std::mutex> guarda(cerrojo);
    dao::Database &bd = repositorio.Bd();
    Transaccion transaccion(
        bd, abreSesion || quien.renovar ? Transaccion::Modo::Escritura : Transaccion::Modo::Lectura);
    Contexto ctx {bd, repositorio, transaccion, quien.cuenta, quien.sesion, ahora, p, a, {}};
    QString token;
    if (abreSesion) {
        token = QString::fromLatin1(ClaveHash::Aleatorio(32).toHex());
        ctx.sesion = ClaveHash::Sha256Hex(token.toLatin1());
        bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE ultimo_uso < ?"), {ahora.toSecsSinceEpoch() - vigencia});
        bd.Ejecutar(QStringLiteral("INSERT INTO sesiones (token, id_cuenta, ultimo_uso) VALUES (?, ?, ?)"),
            {ctx.sesion, quien.cuenta, ahora.toSecsSinceEpoch()});
    } else if (!quien.porClave) {
        ComprobarSesion(bd, quien, ahora.toSecsSinceEpoch(), vigencia);
    }
    trabajo(ctx);
    transaccion.Confirmar();
    // The hint takes a renewed last use once it is stored, not before.
    if (!abreSesion && !quien.porClave && quien.renovar)
        vistas.Recordar(quien.sesion, quien.cuenta, ahora.toSecsSinceEpoch());
    if (nuevaSesion)
        *nuevaSesion = token;
}

void Servicio::Impl::ComprobarSesion(dao::Database &bd, const Identidad &quien, qint64 segundos, qint64 vigencia)
{
    // The session may have ended (a password change, here or in another
    // process, or its account gone) or gone idle too long since it was
    // looked up, in the database or in the hint: checked whole again.
    const bool sigue = quien.renovar
        ? bd.Ejecutar(QStringLiteral("UPDATE sesiones SET ultimo_uso = ? WHERE token = ? AND id_cuenta = ?"
                                     " AND ultimo_uso >= ? AND EXISTS (SELECT 1 FROM cuentas c"
                                     " WHERE c.id = sesiones.id_cuenta)"),
              {segundos, quien.sesion, quien.cuenta, segundos - vigencia})
            > 0
        : !bd.AbrirRecordset(QStringLiteral("SELECT 1 AS si FROM sesiones s JOIN cuentas c ON c.id = s.id_cuenta"
                                            " WHERE s.token = ? AND s.id_cuenta = ? AND s.ultimo_uso >= ?"),
                 {quien.sesion, quien.cuenta, segundos - vigencia})
               ->Fin();
    if (!sigue) {
        vistas.Olvidar(quien.sesion);
        throw ErrorPeticion(kErrorSesion, QStringLiteral("La sesión ha terminado; vuelva a validarse con la clave"));
    }
}

template <typename F>
Servicio::Resultado Servicio::Impl::Pieza(const Credenciales &c, const QString &id, bool escribe, F &&trabajo,
    const std::function<void()> &antes, const std::function<void(Servicio::Resultado &)> &despues)
{
    if (!AlmacenPiezas::IdValido(id))
        return ResultadoFallo(kErrorParametro, QStringLiteral("Identificador de pieza no válido"));
    return Transferencia(c, escribe, std::forward<F>(trabajo), antes, despues);
}

template <typename F>
Servicio::Resultado Servicio::Impl::Transferencia(const Credenciales &c, bool escribe, F &&trabajo,
    const std::function<void()> &antes, const std::function<void(Servicio::Resultado &)> &despues)
{
    try {
        const Identidad quien = Autenticar(c);
        if (antes)
            antes();
        Servicio::Resultado resultado {500, {}};
        EnTransaccion(quien, escribe, nullptr, [&](Contexto &ctx) { resultado = trabajo(ctx); });
        if (despues)
            despues(resultado);
        return resultado;
    } catch (const ErrorPeticion &e) {
        return ResultadoFallo(e.Numero(), e.Descripcion());
    } catch (const dao::ErrorDao &e) {
        qWarning("servicio: %s", qUtf8Printable(e.Descripcion()));
    } catch (const std::exception &e) {
        qWarning("servicio: %s", e.what());
    } catch (...) {
        qWarning("servicio: unknown failure");
    }
    return ResultadoFallo(kErrorInterno, kFalloInterno);
}

Servicio::Servicio(const QString &carpetaRepositorio, const QString &appSM)
    : d(std::make_unique<Impl>(carpetaRepositorio, appSM))
{
}

Servicio::~Servicio() = default;

QString Servicio::AppSM() const
{
    return d->appSM;
}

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
    if (cuerpo.size() > kMaximoPeticion)
        return Json(Fallo(kErrorParametro, QStringLiteral("La petición es demasiado grande")));
    QJsonParseError error {};
    const QJsonDocument documento = QJsonDocument::fromJson(cuerpo, &error);
    if (error.error != QJsonParseError::NoError || !documento.isObject())
        return Json(Fallo(kErrorParametro, QStringLiteral("La petición no es un objeto JSON válido")));
    return Json(AtenderObjeto(documento.object(), origen));
}

QJsonObject Servicio::AtenderObjeto(const QJsonObject &peticion, const QString &origen)
{
    QString comando;
    try {
        const QJsonValue valorComando = peticion.value(QStringLiteral("comando"));
        if (!valorComando.isString() || valorComando.toString().isEmpty())
            throw ErrorPeticion(kErrorParametro, QStringLiteral("Falta el comando"));
        comando = valorComando.toString();
        const Orden *orden = BuscarOrden(comando);
        if (!orden)
            throw ErrorPeticion(kErrorComando, QStringLiteral("Comando desconocido"));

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
        for (auto [nombre, destino] : {std::pair {"sesion", &credenciales.sesion},
                 std::pair {"usuario", &credenciales.usuario}, std::pair {"clave", &credenciales.clave}}) {
            const QJsonValue valor = peticion.value(QLatin1String(nombre));
            if (valor.isUndefined() || valor.isNull())
                continue;
            if (!valor.isString())
                throw ErrorPeticion(kErrorParametro, QStringLiteral("\"%1\" debe ser un texto").arg(nombre));
            *destino = valor.toString();
        }

        if (orden->exigeClave)
            credenciales.sesion.clear();
        const Impl::Identidad quien = d->Autenticar(credenciales);
        const Parametros lista(std::move(valores));
        const TrabajoPeticion trabajo = orden->preparar
            ? orden->preparar(lista)
            : TrabajoPeticion([&](Contexto &ctx) { return orden->manejador(ctx, lista); });
        QJsonObject campos;
        QString sesion;
        std::function<void(QJsonObject &)> despues;
        d->EnTransaccion(quien, orden->escribe, &sesion, [&](Contexto &ctx) {
            campos = trabajo(ctx);
            despues = std::move(ctx.despues);
        });
        if (despues)
            despues(campos);
        QJsonObject respuesta {{QStringLiteral("ok"), true}, {QStringLiteral("campos"), campos}};
        if (!sesion.isEmpty())
            respuesta.insert(QStringLiteral("sesion"), sesion);
        return respuesta;
    } catch (const ErrorPeticion &e) {
        QJsonObject respuesta = Fallo(e.Numero(), e.Descripcion());
        // The central-host validation tells a refusal (no other host is
        // tried) from a host that could not answer by "errcod".
        if (comando == QLatin1String("IDC") && e.Numero() == kErrorAutenticacion)
            respuesta.insert(QStringLiteral("campos"),
                QJsonObject {{QStringLiteral("errcod"), QString::number(e.Numero())},
                    {QStringLiteral("errdesc"), e.Descripcion()}});
        return respuesta;
    } catch (const dao::ErrorDao &e) {
        qWarning("servicio: %s", qUtf8Printable(e.Descripcion()));
    } catch (const std::exception &e) {
        qWarning("servicio: %s", e.what());
    } catch (...) {
        qWarning("servicio: unknown failure");
    }
    return Fallo(kErrorInterno, kFalloInterno);
}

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
    qint64 cuenta = 0;
    const Resultado resultado = d->Pieza(
        credenciales, id, true,
        [&](Contexto &ctx) -> Resultado {
            cuenta = ctx.cuenta;
            const bool nueva = AlmacenPiezas::Poner(ctx, id, datos, preparado);
            return {nueva ? 201 : 200, Json({{QStringLiteral("ok"), true}})};
        },
        [&] { preparado = AlmacenPiezas::Preparar(d->repositorio, datos); });
    if (resultado.estado == 201)
        AlmacenPiezas::SincronizarNombre(d->repositorio, cuenta, id);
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
        qint64 cuenta = 0;
        AlmacenPiezas::Ubicacion ubicacion;
        bool otraVez = false;
        resultado = d->Pieza(
            credenciales, id, false,
            [&](Contexto &ctx) -> Resultado {
                cuenta = ctx.cuenta;
                ubicacion = AlmacenPiezas::Localizar(ctx.bd, ctx.cuenta, id);
                if (ubicacion.tamano < 0)
                    return d->ResultadoFallo(kErrorNoEncontrado, QStringLiteral("No existe la pieza"));
                return {200, {}};
            },
            {},
            [&](Resultado &r) {
                if (ubicacion.tamano < 0)
                    return;
                // A piece removed since the look-up is a piece that is not there.
                std::optional<QByteArray> datos = AlmacenPiezas::LeerArchivo(d->repositorio, cuenta, id, ubicacion);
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

Servicio::Resultado Servicio::PonerLote(const Credenciales &credenciales, const QByteArray &cuerpo)
{
    if (cuerpo.size() > kMaximoLote)
        return {413, Json(Fallo(kErrorParametro, QStringLiteral("El lote es demasiado grande")))};
    QList<LotePiezas::Entrada> entradas;
    try {
        entradas = LotePiezas::Leer(cuerpo);
    } catch (const ErrorPeticion &e) {
        return d->ResultadoFallo(e.Numero(), e.Descripcion());
    }
    const QByteArray paquete = PaquetePiezas::DeLote(cuerpo, entradas);
    // As with one piece: the pack reaches the disk before the lock is taken.
    QString preparado;
    qint64 cuenta = 0;
    int nuevas = 0;
    const Resultado resultado = d->Transferencia(
        credenciales, true,
        [&](Contexto &ctx) -> Resultado {
            cuenta = ctx.cuenta;
            nuevas = AlmacenPiezas::PonerLote(ctx, entradas, preparado);
            return {200, QByteArray::number(nuevas)};
        },
        [&] { preparado = AlmacenPiezas::Preparar(d->repositorio, paquete); });
    if (resultado.estado == 200 && nuevas > 0)
        AlmacenPiezas::SincronizarPaquetes(d->repositorio, cuenta);
    if (!preparado.isEmpty() && QFile::exists(preparado))
        QFile::remove(preparado);
    return resultado;
}

Servicio::Resultado Servicio::ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo)
{
    return ObtenerPiezas(Credenciales {sesion, {}, {}}, cuerpo);
}

Servicio::Resultado Servicio::ObtenerPiezas(const Credenciales &credenciales, const QByteArray &cuerpo)
{
    if (cuerpo.size() > kMaximoPeticion)
        return {413, Json(Fallo(kErrorParametro, QStringLiteral("La lista de piezas es demasiado grande")))};
    QStringList ids;
    try {
        ids = LotePiezas::LeerIds(cuerpo);
    } catch (const ErrorPeticion &e) {
        return d->ResultadoFallo(e.Numero(), e.Descripcion());
    }
    // One look-up of them all under the lock, as for one piece; the files
    // are read outside it. A pack rewritten meanwhile ends the answer before
    // its piece, for the caller to ask again (a fresh look-up); only when it
    // is the first piece is it looked up once more here, so that every
    // answer carries at least one entry.
    Resultado resultado {500, {}};
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        qint64 cuenta = 0;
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
                for (const AlmacenPiezas::Ubicacion &ubicacion : std::as_const(ubicaciones))
                    total += LotePiezas::kCabeceraMaxima + 1 + std::max<qint64>(ubicacion.tamano, 0);
                QByteArray respuesta;
                respuesta.reserve(qsizetype(std::min<qint64>(
                    total, kMaximoLectura + LotePiezas::kCabeceraMaxima + 1 + AlmacenPiezas::kTamanoMaximo)));
                std::unique_ptr<QFile> paquete;
                for (qsizetype i = 0; i < ids.size(); ++i) {
                    const AlmacenPiezas::Ubicacion &ubicacion = ubicaciones[i];
                    if (ubicacion.tamano < 0) {
                        respuesta += LotePiezas::Ausente(ids[i]);
                        continue;
                    }
                    const QByteArray cabecera = LotePiezas::Cabecera(ids[i], ubicacion.tamano);
                    if (i > 0 && respuesta.size() + cabecera.size() + ubicacion.tamano > kMaximoLectura)
                        break;
                    const qsizetype antes = respuesta.size();
                    respuesta += cabecera;
                    if (AlmacenPiezas::LeerArchivoEn(d->repositorio, cuenta, ids[i], ubicacion, &paquete, respuesta))
                        continue;
                    respuesta.truncate(antes);
                    if (!ubicacion.paquete.isEmpty()) {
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
}

std::optional<bool> Servicio::ExisteCuenta(const QString &usuario, QString *error)
{
    try {
        std::lock_guard<std::mutex> guarda(d->cerrojo);
        auto rs = d->repositorio.Bd().AbrirRecordset(
            QStringLiteral("SELECT id FROM cuentas WHERE usuario_clave = ?"), {ClaveUsuario(usuario.trimmed())});
        return !rs->Fin();
    } catch (const ErrorPeticion &e) {
        if (error)
            *error = e.Descripcion();
    } catch (const dao::ErrorDao &e) {
        if (error)
            *error = e.Descripcion();
    }
    return std::nullopt;
}

bool Servicio::CrearOActualizarCuenta(const QString &usuario, const QString &clave, qint64 cuotaBytes, QString *error)
{
    auto fallo = [error](const QString &texto) {
        if (error)
            *error = texto;
        return false;
    };
    const QString nombre = usuario.trimmed();
    if (nombre.isEmpty() || nombre.size() > kLongitudMaximaUsuario || !Parametros::SinControl(nombre))
        return fallo(QStringLiteral("El código de usuario debe tener entre 1 y %1 caracteres visibles")
                         .arg(kLongitudMaximaUsuario));
    if (clave.size() < ComandosCuenta::kLongitudMinimaClave || clave.size() > ComandosCuenta::kLongitudMaximaClave)
        return fallo(QStringLiteral("La clave debe tener entre %1 y %2 caracteres")
                         .arg(ComandosCuenta::kLongitudMinimaClave)
                         .arg(ComandosCuenta::kLongitudMaximaClave));
    if (cuotaBytes < 0)
        return fallo(QStringLiteral("La cuota no puede ser negativa"));
    try {
        const QString hash = ClaveHash::Calcular(clave);
        const QDateTime ahora = d->Ahora().toLocalTime();
        std::lock_guard<std::mutex> guarda(d->cerrojo);
        dao::Database &bd = d->repositorio.Bd();
        Transaccion transaccion(bd, Transaccion::Modo::Escritura);
        auto rs = bd.AbrirRecordset(
            QStringLiteral("SELECT id FROM cuentas WHERE usuario_clave = ?"), {ClaveUsuario(nombre)});
        if (rs->Fin()) {
            const QString formato = QStringLiteral("yyyy-MM-dd HH:mm:ss");
            bd.Ejecutar(QStringLiteral("INSERT INTO cuentas (usuario, usuario_clave, hash_clave, cuota, sal_cifrado,"
                                       " fecha_contratacion, fecha_renovacion, fecha_caducidad)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                {nombre, ClaveUsuario(nombre), hash, cuotaBytes, QString::fromLatin1(ClaveHash::Aleatorio(32).toHex()),
                    ahora.toString(formato), ahora.addYears(1).toString(formato), ahora.addYears(1).toString(formato)});
        } else {
            const qint64 id = rs->Campo(QStringLiteral("id")).toLongLong();
            bd.Ejecutar(
                QStringLiteral("UPDATE cuentas SET hash_clave = ?, cuota = ? WHERE id = ?"), {hash, cuotaBytes, id});
            bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE id_cuenta = ?"), {id});
        }
        transaccion.Confirmar();
        return true;
    } catch (const ErrorPeticion &e) {
        return fallo(e.Descripcion());
    } catch (const dao::ErrorDao &e) {
        return fallo(e.Descripcion());
    } catch (const std::exception &e) {
        return fallo(QString::fromLocal8Bit(e.what()));
    }
}

bool Servicio::PonerContrato(const QString &texto, QString *error)
{
    try {
        std::lock_guard<std::mutex> guarda(d->cerrojo);
        dao::Database &bd = d->repositorio.Bd();
        Transaccion transaccion(bd, Transaccion::Modo::Escritura);
        bd.Ejecutar(QStringLiteral("INSERT INTO contrato (id, texto) VALUES (1, ?)"
                                   " ON CONFLICT (id) DO UPDATE SET texto = excluded.texto"),
            {texto});
        transaccion.Confirmar();
        return true;
    } catch (const ErrorPeticion &e) {
        if (error)
            *error = e.Descripcion();
    } catch (const dao::ErrorDao &e) {
        if (error)
            *error = e.Descripcion();
    }
    return false;
}

bool Servicio::Comprobar(QString *error)
{
    try {
        std::lock_guard<std::mutex> guarda(d->cerrojo);
        dao::Database &bd = d->repositorio.Bd();
        // Opening reads only the schema; a damaged page shows on reading it.
        auto rs = bd.AbrirRecordset(QStringLiteral("SELECT quick_check AS estado FROM pragma_quick_check(1)"));
        const QString estado = rs->Fin() ? QString() : rs->Campo(QStringLiteral("estado")).toString();
        if (estado != QLatin1String("ok")) {
            if (error)
                *error = QStringLiteral("la base de datos del repositorio está dañada: %1").arg(estado);
            return false;
        }
        rs.reset();
        {
            Transaccion transaccion(bd, Transaccion::Modo::Escritura);
            bd.Ejecutar(QStringLiteral("DELETE FROM sesiones WHERE 0"));
            transaccion.Confirmar();
        }
        QTemporaryFile prueba(d->repositorio.CarpetaTemporal() + QStringLiteral("/comprobar-XXXXXX"));
        if (!prueba.open()) {
            if (error)
                *error = QStringLiteral("no se puede escribir en la carpeta de piezas %1: %2")
                             .arg(d->repositorio.CarpetaTemporal(), prueba.errorString());
            return false;
        }
        return true;
    } catch (const ErrorPeticion &e) {
        if (error)
            *error = e.Descripcion();
    } catch (const dao::ErrorDao &e) {
        if (error)
            *error = e.Descripcion();
    }
    return false;
}

Servicio::Resultado Servicio::ObtenerContrato(const QString &version)
{
    static const QRegularExpression kVersion(QStringLiteral("^[0-9]{1,5}(\\.[0-9]{1,5}){0,3}$"));
    if (!version.isEmpty() && !kVersion.match(version).hasMatch())
        return {400, {}};
    try {
        std::lock_guard<std::mutex> guarda(d->cerrojo);
        auto rs = d->repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT texto FROM contrato WHERE id = 1"));
        if (rs->Fin())
            return {404, {}};
        return {200, rs->Campo(QStringLiteral("texto")).toString().toUtf8()};
    } catch (const ErrorPeticion &) {
    } catch (const dao::ErrorDao &e) {
        qWarning("servicio: %s", qUtf8Printable(e.Descripcion()));
    }
    return {500, {}};
}

} // namespace servicio

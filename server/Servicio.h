#pragma once

#include "server/Credenciales.h"
#include "server/Extremo.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QFile;

namespace servicio {

// The service over one repository folder: the request handler of the
// workstations' requests and of the binary pieces, and the account tool.
// Several processes may open the same repository at once, and one object may
// be called from several threads at once. No member throws.
class Servicio
{
public:
    static constexpr qint64 kMaximoPeticion = 8 * 1024 * 1024;
    static constexpr qint64 kCaducidadSesion = 30 * 60;

    explicit Servicio(const QString &carpetaRepositorio, const QString &appSM = QStringLiteral("salvix"));
    ~Servicio();
    Servicio(const Servicio &) = delete;
    Servicio &operator=(const Servicio &) = delete;

    // A request body (JSON: comando, usuario + clave or sesion, parametros)
    // -> the answer body (JSON: ok, campos, sesion | ok, errnum, errdesc).
    QByteArray AtenderPeticion(const QByteArray &cuerpo);
    // The same for a request that came from the network address `origen`:
    // failed passwords from it slow its next attempts (LimiteIntentos).
    QByteArray AtenderPeticion(const QByteArray &cuerpo, const QString &origen);
    // The same request and answer as objects, for a caller in this process:
    // nothing is written out as text and read back on either side.
    QJsonObject AtenderObjeto(const QJsonObject &peticion, const QString &origen = {});

    // Binary pieces (PUT/GET/HEAD /<AppSM>/piezas/<id>). Status 200 (stored
    // already / found), 201 (stored now), 400 (bad identifier, empty piece), 401 (not
    // authenticated; errnum 10 or 11 in the body), 404 (no such piece), 413
    // (larger than 5 MiB), 507 (quota, errnum 50), 500 (repository failure).
    // Every status but 200/201 carries a JSON error answer as its body.
    struct Resultado
    {
        int estado;
        QByteArray cuerpo;
    };
    Resultado PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos);
    Resultado ObtenerPieza(const QString &sesion, const QString &id);
    Resultado ExistePieza(const QString &sesion, const QString &id);
    Resultado PonerPieza(const Credenciales &credenciales, const QString &id, const QByteArray &datos);
    Resultado ObtenerPieza(const Credenciales &credenciales, const QString &id);
    Resultado ExistePieza(const Credenciales &credenciales, const QString &id);
    // A lote of small pieces (PUT /<AppSM>/lote, see LotePiezas), stored
    // whole or not at all: 200 with the count of new pieces as its body, 400
    // (malformed; errnum 30 names the entry), 401, 413 (past the body
    // ceiling), 507 (quota), 500.
    static constexpr qint64 kMaximoLote = kMaximoPeticion + 64 * 1024;
    Resultado PonerLote(const QString &sesion, const QByteArray &cuerpo);
    Resultado PonerLote(const Credenciales &credenciales, const QByteArray &cuerpo);
    // Many small pieces at once (POST /<AppSM>/lote/leer): `cuerpo` is the
    // ids, one per line (LotePiezas::LeerIds). 200 with an entry per id in
    // the order asked, a piece the account holds as in a lote, one it does
    // not as LotePiezas::Ausente; the answer stops before the entry that
    // would take it past kMaximoLectura (never before the first), and the
    // caller asks again for the rest. 400 (malformed; errnum 30), 401, 413
    // (past the request ceiling), 500.
    static constexpr qint64 kMaximoLectura = 16 * 1024 * 1024;
    Resultado ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo);
    Resultado ObtenerPiezas(const Credenciales &credenciales, const QByteArray &cuerpo);

    // Account tool: creates the account or sets its password and quota (the
    // account's other data stay; its open sessions end).
    bool CrearOActualizarCuenta(const QString &usuario, const QString &clave, qint64 cuotaBytes, QString *error);
    // Account tool: whether the account exists (user codes compare as at the
    // log-on). Raises nothing: a repository that does not read answers
    // std::nullopt, with the reason in `error`.
    std::optional<bool> ExisteCuenta(const QString &usuario, QString *error);

    // Opens the repository (creating it when missing) and checks that its
    // database reads and its folders take files: what a server does before
    // it listens, so that a repository it cannot use stops it at once.
    bool Comprobar(QString *error);

    // The contract text the first-run wizard shows (GET /contratos/...):
    // 200 with the UTF-8 text, or 404 when the repository holds none.
    bool PonerContrato(const QString &texto, QString *error);
    Resultado ObtenerContrato(const QString &version);

    // The endpoints IDC names. By default both are this service itself:
    // "local", port 0 and the application suffix given at construction.
    void PonerExtremos(const Extremo &principal, const Extremo &alternativo);
    QString AppSM() const;
    // Idle seconds after which a session token expires.
    void PonerCaducidadSesion(qint64 segundos);
    // The clock of the service (sessions, moments of copies and records, the
    // waits after failed passwords).
    void PonerReloj(std::function<QDateTime()> reloj);
    // How piece and pack files get their bytes (see Repositorio::Escribir);
    // set before any request.
    void PonerEscritura(std::function<bool(QFile &archivo, const char *datos, qint64 largo)> escritura);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace servicio

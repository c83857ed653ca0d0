#pragma once

#include <QString>

namespace servicio {

struct Contexto;

// The texts the service keeps for an account besides its pieces (catalogue
// definitions and schedules, the copies' logs and the workstation's log
// records, support requests) do not count toward the account's quota, which the user buys for
// the copies themselves; each kind has a per-account ceiling instead, so
// that no account can grow the repository without bound through them.
class LimiteTextos
{
public:
    enum class Clase { Catalogos, Registros, Consultas };

    static qint64 Limite(Clase clase);
    // Raises ErrorPeticion 50 when the account's stored texts of `clase`, once
    // `anadidos` bytes are added and `sustituidos` bytes they replace are
    // gone, pass the ceiling.
    static void Comprobar(Contexto &ctx, Clase clase, qint64 anadidos, qint64 sustituidos = 0);
    // Raises ErrorPeticion 50 when what the account holds already (its own
    // transaction's additions included) passes the ceiling.
    static void ComprobarGuardados(Contexto &ctx, Clase clase);
    // The bytes a text takes in the database (UTF-8).
    static qint64 Bytes(const QString &texto);
    // The bytes the account's stored texts of `clase` take now.
    static qint64 Guardados(Contexto &ctx, Clase clase);
};

} // namespace servicio

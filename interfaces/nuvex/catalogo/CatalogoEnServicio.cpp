/*
 * Keeps and fetches a catalogue definition as requests on the caller's client. Guardar and Obtener
 * each set the command, add their parameters and let Pedir run the request, which turns a refusal
 * into the returned Error; an empty optional means success. Obtener then parses the text of the
 * answer with FormatoCatalogo.
 */
#include "nuvex/catalogo/CatalogoEnServicio.h"

#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"

namespace nuvex {

namespace {

// The client keeps the refusal among its errors already.
std::optional<Error> Pedir(ClientePeticiones &cliente)
{
    if (cliente.Ejecutar())
        return std::nullopt;
    const auto error = cliente.Errores()->UltimoError();
    return Error(error->Numero(), error->Descripcion());
}

} // namespace

std::optional<Error> CatalogoEnServicio::Guardar(
    ClientePeticiones &cliente, const QString &nombre, bool nuevo, const QByteArray &definicion)
{
    cliente.setComando(QStringLiteral("GCAT"));
    cliente.AgregarParametro(QStringLiteral("nombre_catalogo"), nombre);
    cliente.AgregarParametro(QStringLiteral("nuevo"), nuevo ? QStringLiteral("1") : QStringLiteral("0"));
    cliente.AgregarParametro(QStringLiteral("definicion"), QString::fromUtf8(definicion));
    return Pedir(cliente);
}

std::optional<Error> CatalogoEnServicio::Obtener(
    ClientePeticiones &cliente, const QString &nombre, DefinicionCatalogo *definicion)
{
    cliente.setComando(QStringLiteral("OCAT"));
    cliente.AgregarParametro(QStringLiteral("nombre_catalogo"), nombre);
    if (auto error = Pedir(cliente))
        return error;
    QString motivo;
    const QByteArray texto = cliente.Respuesta()->Valor(QStringLiteral("definicion")).toUtf8();
    if (FormatoCatalogo::Leer(texto, definicion, &motivo))
        return std::nullopt;
    // The request itself succeeded, so the client knows nothing of this error until it is added
    // below. Passing both texts in one arg call keeps a "%2" inside `nombre` from being replaced.
    const Error error(ErroresCatalogo::Formato,
        QStringLiteral("La copia del catálogo \"%1\" en el servicio está dañada: %2").arg(nombre, motivo));
    cliente.Errores()->Agregar(error.Numero(), error.Descripcion());
    return error;
}

} // namespace nuvex

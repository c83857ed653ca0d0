#pragma once

#include "nuvex/base/Error.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/DefinicionCatalogo.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nuvex {

// The service's copy of a catalogue, the authoritative one, through a
// request client: GCAT takes a definition, OCAT gives it back. Every error
// answered here is among the client's errors as well. CatalogoCopia is its
// public face.
class CatalogoEnServicio
{
public:
    // Hands the definition text of catalogue `nombre` to the service;
    // `nuevo`: the service must not hold it yet.
    static std::optional<Error> Guardar(
        ClientePeticiones &cliente, const QString &nombre, bool nuevo, const QByteArray &definicion);
    // Reads and checks the service's copy of catalogue `nombre`; on an error
    // `definicion` is left as it was.
    static std::optional<Error> Obtener(
        ClientePeticiones &cliente, const QString &nombre, DefinicionCatalogo *definicion);
};

} // namespace nuvex

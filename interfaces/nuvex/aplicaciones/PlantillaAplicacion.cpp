/*
 * Looks resources up by exact name with a linear search and keeps those names unique as they are
 * added, so Recurso has at most one candidate.
 */
#include "nuvex/aplicaciones/PlantillaAplicacion.h"

#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

namespace nuvex {

RecursoPlantillaPtr PlantillaAplicacion::Recurso(const QString &nombre) const
{
    for (const RecursoPlantillaPtr &r : m_recursos) {
        if (r->Nombre() == nombre)
            return r;
    }
    throw Error(ErroresAplicaciones::ClaveInexistente,
        QStringLiteral("La plantilla \"%1\" no tiene ningún recurso \"%2\".").arg(m_nombre, nombre));
}

void PlantillaAplicacion::AgregarRecurso(const RecursoPlantillaPtr &recurso)
{
    // The check runs before the append, so a refused resource leaves the list as it was.
    for (const RecursoPlantillaPtr &r : m_recursos) {
        if (r->Nombre() == recurso->Nombre())
            throw Error(ErroresAplicaciones::ClaveDuplicada,
                QStringLiteral("La plantilla \"%1\" tiene dos recursos \"%2\".").arg(m_nombre, recurso->Nombre()));
    }
    m_recursos.append(recurso);
}

} // namespace nuvex

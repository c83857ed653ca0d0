#pragma once

#include "nuvex/aplicaciones/RecursoPlantilla.h"

#include <QList>
#include <QString>

#include <memory>

namespace nuvex {

// The template of one application: its name and its resources, in the
// template's order, each with a name of its own. Only GestorPlantillas makes
// them.
class PlantillaAplicacion
{
public:
    QString Nombre() const { return m_nombre; }
    void setNombre(const QString &valor) { m_nombre = valor; }
    QList<RecursoPlantillaPtr> Recursos() const { return m_recursos; }
    // The resource named `nombre`; raises nuvex::Error when there is none.
    RecursoPlantillaPtr Recurso(const QString &nombre) const;
    // Raises nuvex::Error when the template has a resource of that name.
    void AgregarRecurso(const RecursoPlantillaPtr &recurso);

private:
    QString m_nombre;
    QList<RecursoPlantillaPtr> m_recursos;
};

using PlantillaAplicacionPtr = std::shared_ptr<PlantillaAplicacion>;

} // namespace nuvex

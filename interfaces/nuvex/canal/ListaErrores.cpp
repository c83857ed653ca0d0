/*
 * Keeps shared pointers to errors in order of arrival; null pointers are dropped on the way in, so
 * the last entry can be read unchecked.
 */
#include "nuvex/canal/ListaErrores.h"

namespace nuvex {

ErrorComunicacionPtr ListaErrores::UltimoError() const
{
    if (m_errores.isEmpty())
        return std::make_shared<ErrorComunicacion>();
    return m_errores.last();
}

void ListaErrores::Agregar(qint32 numero, const QString &descripcion)
{
    m_errores.append(std::make_shared<ErrorComunicacion>(numero, descripcion));
}

void ListaErrores::Agregar(const ErrorComunicacionPtr &error)
{
    if (error)
        m_errores.append(error);
}

} // namespace nuvex

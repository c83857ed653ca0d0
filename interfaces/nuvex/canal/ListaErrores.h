#pragma once

#include "nuvex/canal/ErrorComunicacion.h"

#include <QList>

#include <memory>

namespace nuvex {

// The errors of a request client since its last request started.
class ListaErrores
{
public:
    // The last error added; with none, an error numbered 0 with an empty
    // description (never a null object, so a caller may always read it).
    ErrorComunicacionPtr UltimoError() const;
    void Agregar(qint32 numero, const QString &descripcion);
    void Agregar(const ErrorComunicacionPtr &error);
    QList<ErrorComunicacionPtr> Errores() const { return m_errores; }
    int Cantidad() const { return static_cast<int>(m_errores.size()); }
    bool Vacia() const { return m_errores.isEmpty(); }
    void Limpiar() { m_errores.clear(); }

private:
    QList<ErrorComunicacionPtr> m_errores;
};

using ListaErroresPtr = std::shared_ptr<ListaErrores>;

} // namespace nuvex

/*
 * Keeps applications in the order they were added, each paired with a text key. The operations
 * that take a key share the linear search of Indice, and Agregar rejects a key already present, so
 * a key leads to one entry at most. Failed lookups and bad positions raise nuvex::Error rather
 * than return null.
 */
#include "nuvex/aplicaciones/ColeccionAplicaciones.h"

#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

namespace nuvex {

int ColeccionAplicaciones::Indice(const QString &clave) const
{
    for (int i = 0; i < m_elementos.size(); ++i) {
        // Keys are compared exactly as texts: "/datos" and "/datos/" are two different keys here.
        if (m_elementos.at(i).clave == clave)
            return i;
    }
    return -1;
}

void ColeccionAplicaciones::Agregar(const Aplicacion &aplicacion, const QString &clave)
{
    if (!aplicacion)
        throw Error(ErroresAplicaciones::ClaveInexistente, QStringLiteral("No se indicó la aplicación que agregar."));
    // Checked before appending, so a refused call leaves the collection unchanged.
    if (Indice(clave) >= 0)
        throw Error(ErroresAplicaciones::ClaveDuplicada,
            QStringLiteral("Ya hay una aplicación con la clave \"%1\" en la colección.").arg(clave));
    m_elementos.append({clave, aplicacion});
}

ColeccionAplicaciones::Aplicacion ColeccionAplicaciones::Elemento(const QString &clave) const
{
    const int i = Indice(clave);
    if (i < 0)
        throw Error(ErroresAplicaciones::ClaveInexistente,
            QStringLiteral("No hay ninguna aplicación con la clave \"%1\" en la colección.").arg(clave));
    return m_elementos.at(i).aplicacion;
}

bool ColeccionAplicaciones::Existe(const QString &clave) const
{
    return Indice(clave) >= 0;
}

void ColeccionAplicaciones::Quitar(const QString &clave)
{
    const int i = Indice(clave);
    if (i < 0)
        throw Error(ErroresAplicaciones::ClaveInexistente,
            QStringLiteral("No hay ninguna aplicación con la clave \"%1\" en la colección.").arg(clave));
    // Later entries move down one position: after removing position 0 of three, the old 1 and 2
    // answer as 0 and 1.
    m_elementos.removeAt(i);
}

ColeccionAplicaciones::Aplicacion ColeccionAplicaciones::En(int indice) const
{
    // QList::at requires a valid index, so the range is tested first; in an empty collection even
    // 0 raises.
    if (indice < 0 || indice >= m_elementos.size())
        throw Error(ErroresAplicaciones::ClaveInexistente,
            QStringLiteral("La colección no tiene ninguna aplicación en la posición %1.").arg(indice));
    return m_elementos.at(indice).aplicacion;
}

QString ColeccionAplicaciones::ClaveEn(int indice) const
{
    if (indice < 0 || indice >= m_elementos.size())
        throw Error(ErroresAplicaciones::ClaveInexistente,
            QStringLiteral("La colección no tiene ninguna aplicación en la posición %1.").arg(indice));
    return m_elementos.at(indice).clave;
}

QList<ColeccionAplicaciones::Aplicacion> ColeccionAplicaciones::Elementos() const
{
    // The caller gets a separate list, so adding to it or removing from it does not alter the
    // collection.
    QList<Aplicacion> lista;
    lista.reserve(m_elementos.size());
    for (const Entrada &e : m_elementos)
        lista.append(e.aplicacion);
    return lista;
}

} // namespace nuvex

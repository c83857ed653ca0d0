/*
 * Builds a two-level SHA-256 from a stream, holding only two running digests and a position within
 * the section, whatever sizes the input arrives in.
 */
#include "nuvex/datos/ResumenContenido.h"

#include <algorithm>

namespace nuvex {

ResumenContenido::ResumenContenido()
    : m_total(Resumen::Tipo::Sha256)
{
}

void ResumenContenido::Agregar(QByteArrayView datos)
{
    while (!datos.isEmpty()) {
        if (!m_seccion)
            m_seccion = std::make_unique<Resumen>(Resumen::Tipo::Sha256);
        // Never crosses a section boundary: 5 MiB fed at once closes one section after 4 MiB and
        // leaves 1 MiB in the next.
        const qint64 parte = std::min<qint64>(datos.size(), Seccion - m_enSeccion);
        m_seccion->Agregar(datos.first(parte));
        m_enSeccion += parte;
        m_bytes += parte;
        datos = datos.sliced(parte);
        if (m_enSeccion == Seccion)
            CerrarSeccion();
    }
}

void ResumenContenido::CerrarSeccion()
{
    m_total.Agregar(m_seccion->Final());
    m_seccion.reset();
    m_enSeccion = 0;
}

void ResumenContenido::AgregarSeccion(const QByteArray &resumenSeccion)
{
    // Bytes() does not grow here, since only the digest is known.
    m_total.Agregar(resumenSeccion);
}

QString ResumenContenido::Final()
{
    // Closes a shorter last section; after an exact multiple none is open.
    if (m_seccion && m_enSeccion > 0)
        CerrarSeccion();
    return Resumen::Hex(m_total.Final());
}

QByteArray ResumenContenido::ResumenSeccion(QByteArrayView seccion)
{
    return Resumen::Sha256(seccion);
}

QString ResumenContenido::De(QByteArrayView contenido)
{
    ResumenContenido r;
    r.Agregar(contenido);
    return r.Final();
}

} // namespace nuvex

/*
 * Holds what one folder entry takes and answers whether a given file belongs to it. The setters
 * defined here end in Cambiado, which moves the entry's own revision and the counter shared with
 * its catalogue. Recorded files live in a hash for lookup by name, while the name list beside it
 * keeps their order, so both must be filled together through PonerArchivo.
 */
#include "nuvex/catalogo/CarpetaCatalogo.h"

#include "nuvex/aplicaciones/PlantillaAplicacion.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/RutaCatalogo.h"

namespace nuvex {

void CarpetaCatalogo::setSrc(const QString &valor)
{
    m_src = valor;
    Cambiado();
}

void CarpetaCatalogo::setModoDinamico(bool valor)
{
    m_modoDinamico = valor;
    Cambiado();
}

void CarpetaCatalogo::setProfundidad(quint8 valor)
{
    m_profundidad = valor;
    Cambiado();
}

void CarpetaCatalogo::setExcluida(bool valor)
{
    m_excluida = valor;
    Cambiado();
}

void CarpetaCatalogo::setDatosGestion(bool valor)
{
    m_datosGestion = valor;
    Cambiado();
}

void CarpetaCatalogo::setMostrarSiNoExiste(bool valor)
{
    m_mostrarSiNoExiste = valor;
    Cambiado();
}

void CarpetaCatalogo::setNombresArchivos(const QStringList &nombres)
{
    m_nombres = nombres;
    Cambiado();
}

void CarpetaCatalogo::setArchivosExcluidos(const QStringList &nombres)
{
    m_excluidos = nombres;
    Cambiado();
}

void CarpetaCatalogo::setRecurso(const std::shared_ptr<RecursoPlantilla> &valor)
{
    Vincular(valor);
    Cambiado();
}

void CarpetaCatalogo::Vincular(const std::shared_ptr<RecursoPlantilla> &recurso)
{
    m_recurso = recurso;
    // A null resource clears the binding but leaves both names as they were, so the entry can
    // still be matched to its template by name.
    if (recurso) {
        m_nombreRecurso = recurso->Nombre();
        const auto plantilla = recurso->Plantilla();
        m_nombrePlantilla = plantilla ? plantilla->Nombre() : QString();
    }
}

void CarpetaCatalogo::setNombrePlantilla(const QString &valor)
{
    m_nombrePlantilla = valor;
    Cambiado();
}

void CarpetaCatalogo::setNombreRecurso(const QString &valor)
{
    m_nombreRecurso = valor;
    Cambiado();
}

QList<ArchivoCatalogoPtr> CarpetaCatalogo::Archivos() const
{
    QList<ArchivoCatalogoPtr> archivos;
    for (const QString &nombre : m_nombres) {
        // A name without a recorded file is skipped, so the result can be shorter than
        // NombresArchivos.
        if (const auto archivo = m_archivos.value(nombre))
            archivos.append(archivo);
    }
    return archivos;
}

ArchivoCatalogoPtr CarpetaCatalogo::Archivo(const QString &nombre) const
{
    const auto archivo = m_archivos.value(nombre);
    if (!archivo)
        throw Error(ErroresCatalogo::NoEncontrado,
            QStringLiteral("La carpeta \"%1\" no tiene el archivo \"%2\"").arg(m_src, nombre));
    return archivo;
}

bool CarpetaCatalogo::Completo() const
{
    // Without the empty test, an entry with no recorded files would count as complete, since 0
    // equals 0.
    return !m_archivos.isEmpty() && NumSeleccionados() == m_archivos.size();
}

qint32 CarpetaCatalogo::NumSeleccionados() const
{
    qint32 marcados = 0;
    for (const auto &archivo : m_archivos) {
        if (archivo->Seleccionado())
            ++marcados;
    }
    return marcados;
}

bool CarpetaCatalogo::IncluyeArchivo(const QString &nombre) const
{
    // The order of these tests matters: exclusion beats everything, then recorded files are judged
    // by their marks alone, whatever the entry's mode.
    if (m_excluida)
        return false;
    if (!m_archivos.isEmpty()) {
        const auto archivo = m_archivos.value(nombre);
        return archivo && archivo->Seleccionado();
    }
    if (m_datosGestion) {
        // The resource's own filter speaks of files, not of data items.
        if (m_recurso && !RutaCatalogo::TieneMarcaBaseDatos(nombre) && !m_recurso->IncluyeArchivo(nombre))
            return false;
        // Here the name list works in reverse: a name in NombresArchivos is refused, while on a
        // plain entry the same name is taken by the last line.
        return !m_nombres.contains(nombre) && !m_excluidos.contains(nombre);
    }
    if (m_modoDinamico)
        return !m_excluidos.contains(nombre);
    return m_nombres.contains(nombre);
}

void CarpetaCatalogo::Cambiado()
{
    ++m_revision;
    if (m_avisos)
        ++*m_avisos;
}

// Replacing a file keeps its place in the order, and a new name goes to the end. Cambiado is not
// called, so neither counter moves.
void CarpetaCatalogo::PonerArchivo(const QString &nombre, const ArchivoCatalogoPtr &archivo)
{
    if (!m_archivos.contains(nombre))
        m_nombres.append(nombre);
    m_archivos.insert(nombre, archivo);
}

} // namespace nuvex

/*
 * Deletes a catalogue's marked files from the service, then drops their entries from the file
 * cache. Ejecutar drives the run: Eliminar does the deletion and reports failures to the shared
 * report instead of throwing Error, so the event record is still uploaded after a failed deletion.
 * The result is then read from that report's error count, while the quota is filled in by the
 * deletion request itself.
 */
#include "nuvex/motor/TrabajoEliminacion.h"

#include "nuvex/base/Error.h"
#include "nuvex/motor/CacheArchivos.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/RutaAlmacenada.h"

namespace nuvex {

TrabajoEliminacion::TrabajoEliminacion(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe)
    : m_p(std::move(parametros))
    , m_puente(puente)
    , m_informe(informe)
{
}

TrabajoEliminacion::Resultado TrabajoEliminacion::Ejecutar()
{
    Resultado resultado;
    const QString catalogo = m_p.catalogo->Nombre();
    m_informe.Info(QStringLiteral("Eliminación de archivos de las copias del catálogo %1").arg(catalogo));
    PeticionesMotor peticiones(*m_p.cliente, m_puente);
    Eliminar(peticiones, resultado);
    m_informe.Total(100);
    // The deletion's own record in the account's event log, whatever came of it.
    try {
        // The text is built after Eliminar has finished, so it can reflect the outcome; the
        // warning below, for a failed upload, comes too late to be in it.
        peticiones.SubirRegistro(m_informe.TextoRegistro(m_informe.Nivel(false) + ComunTrabajos::EventoEliminacion,
            QStringLiteral("Eliminación de archivos de las copias del catálogo %1").arg(catalogo),
            m_p.cliente->Usuario()));
    } catch (const Error &e) {
        m_informe.Aviso(QStringLiteral("No se pudo guardar el registro de la eliminación en el servicio [%1]: %2")
                            .arg(e.Numero())
                            .arg(e.Descripcion()));
    }
    resultado.ok = m_informe.Errores() == 0;
    return resultado;
}

void TrabajoEliminacion::Eliminar(PeticionesMotor &peticiones, Resultado &resultado)
{
    const QString catalogo = m_p.catalogo->Nombre();
    QStringList rutas;
    for (const ArchivoCatalogoPtr &archivo : m_p.catalogo->ArchivosMarcados())
        rutas << archivo->Ruta();
    // An empty selection ends here as an error, so ok stays false and no deletion request is sent.
    if (rutas.isEmpty()) {
        m_informe.Error(QStringLiteral("No hay ningún archivo marcado para eliminar"));
        return;
    }
    try {
        // One request carries every path, and the per-file lines follow it: if it throws, no file
        // is reported as deleted.
        const qint64 registros = peticiones.Eliminar(catalogo, rutas, &resultado.cuota);
        for (const QString &ruta : std::as_const(rutas)) {
            // Starts as the stored path, which is what gets shown if decoding leaves it untouched.
            QString legible = ruta;
            RutaAlmacenada::Decodificar(ruta, &legible);
            m_informe.Completo(QStringLiteral("Eliminado de todas las copias: %1").arg(legible));
        }
        m_informe.Info(QStringLiteral("Eliminación finalizada: %1 archivos, %2 registros de copias eliminados")
                           .arg(rutas.size())
                           .arg(registros));
    } catch (const Error &e) {
        m_informe.Error(
            QStringLiteral("No se pudieron eliminar los archivos [%1]: %2").arg(e.Numero()).arg(e.Descripcion()));
        return;
    }
    // Reached only once the service has deleted the files; after a failed request the cache keeps
    // its entries.
    if (m_p.cache) {
        try {
            m_puente.Llamar([&] { m_p.cache->Quitar(catalogo, rutas); });
        } catch (const Error &e) {
            m_informe.Aviso(QStringLiteral("No se pudo actualizar la caché de archivos [%1]: %2")
                                .arg(e.Numero())
                                .arg(e.Descripcion()));
        }
    }
}

} // namespace nuvex

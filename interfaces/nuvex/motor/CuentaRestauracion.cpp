/*
 * Keeps the tally of a restore and turns each outcome into a line of the run's report, held by a
 * reference that must outlive this object. Previstos sets the totals before Progreso is asked for;
 * the outcome calls then raise the counts that Progreso weighs against them and Resumen prints.
 * The counters have no lock, so calls must not overlap.
 */
#include "nuvex/motor/CuentaRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/PeticionesMotor.h"

namespace nuvex {

CuentaRestauracion::CuentaRestauracion(InformeMotor &informe)
    : m_informe(informe)
{
}

void CuentaRestauracion::Previstos(qint64 archivos, qint64 bytes)
{
    m_archivos = archivos;
    m_totalBytes = bytes;
}

void CuentaRestauracion::Restaurado(const QString &destino)
{
    ++m_restaurados;
    m_informe.Completo(QStringLiteral("Restaurado: %1").arg(destino));
}

void CuentaRestauracion::Fallido(const QString &ruta, const QString &motivo)
{
    // No bytes are added here: what Escritos was already told of the file stays counted, and the
    // file itself still weighs in Progreso as done.
    ++m_fallidos;
    m_informe.Error(QStringLiteral("Error en %1: %2").arg(ruta, motivo));
}

void CuentaRestauracion::Omitido(const QString &destino, qint64 bytes)
{
    ++m_omitidos;
    // The kept file's bytes count as done though none were written; without them the byte total
    // could not reach the expected one.
    m_bytesHechos += bytes;
    m_informe.Aviso(QStringLiteral("Aviso en %1: ya existe y no se sobrescribe").arg(destino));
}

// As a backup reckons it: the bytes handed to a writer are counted before
// the file is in place, so the files done must weigh too.
void CuentaRestauracion::Progreso()
{
    // With 6 files restored, 1 failed and 2 kept out of 10, this passes 9 of 10. Widening the
    // first count makes the whole sum 64-bit.
    m_informe.TotalPorHecho(m_bytesHechos, m_totalBytes, qint64(m_restaurados) + m_fallidos + m_omitidos, m_archivos);
}

void CuentaRestauracion::Resumen()
{
    m_informe.Info(
        QStringLiteral("Restauración finalizada: %1 archivos restaurados, %2 no sobrescritos, %3 con errores")
            .arg(m_restaurados)
            .arg(m_omitidos)
            .arg(m_fallidos));
}

void CuentaRestauracion::Registrar(
    PeticionesMotor &peticiones, qint64 idBackup, const QString &catalogo, const QString &usuario, bool cancelado)
{
    const QString descripcion = !catalogo.isEmpty()
        ? QStringLiteral("Restauración de la copia %1 del catálogo %2").arg(idBackup).arg(catalogo)
        : QStringLiteral("Restauración de la copia %1").arg(idBackup);
    // Only Error is caught; an exception of another type would leave this method.
    try {
        peticiones.SubirRegistro(m_informe.TextoRegistro(
            m_informe.Nivel(cancelado) + ComunTrabajos::EventoRestauracion, descripcion, usuario));
    } catch (const Error &e) {
        m_informe.Aviso(QStringLiteral("No se pudo guardar el registro de la restauración en el servicio [%1]: %2")
                            .arg(e.Numero())
                            .arg(e.Descripcion()));
    }
}

} // namespace nuvex

#pragma once

#include "nuvex/motor/InformeMotor.h"

#include <QString>

namespace nuvex {

class PeticionesMotor;

// What a restore tells of its files: each file's line (in place, failed,
// kept), the counts of its summary, the total percentage, and the run's
// record in the account's event log. On the restore's own thread.
class CuentaRestauracion
{
public:
    explicit CuentaRestauracion(InformeMotor &informe);

    InformeMotor &Informe() { return m_informe; }

    // The files of the run and their bytes.
    void Previstos(qint64 archivos, qint64 bytes);
    // Bytes written (or handed to a writer, or skipped).
    void Escritos(qint64 bytes) { m_bytesHechos += bytes; }

    void Restaurado(const QString &destino);
    void Fallido(const QString &ruta, const QString &motivo);
    // Files that failed with no line of their own (told already).
    void Fallidos(int archivos) { m_fallidos += archivos; }
    // An existing file that the user chose to keep.
    void Omitido(const QString &destino, qint64 bytes);

    // The total percentage, by the bytes written and the files done.
    void Progreso();
    // The closing line with the counts.
    void Resumen();
    // The run's record in the account's event log; a failure is a warning.
    void Registrar(
        PeticionesMotor &peticiones, qint64 idBackup, const QString &catalogo, const QString &usuario, bool cancelado);

private:
    InformeMotor &m_informe;
    qint64 m_archivos = 0;
    qint64 m_totalBytes = 0;
    qint64 m_bytesHechos = 0;
    int m_restaurados = 0;
    int m_fallidos = 0;
    int m_omitidos = 0;
};

} // namespace nuvex

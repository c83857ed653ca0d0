/*
 * Turns what a run reports into events queued on the bridge to the caller, and keeps a bounded
 * list of entries from which the run's record is written at the end. Counters, kept entries and
 * last percentages are plain members without a lock, so calls that touch them must not overlap.
 * Cancellation is seen only where the job calls Seguir, which leaves by exception.
 */
#include "nuvex/motor/InformeMotor.h"

#include "nuvex/catalogo/Registro.h"

#include <QDateTime>
#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace nuvex {

InformeMotor::InformeMotor(
    PuenteLlamante &puente, Emisor emisor, const std::atomic<bool> &cancelar, std::function<void()> alCancelar)
    : m_puente(puente)
    , m_emisor(std::move(emisor))
    , m_cancelar(cancelar)
    , m_alCancelar(std::move(alCancelar))
{
}

QDateTime InformeMotor::Ahora()
{
    const qint64 ahora = QDateTime::currentMSecsSinceEpoch();
    // The limit starts at 0, so the first call looks the offset up; after a clock change, entries
    // may carry the old offset for up to a minute.
    if (ahora >= m_desfaseHasta) {
        m_desfase = QDateTime::currentDateTime().offsetFromUtc();
        m_desfaseHasta = ahora + 60 * 1000;
    }
    return QDateTime::fromMSecsSinceEpoch(ahora, Qt::OffsetFromUTC, m_desfase);
}

void InformeMotor::Entrada(quint8 tipo, const QString &texto)
{
    auto entrada = std::make_shared<EntradaRegistro>(tipo, texto, Ahora());
    const bool problema = (tipo & (TipoError | 32)) != 0 || (tipo & (TipoAviso | 64)) != 0;
    // An entry with both error and warning bits counts once, as an error.
    if ((tipo & (TipoError | 32)) != 0)
        ++m_errores;
    else if ((tipo & (TipoAviso | 64)) != 0)
        ++m_avisos;
    if (problema) {
        // The counter goes on past the limit: problem 5000 is still kept, 5001 only adds to the
        // omitted ones. The log gets its own copy, apart from the object the emitter receives.
        if (m_problemasEnLog++ < MaximoProblemasEnLog)
            m_log.append(std::make_shared<EntradaRegistro>(*entrada));
        else
            ++m_omitidos;
    } else if ((tipo & TipoCompletado) != 0) {
        if (m_completadosEnLog++ < MaximoCompletadosEnLog)
            m_log.append(std::make_shared<EntradaRegistro>(*entrada));
        else
            ++m_omitidos;
    } else {
        m_log.append(std::make_shared<EntradaRegistro>(*entrada));
    }
    m_puente.Encolar([emisor = m_emisor, entrada] { emisor(entrada, 0.0); });
}

void InformeMotor::Porcentaje(quint8 bandera, double porcentaje, int *ultimo)
{
    // In hundredths at most, cut rather than rounded so that 99.999 does not
    // read 100: what the caller shows and writes needs no more.
    porcentaje = std::floor(std::clamp(porcentaje, 0.0, 100.0) * 100.0) / 100.0;
    const int entero = int(std::floor(porcentaje));
    // Going from 41.00 to 41.37 sends nothing; a fall to another whole number is sent too.
    if (entero == *ultimo)
        return;
    *ultimo = entero;
    auto entrada = std::make_shared<EntradaRegistro>(bandera, QString(), Ahora());
    m_puente.Encolar([emisor = m_emisor, entrada, porcentaje] { emisor(entrada, porcentaje); });
}

void InformeMotor::Actual(double porcentaje)
{
    Porcentaje(TipoActual, porcentaje, &m_ultimoActual);
}

void InformeMotor::Total(double porcentaje)
{
    Porcentaje(TipoTotal, porcentaje, &m_ultimoTotal);
}

void InformeMotor::TotalPorHecho(qint64 bytesHechos, qint64 totalBytes, qint64 hechos, qint64 archivos)
{
    constexpr double kPesoArchivo = 64.0 * 1024;
    const double total = double(totalBytes) + kPesoArchivo * double(archivos);
    // Bytes are capped at the total, as a file may grow after being measured. With 1 MiB in two
    // files, all bytes moved and one file done, this gives 1114112 of 1179648, or 94.44.
    const double hecho = double(std::min(bytesHechos, totalBytes)) + kPesoArchivo * double(hechos);
    const double porcentaje = total > 0 ? 100.0 * hecho / total : 100.0;
    Total(hechos < archivos ? std::min(porcentaje, 99.99) : porcentaje);
}

void InformeMotor::CancelacionHecha()
{
    if (m_alCancelar)
        m_puente.Encolar(m_alCancelar);
}

void InformeMotor::Seguir()
{
    // Waiting comes first, so a cancel made while the job is held is noticed on release.
    m_puente.EsperarSiRetenido();
    if (m_cancelar.load())
        throw Cancelacion {};
}

QString InformeMotor::Nivel(bool cancelado) const
{
    if (m_errores > 0)
        return QStringLiteral("3");
    return m_avisos > 0 || cancelado ? QStringLiteral("2") : QStringLiteral("1");
}

QString InformeMotor::TextoRegistro(const QString &codigo, const QString &descripcion, const QString &usuario) const
{
    Registro log;
    log.setCodigo(codigo);
    log.setDescripcion(descripcion);
    log.setFechaHora(QDateTime::currentDateTime());
    log.setEquipo(QSysInfo::machineHostName());
    log.setUsuario(usuario);
    for (const EntradaRegistroPtr &e : m_log)
        log.AgregarEntrada(std::make_shared<EntradaRegistro>(*e));
    // Added to the record alone, not to m_log, so building the text again does not repeat it.
    if (m_omitidos > 0)
        log.AgregarEntrada(std::make_shared<EntradaRegistro>(TipoInformacion,
            QStringLiteral("%1 entradas más no figuran en este registro").arg(m_omitidos),
            QDateTime::currentDateTime()));
    return log.Serializado();
}

} // namespace nuvex

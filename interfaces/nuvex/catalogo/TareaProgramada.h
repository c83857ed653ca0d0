#pragma once

#include "dao/Database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <functional>
#include <memory>

namespace nuvex {

// The schedule of one catalogue, kept in its row of table `tareas` (the row
// is found by name, without regard to letter case).
//
// Calendar: a daily task runs every day (IntervaloDias 1), on working days
// Monday to Friday (0) or every N days counted from FechaInicio (N >= 2); a
// weekly task on the weekdays of DiasSemana (Monday 1 ... Sunday 64) of
// every IntervaloSemanas-th week, weeks counted from the week (Monday to
// Sunday) of FechaInicio; a monthly task in the months of Meses (January 1
// ... December 2048) on day DiaMes (a day beyond the month's end means its
// last day) or, with DiaMes 0, on the OrdinalMes-th (1 to 4, 5 = last)
// weekday DiaSemanaMes of the month. No day before FechaInicio counts. The
// start-up (3) and shut-down (4) tasks have no calendar: the scheduler
// starts them at those moments, never by these rules.
//
// Moments are wall-clock local times compared as date and time, so daylight
// saving changes neither add nor drop a slot. The zero date (30 Dec 1899
// 00:00), and an invalid moment, given to TocaEjecutar or
// TextoProximaEjecucion mean "now" by the task's clock.
class TareaProgramada
{
public:
    static constexpr quint8 PeriodicidadDiaria = 0;
    static constexpr quint8 PeriodicidadSemanal = 1;
    static constexpr quint8 PeriodicidadMensual = 2;
    static constexpr quint8 PeriodicidadAlIniciar = 3;
    static constexpr quint8 PeriodicidadAlApagar = 4;
    static constexpr quint8 OrdinalUltimo = 5;

    using Reloj = std::function<QDateTime()>;

    // A new task: enabled, daily, every day, start date today (by the
    // platform's clock), "00:00".
    TareaProgramada();

    static QDateTime FechaCero();
    static bool EsFechaCero(const QDateTime &momento);

    QString Nombre() const { return m_nombre; }
    void setNombre(const QString &nombre) { m_nombre = nombre; }
    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }

    bool Activa() const { return m_datos.activa; }
    void setActiva(bool activa) { m_datos.activa = activa; }
    quint8 Periodicidad() const { return m_datos.periodicidad; }
    void setPeriodicidad(quint8 periodicidad) { m_datos.periodicidad = periodicidad; }
    // "HH:mm", 24-hour, zero-padded: the scheduler compares it as text.
    QString HoraInicio() const { return m_datos.horaInicio; }
    void setHoraInicio(const QString &hora) { m_datos.horaInicio = hora; }
    QDate FechaInicio() const { return m_datos.fechaInicio; }
    void setFechaInicio(const QDate &fecha) { m_datos.fechaInicio = fecha; }
    quint16 IntervaloDias() const { return m_datos.intervaloDias; }
    void setIntervaloDias(quint16 dias) { m_datos.intervaloDias = dias; }
    quint16 IntervaloSemanas() const { return m_datos.intervaloSemanas; }
    void setIntervaloSemanas(quint16 semanas) { m_datos.intervaloSemanas = semanas; }
    quint16 DiasSemana() const { return m_datos.diasSemana; }
    void setDiasSemana(quint16 dias) { m_datos.diasSemana = dias; }
    quint8 DiaMes() const { return m_datos.diaMes; }
    void setDiaMes(quint8 dia) { m_datos.diaMes = dia; }
    quint8 OrdinalMes() const { return m_datos.ordinalMes; }
    void setOrdinalMes(quint8 ordinal) { m_datos.ordinalMes = ordinal; }
    quint16 DiaSemanaMes() const { return m_datos.diaSemanaMes; }
    void setDiaSemanaMes(quint16 dia) { m_datos.diaSemanaMes = dia; }
    quint16 Meses() const { return m_datos.meses; }
    void setMeses(quint16 meses) { m_datos.meses = meses; }
    quint16 DiasAlerta() const { return m_datos.diasAlerta; }
    void setDiasAlerta(quint16 dias) { m_datos.diasAlerta = dias; }

    // The last run as recorded in the row (column `fh_ultima_ejecucion`);
    // the zero date when the task never ran or was not loaded.
    QDateTime FechaUltimaEjecucion() const { return m_ultimaEjecucion; }

    // The clock behind the zero date; the system clock unless replaced.
    void setReloj(Reloj reloj) { m_reloj = std::move(reloj); }

    // Loads the row named Nombre. False when there is no database, no name or
    // no such row, and when the row holds values that are no schedule (the
    // reason then goes to `motivo`); after False the task is disabled, has no
    // last run and is never due. Writes nothing. Raises Error when the
    // database fails.
    bool Cargar(QString *motivo = nullptr);
    // Inserts or rewrites the row named Nombre with every schedule member;
    // the recorded last run stays as it is. False without a database or a
    // name. Raises Error for values that are no schedule (a start time not
    // "HH:mm", a periodicity, ordinal or day out of range) and when the
    // database fails.
    bool Guardar();
    // Deletes the row named Nombre. True when a row went; false without a
    // database, a name or a row. Raises Error when the database fails.
    bool Eliminar();
    // The engine's record of a run: writes only `fh_ultima_ejecucion` of the
    // row `nombre` (seconds kept, milliseconds dropped). False when there is
    // no such row. Raises Error when the database fails.
    static bool RegistrarUltimaEjecucion(dao::Database &bd, const QString &nombre, const QDateTime &momento);

    // One "clave=valor" line per member (nombre, activa, periodicidad,
    // hora_inicio, fecha_inicio as "yyyy-MM-dd" or empty, intervalo_dias,
    // intervalo_semanas, dias_semana, dia_mes, ordinal_mes, dia_semana_mes,
    // meses, dias_alerta), lines joined by CRLF, values encoded as
    // CampoCodificado does: no value holds a raw CR or LF.
    QString Serializado() const;
    // The inverse of Serializado: sets Nombre and every schedule member from
    // the text. A text that lacks a key, repeats one, holds an unknown one or
    // a value that does not convert is refused: False, the reason in
    // `motivo`, and the task unchanged.
    bool CargarDesdeTexto(const QString &texto, QString *motivo = nullptr);

    // Whether the task is due at `momento`: it is enabled, it has a calendar
    // and the latest slot (day + HoraInicio) at or before the moment falls on
    // one of its days and is later than the recorded last run. The slot of a
    // start time later in the day than the moment is the previous day's, so
    // a pass shortly after midnight judges the slot of the day before.
    // A last run recorded later than the moment (the clock was set back)
    // says nothing of the slots since and counts as no last run.
    bool TocaEjecutar(const QDateTime &momento) const;
    // The recorded last run lies after `momento` (the zero date: now), so
    // that TocaEjecutar and TextoProximaEjecucion take it for none; callers
    // that keep a log say so there.
    bool UltimaEjecucionFutura(const QDateTime &momento) const;
    // The next slot at or after `momento` that would run, as
    // "dd/MM/yyyy HH:mm"; "Al iniciar el sistema" and "Al apagar el sistema"
    // for the start-up and shut-down tasks; "-" for a disabled task or one
    // without any slot to come.
    QString TextoProximaEjecucion(const QDateTime &momento) const;

private:
    struct Datos
    {
        bool activa = true;
        quint8 periodicidad = PeriodicidadDiaria;
        QString horaInicio = QStringLiteral("00:00");
        QDate fechaInicio;
        quint16 intervaloDias = 1;
        quint16 intervaloSemanas = 1;
        quint16 diasSemana = 0;
        quint8 diaMes = 1;
        quint8 ordinalMes = 0;
        quint16 diaSemanaMes = 0;
        quint16 meses = 0;
        quint16 diasAlerta = 2;
    };

    QDateTime Ahora(const QDateTime &momento) const;
    void Vaciar();
    static QString ValidarDatos(const Datos &datos);
    static bool EsDiaDeEjecucion(const Datos &datos, const QDate &dia);
    static bool EsDiaDelMes(const Datos &datos, const QDate &dia);

    QString m_nombre;
    std::shared_ptr<dao::Database> m_bd;
    Datos m_datos;
    QDateTime m_ultimaEjecucion;
    Reloj m_reloj;
};

using TareaProgramadaPtr = std::shared_ptr<TareaProgramada>;

} // namespace nuvex

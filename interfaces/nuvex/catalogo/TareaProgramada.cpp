/*
 * Keeps the schedule of one task and answers two questions about it: whether a run is due at a
 * moment, and when the next one falls. The schedule comes from a row of the table tareas or from a
 * key=value text; both loaders fill a local Datos, have ValidarDatos check it and only then
 * replace the members. Both questions decide day by day through EsDiaDeEjecucion, comparing
 * wall-clock times to the second. The last run travels apart from the schedule: Cargar reads it,
 * Guardar and the text leave it out, and RegistrarUltimaEjecucion writes it straight to the row.
 */
#include "nuvex/catalogo/TareaProgramada.h"

#include "dao/ErrorDao.h"
#include "dao/Recordset.h"
#include "nuvex/base/CampoCodificado.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/MomentoTexto.h"
#include "plataforma/Reloj.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace nuvex {

namespace {

// Numbers of the errors this class raises (the automation numbers of the
// same failures).
constexpr int ErrorArgumento = 5;
constexpr int ErrorDatos = 13;

const QString FormatoHora = QStringLiteral("HH:mm");
const QString FormatoFecha = QStringLiteral("yyyy-MM-dd");
// Only for the text shown to people; stored and serialised dates use FormatoFecha.
const QString FormatoProxima = QStringLiteral("dd/MM/yyyy HH:mm");

// Weeks and day intervals of a task without a start date are counted from
// this Monday.
const QDate ReferenciaSinInicio(2001, 1, 1);

// Shared by the SELECT of Cargar and the INSERT of Guardar. These twelve columns, with nombre put
// before them, must match the thirteen placeholders and the value list in Guardar, in this order.
const QString ColumnasProgramacion = QStringLiteral(
    "activa, periodicidad, hora_inicio, fecha_inicio, intervalo_dias, intervalo_semanas, dias_semana, dia_mes, "
    "ordinal_mes, dia_semana_mes, meses, dias_alerta");

// The keys of the serialised text, in the order they are written.
const QStringList ClavesTexto = {
    QStringLiteral("nombre"),
    QStringLiteral("activa"),
    QStringLiteral("periodicidad"),
    QStringLiteral("hora_inicio"),
    QStringLiteral("fecha_inicio"),
    QStringLiteral("intervalo_dias"),
    QStringLiteral("intervalo_semanas"),
    QStringLiteral("dias_semana"),
    QStringLiteral("dia_mes"),
    QStringLiteral("ordinal_mes"),
    QStringLiteral("dia_semana_mes"),
    QStringLiteral("meses"),
    QStringLiteral("dias_alerta"),
};

// Returns an invalid time for anything that is not exactly five characters of HH:mm; callers take
// that as "no usable hour". The length check keeps out short forms such as "8:30".
QTime LeerHora(const QString &texto)
{
    if (texto.size() != 5)
        return {};
    return QTime::fromString(texto, FormatoHora);
}

// The wall-clock value of a moment, free of time-zone rules, so that
// comparisons are plain comparisons of date and time.
QDateTime Ingenuo(const QDateTime &momento)
{
    // Milliseconds go too, so 08:00:00.400 compares equal to 08:00:00. Qt::UTC is only a label put
    // on the local figures; nothing is converted.
    return QDateTime(
        momento.date(), QTime(momento.time().hour(), momento.time().minute(), momento.time().second()), Qt::UTC);
}

// Remainder that is never negative for n > 0, needed for days before the reference date: -3 and 7
// give -3, then 4, where plain % would leave -3. n must not be 0; the callers see to that.
qint64 Modulo(qint64 a, qint64 n)
{
    return ((a % n) + n) % n;
}

// Bit 0 is Monday and bit 6 Sunday: Wednesday, day 3, gives 1 << 2 = 4. The day must be valid,
// because an invalid one has day number 0 and would shift by -1.
quint16 BitDia(const QDate &dia)
{
    return static_cast<quint16>(1u << (dia.dayOfWeek() - 1));
}

// Goes back to the Monday of the same week: a Thursday, day 4, moves by 1 - 4 = -3 days, and a
// Monday stays.
QDate LunesDe(const QDate &dia)
{
    return dia.addDays(1 - dia.dayOfWeek());
}

// Reads a whole number from whichever type the column came back as, or nullopt when it holds none.
// Callers deal with null before calling.
std::optional<qint64> EnteroDeColumna(const QVariant &valor)
{
    switch (valor.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return valor.toLongLong();
    case QMetaType::Double: {
        const double d = valor.toDouble();
        // A fraction does not survive the trip through an integer: 2.5 becomes 2, which differs,
        // while 3.0 is taken as 3.
        if (d != static_cast<double>(static_cast<qint64>(d)))
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = valor.toString().trimmed().toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return n;
    }
    default:
        return std::nullopt;
    }
}

// Tries the plain date first, then a full moment of which only the date is kept. An invalid date
// means that neither form matched.
QDate FechaDeTexto(const QString &texto)
{
    const QDate fecha = QDate::fromString(texto, FormatoFecha);
    if (fecha.isValid())
        return fecha;
    const auto momento = MomentoTexto::Leer(texto);
    return momento ? momento->date() : QDate();
}

void Motivo(QString *destino, const QString &texto)
{
    if (destino)
        *destino = texto;
}

// Keeps the database's own error number and adds the action and the task name. The three texts go
// into one arg call, so a "%1" inside a task name is not replaced in turn.
Error ErrorDeBase(const QString &accion, const QString &nombre, const dao::ErrorDao &e)
{
    return Error(e.Numero(), QStringLiteral("%1 la tarea \"%2\": %3").arg(accion, nombre, e.Descripcion()));
}

} // namespace

// A new task starts today by the platform clock and counts as never run.
TareaProgramada::TareaProgramada()
{
    m_datos.fechaInicio = plataforma::Reloj::Actual()->Ahora().date();
    m_ultimaEjecucion = FechaCero();
}

// Day zero of automation dates, used here as the mark for "never ran" and, as an argument, for
// "now".
QDateTime TareaProgramada::FechaCero()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

// An invalid moment counts as zero too. Date and time are compared separately, so the time zone of
// the value plays no part.
bool TareaProgramada::EsFechaCero(const QDateTime &momento)
{
    return !momento.isValid() || (momento.date() == QDate(1899, 12, 30) && momento.time() == QTime(0, 0));
}

// A zero or invalid moment stands for the current time, taken from m_reloj when one is set and
// from the system otherwise.
QDateTime TareaProgramada::Ahora(const QDateTime &momento) const
{
    if (!EsFechaCero(momento))
        return momento;
    return m_reloj ? m_reloj() : QDateTime::currentDateTime();
}

// Leaves an inactive task with default data and no last run. The name and the database stay, since
// Cargar looks the row up by them right afterwards.
void TareaProgramada::Vaciar()
{
    m_datos = Datos {};
    m_datos.activa = false;
    m_ultimaEjecucion = FechaCero();
}

// Returns the first problem found, or an empty text when the data can be used. Intervals of 0 are
// let through because EsDiaDeEjecucion gives them a meaning, and a diaMes of 0 because EsDiaDelMes
// then goes by ordinal and weekday.
QString TareaProgramada::ValidarDatos(const Datos &d)
{
    if (d.periodicidad > PeriodicidadAlApagar)
        return QStringLiteral("la periodicidad %1 no existe").arg(d.periodicidad);
    if (!LeerHora(d.horaInicio).isValid())
        return QStringLiteral("la hora de inicio \"%1\" no tiene la forma HH:mm").arg(d.horaInicio);
    // Seven bits, one for each day as in BitDia: 1 + 2 + 4 + ... + 64 = 127.
    if (d.diasSemana > 127)
        return QStringLiteral("los días de la semana %1 no son un conjunto de días").arg(d.diasSemana);
    // Twelve bits, January in bit 0: 4095 is all of them.
    if (d.meses > 4095)
        return QStringLiteral("los meses %1 no son un conjunto de meses").arg(d.meses);
    if (d.diaMes > 31)
        return QStringLiteral("el día del mes %1 no existe").arg(d.diaMes);
    if (d.ordinalMes > OrdinalUltimo)
        return QStringLiteral("el ordinal %1 no existe").arg(d.ordinalMes);
    // A set of days like diasSemana, so more than one weekday may be chosen.
    if (d.diaSemanaMes > 127)
        return QStringLiteral("el día de la semana del mes %1 no existe").arg(d.diaSemanaMes);
    return {};
}

// Returns false with a reason when the database, the name, the row or a valid value is lacking,
// and throws only when the database itself fails. The old data are cleared first, so after any
// failure the object is an inactive, empty task and not the previous one.
bool TareaProgramada::Cargar(QString *motivo)
{
    Vaciar();
    if (!m_bd || m_nombre.trimmed().isEmpty()) {
        Motivo(motivo, QStringLiteral("La tarea no tiene base de datos o nombre"));
        return false;
    }

    std::unique_ptr<dao::Recordset> rs;
    try {
        rs = m_bd->AbrirRecordset(
            QStringLiteral("SELECT %1, fh_ultima_ejecucion FROM tareas WHERE nombre = ?").arg(ColumnasProgramacion),
            {m_nombre});
    } catch (const dao::ErrorDao &e) {
        throw ErrorDeBase(QStringLiteral("No se pudo leer"), m_nombre, e);
    }
    if (rs->Fin()) {
        Motivo(motivo, QStringLiteral("No existe la tarea \"%1\"").arg(m_nombre));
        return false;
    }

    // A column without a value takes the default of a new task, so rows
    // written with only the columns the scheduler reads still load.
    Datos d;
    // Holds the first column that could not be read, so that the reason names it; reading goes on
    // with defaults meanwhile.
    QString columnaMala;
    // The maximum passed in is that of the field's type, so the casts below cannot wrap: without
    // it a dia_mes of 256 would become 0 and pass ValidarDatos as "no day chosen". The tighter
    // limits of the calendar are left to ValidarDatos.
    const auto entero = [&](const char *columna, qint64 maximo, qint64 porDefecto) -> qint64 {
        const QVariant v = rs->Campo(QLatin1String(columna));
        if (v.isNull())
            return porDefecto;
        const auto n = EnteroDeColumna(v);
        if (!n || *n < 0 || *n > maximo) {
            if (columnaMala.isEmpty())
                columnaMala = QLatin1String(columna);
            return porDefecto;
        }
        return *n;
    };
    const auto texto = [&](const char *columna) {
        const QVariant v = rs->Campo(QLatin1String(columna));
        return v.isNull() ? QString() : v.toString();
    };

    const QVariant activa = rs->Campo(QStringLiteral("activa"));
    // A row that does not say whether it is active loads as inactive, so it does not start running
    // by itself.
    if (activa.isNull()) {
        d.activa = false;
    } else if (const auto n = EnteroDeColumna(activa)) {
        d.activa = *n != 0; // Jet wrote -1 for True
    } else {
        columnaMala = QStringLiteral("activa");
    }
    d.periodicidad = static_cast<quint8>(entero("periodicidad", 255, PeriodicidadDiaria));
    d.horaInicio = texto("hora_inicio");
    d.intervaloDias = static_cast<quint16>(entero("intervalo_dias", 65535, 1));
    d.intervaloSemanas = static_cast<quint16>(entero("intervalo_semanas", 65535, 1));
    d.diasSemana = static_cast<quint16>(entero("dias_semana", 65535, 0));
    d.diaMes = static_cast<quint8>(entero("dia_mes", 255, 0));
    d.ordinalMes = static_cast<quint8>(entero("ordinal_mes", 255, 0));
    d.diaSemanaMes = static_cast<quint16>(entero("dia_semana_mes", 65535, 0));
    d.meses = static_cast<quint16>(entero("meses", 65535, 0));
    d.diasAlerta = static_cast<quint16>(entero("dias_alerta", 65535, 0));

    const QString inicio = texto("fecha_inicio");
    if (!inicio.isEmpty()) {
        d.fechaInicio = FechaDeTexto(inicio);
        if (!d.fechaInicio.isValid() && columnaMala.isEmpty())
            columnaMala = QStringLiteral("fecha_inicio");
    }
    // A row without a recorded run keeps this mark, which TocaEjecutar reads as never run.
    QDateTime ultima = FechaCero();
    const QString textoUltima = texto("fh_ultima_ejecucion");
    if (!textoUltima.isEmpty()) {
        const auto leida = MomentoTexto::Leer(textoUltima);
        if (leida)
            ultima = *leida;
        else if (columnaMala.isEmpty())
            columnaMala = QStringLiteral("fh_ultima_ejecucion");
    }

    // An unreadable column is reported before any range check, because its field holds only a
    // stand-by default at this point.
    QString problema = columnaMala.isEmpty()
        ? ValidarDatos(d)
        : QStringLiteral("la columna %1 no tiene un valor válido").arg(columnaMala);
    if (!problema.isEmpty()) {
        Motivo(motivo, QStringLiteral("La tarea \"%1\" no se puede cargar: %2").arg(m_nombre, problema));
        return false;
    }
    m_datos = d;
    m_ultimaEjecucion = ultima;
    return true;
}

// Inserts the row or updates the one with the same name. Returns false when there is no database
// or name, and throws when the data are not valid or the statement fails, so bad data never reach
// the table from here.
bool TareaProgramada::Guardar()
{
    if (!m_bd || m_nombre.trimmed().isEmpty())
        return false;
    const QString problema = ValidarDatos(m_datos);
    if (!problema.isEmpty())
        throw Error(ErrorDatos, QStringLiteral("La tarea \"%1\" no se puede guardar: %2").arg(m_nombre, problema));

    // One statement, so that two processes saving the same task never meet
    // half a row; the last run is not in it and so stays.
    const QString sql = QStringLiteral(
        "INSERT INTO tareas (nombre, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(nombre) DO UPDATE SET nombre = excluded.nombre, activa = excluded.activa, "
        "periodicidad = excluded.periodicidad, hora_inicio = excluded.hora_inicio, "
        "fecha_inicio = excluded.fecha_inicio, intervalo_dias = excluded.intervalo_dias, "
        "intervalo_semanas = excluded.intervalo_semanas, dias_semana = excluded.dias_semana, "
        "dia_mes = excluded.dia_mes, ordinal_mes = excluded.ordinal_mes, "
        "dia_semana_mes = excluded.dia_semana_mes, meses = excluded.meses, dias_alerta = excluded.dias_alerta")
                            .arg(ColumnasProgramacion);
    const Datos &d = m_datos;
    try {
        // The flags and small integers are widened to int, and the values follow the order nombre,
        // then ColumnasProgramacion.
        m_bd->Ejecutar(sql,
            {m_nombre, d.activa ? 1 : 0, int(d.periodicidad), d.horaInicio, d.fechaInicio, int(d.intervaloDias),
                int(d.intervaloSemanas), int(d.diasSemana), int(d.diaMes), int(d.ordinalMes), int(d.diaSemanaMes),
                int(d.meses), int(d.diasAlerta)});
    } catch (const dao::ErrorDao &e) {
        throw ErrorDeBase(QStringLiteral("No se pudo guardar"), m_nombre, e);
    }
    return true;
}

// True only when a row was really deleted; the data held in memory stay as they were.
bool TareaProgramada::Eliminar()
{
    if (!m_bd || m_nombre.trimmed().isEmpty())
        return false;
    try {
        return m_bd->Ejecutar(QStringLiteral("DELETE FROM tareas WHERE nombre = ?"), {m_nombre}) > 0;
    } catch (const dao::ErrorDao &e) {
        throw ErrorDeBase(QStringLiteral("No se pudo eliminar"), m_nombre, e);
    }
}

// Touches only the row, and returns false when no task has that name. An object already loaded
// keeps its old last run until Cargar is called again, so TocaEjecutar on it goes on answering
// from the old value.
bool TareaProgramada::RegistrarUltimaEjecucion(dao::Database &bd, const QString &nombre, const QDateTime &momento)
{
    if (!momento.isValid())
        throw Error(ErrorArgumento, QStringLiteral("El momento de la ejecución de \"%1\" no es válido").arg(nombre));
    try {
        return bd.Ejecutar(QStringLiteral("UPDATE tareas SET fh_ultima_ejecucion = ? WHERE nombre = ?"),
                   {MomentoTexto::Escribir(momento), nombre})
            > 0;
    } catch (const dao::ErrorDao &e) {
        throw ErrorDeBase(QStringLiteral("No se pudo registrar la ejecución de"), nombre, e);
    }
}

// Writes one key=value line per entry of ClavesTexto, with no line break after the last. The name
// and the hour are encoded because they are free text; a missing start date is written as an empty
// value. The last run is not part of the text.
QString TareaProgramada::Serializado() const
{
    const Datos &d = m_datos;
    const QStringList valores = {
        CampoCodificado::Codificar(m_nombre),
        d.activa ? QStringLiteral("1") : QStringLiteral("0"),
        QString::number(d.periodicidad),
        CampoCodificado::Codificar(d.horaInicio),
        d.fechaInicio.isValid() ? d.fechaInicio.toString(FormatoFecha) : QString(),
        QString::number(d.intervaloDias),
        QString::number(d.intervaloSemanas),
        QString::number(d.diasSemana),
        QString::number(d.diaMes),
        QString::number(d.ordinalMes),
        QString::number(d.diaSemanaMes),
        QString::number(d.meses),
        QString::number(d.diasAlerta),
    };
    QStringList lineas;
    // Keys and values are paired by position alone, so a new key needs its value at the same place
    // in both lists.
    for (int i = 0; i < ClavesTexto.size(); ++i)
        lineas << ClavesTexto.at(i) + QLatin1Char('=') + valores.at(i);
    return lineas.join(QStringLiteral("\r\n"));
}

// Takes the keys in any order, but each must appear exactly once and no other may. The members are
// assigned only after every check, so a rejected text leaves the task unchanged; an accepted one
// replaces name and schedule and keeps the last run.
bool TareaProgramada::CargarDesdeTexto(const QString &texto, QString *motivo)
{
    QHash<QString, QString> valores;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    for (QString linea : lineas) {
        // Splitting at the line feed and dropping a trailing carriage return accepts both kinds of
        // line ending.
        if (linea.endsWith(QLatin1Char('\r')))
            linea.chop(1);
        if (linea.isEmpty())
            continue;
        // The first "=" ends the key; later ones belong to the value.
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (igual < 0) {
            Motivo(motivo, QStringLiteral("Una línea de la tarea no tiene la forma clave=valor"));
            return false;
        }
        const QString clave = linea.left(igual);
        if (!ClavesTexto.contains(clave) || valores.contains(clave)) {
            Motivo(motivo, QStringLiteral("La clave \"%1\" de la tarea no se espera").arg(clave));
            return false;
        }
        const auto valor = CampoCodificado::Decodificar(QStringView(linea).mid(igual + 1));
        if (!valor) {
            Motivo(motivo, QStringLiteral("El valor de \"%1\" de la tarea está mal codificado").arg(clave));
            return false;
        }
        valores.insert(clave, *valor);
    }
    for (const QString &clave : ClavesTexto) {
        if (!valores.contains(clave)) {
            Motivo(motivo, QStringLiteral("Falta la clave \"%1\" en la tarea").arg(clave));
            return false;
        }
    }

    QString claveMala;
    // Signs, blanks or too large a number mark the key as bad. The value returned may then be out
    // of range and be cut by the cast, which does no harm because a bad key discards the whole of
    // d.
    const auto numero = [&](const QString &clave, uint maximo) -> uint {
        bool ok = false;
        const uint n = valores.value(clave).toUInt(&ok);
        if ((!ok || n > maximo) && claveMala.isEmpty())
            claveMala = clave;
        return ok ? n : 0;
    };
    Datos d;
    const QString activa = valores.value(QStringLiteral("activa"));
    // Stricter than the column of the table: only the two forms Serializado writes are taken, so
    // "-1" is refused.
    if (activa != QLatin1String("1") && activa != QLatin1String("0"))
        claveMala = QStringLiteral("activa");
    d.activa = activa == QLatin1String("1");
    d.periodicidad = static_cast<quint8>(numero(QStringLiteral("periodicidad"), 255));
    d.horaInicio = valores.value(QStringLiteral("hora_inicio"));
    const QString inicio = valores.value(QStringLiteral("fecha_inicio"));
    // Empty means no start date, the counterpart of what Serializado writes; intervals are then
    // counted from ReferenciaSinInicio.
    d.fechaInicio = inicio.isEmpty() ? QDate() : QDate::fromString(inicio, FormatoFecha);
    if (!inicio.isEmpty() && !d.fechaInicio.isValid() && claveMala.isEmpty())
        claveMala = QStringLiteral("fecha_inicio");
    d.intervaloDias = static_cast<quint16>(numero(QStringLiteral("intervalo_dias"), 65535));
    d.intervaloSemanas = static_cast<quint16>(numero(QStringLiteral("intervalo_semanas"), 65535));
    d.diasSemana = static_cast<quint16>(numero(QStringLiteral("dias_semana"), 65535));
    d.diaMes = static_cast<quint8>(numero(QStringLiteral("dia_mes"), 255));
    d.ordinalMes = static_cast<quint8>(numero(QStringLiteral("ordinal_mes"), 255));
    d.diaSemanaMes = static_cast<quint16>(numero(QStringLiteral("dia_semana_mes"), 65535));
    d.meses = static_cast<quint16>(numero(QStringLiteral("meses"), 65535));
    d.diasAlerta = static_cast<quint16>(numero(QStringLiteral("dias_alerta"), 65535));

    const QString problema
        = claveMala.isEmpty() ? ValidarDatos(d) : QStringLiteral("el valor de \"%1\" no es válido").arg(claveMala);
    if (!problema.isEmpty()) {
        Motivo(motivo, QStringLiteral("El texto no describe una tarea: %1").arg(problema));
        return false;
    }
    m_nombre = valores.value(QStringLiteral("nombre"));
    m_datos = d;
    return true;
}

// Decides the day within the month; the caller has already checked the month itself. A diaMes
// other than 0 wins, and the ordinal and weekdays are then ignored.
bool TareaProgramada::EsDiaDelMes(const Datos &d, const QDate &dia)
{
    if (d.diaMes != 0) {
        // Without this, the minimum below would turn a day such as 40 into the last day of the
        // month.
        if (d.diaMes > 31)
            return false;
        // Day 29, 30 or 31 of a shorter month is that month's last day:
        // choosing "day 31" must not skip the months that lack it.
        return dia.day() == std::min<int>(d.diaMes, dia.daysInMonth());
    }
    if ((d.diaSemanaMes & BitDia(dia)) == 0)
        return false;
    // Days 1 to 7 are the first of their weekday, 8 to 14 the second, and so on: day 15 gives 14 /
    // 7 + 1 = 3. Each weekday is counted by itself, so Monday and Tuesday with ordinal 1 mean the
    // first Monday and the first Tuesday.
    if (d.ordinalMes >= 1 && d.ordinalMes <= 4)
        return (dia.day() - 1) / 7 + 1 == d.ordinalMes;
    // The last of its weekday is the day with no other a week later. In a month of 30 days, the
    // 24th gives 31 and qualifies, while the 23rd gives 30 and does not.
    if (d.ordinalMes == OrdinalUltimo)
        return dia.day() + 7 > dia.daysInMonth();
    return false;
}

// Looks only at the calendar: the hour, the active flag and the last run are the callers'
// business. No day before the start date qualifies, and the start date is also where the intervals
// are counted from.
bool TareaProgramada::EsDiaDeEjecucion(const Datos &d, const QDate &dia)
{
    if (!dia.isValid())
        return false;
    if (d.fechaInicio.isValid() && dia < d.fechaInicio)
        return false;
    const QDate referencia = d.fechaInicio.isValid() ? d.fechaInicio : ReferenciaSinInicio;
    switch (d.periodicidad) {
    case PeriodicidadDiaria:
        // An interval of 0 days means Monday to Friday, and it also has to be caught here because
        // Modulo would divide by it.
        if (d.intervaloDias == 0)
            return dia.dayOfWeek() <= 5;
        // With a start on the 1st and an interval of 3, the 4th is 3 days away and runs; the 5th
        // leaves 1 and does not.
        return Modulo(referencia.daysTo(dia), d.intervaloDias) == 0;
    case PeriodicidadSemanal: {
        if ((d.diasSemana & BitDia(dia)) == 0)
            return false;
        // An interval of 0 weeks (an up-down at its lowest) runs every week.
        const qint64 semanas = LunesDe(referencia).daysTo(LunesDe(dia)) / 7;
        // Weeks are counted from Monday to Monday, whatever weekday the start falls on. With a
        // start on a Thursday and an interval of 2, the following Monday is already in week 1 and
        // is left out; the Monday after it is in week 2 and runs.
        return Modulo(semanas, std::max<qint64>(d.intervaloSemanas, 1)) == 0;
    }
    case PeriodicidadMensual:
        // March tests bit 2, value 4. With no month chosen the task has no day at all.
        if ((d.meses & (1u << (dia.month() - 1))) == 0)
            return false;
        return EsDiaDelMes(d, dia);
    default:
        return false;
    }
}

// Finds the latest moment at which the hour struck and asks whether the last run is older than it.
// Only that one turn is considered, so a missed run stays due until the hour comes round the next
// day and is not made up later.
bool TareaProgramada::TocaEjecutar(const QDateTime &momento) const
{
    if (!m_datos.activa || m_datos.periodicidad > PeriodicidadMensual)
        return false;
    const QTime hora = LeerHora(m_datos.horaInicio);
    if (!hora.isValid())
        return false;
    const QDateTime ahora = Ingenuo(Ahora(momento));
    // Before the hour, the turn in question is yesterday's. With 23:30 as the hour and 00:10 on
    // Tuesday as the time, it is Monday 23:30, so Monday must be an execution day, not Tuesday.
    const QDate diaTurno = ahora.time() >= hora ? ahora.date() : ahora.date().addDays(-1);
    if (!EsDiaDeEjecucion(m_datos, diaTurno))
        return false;
    const QDateTime turno(diaTurno, hora, Qt::UTC);
    // A last run in the future, as after the clock was set back, counts as none; otherwise the
    // task would stay silent until the clock caught up. A run recorded in the very second of the
    // turn already covers it.
    return EsFechaCero(m_ultimaEjecucion) || UltimaEjecucionFutura(momento) || Ingenuo(m_ultimaEjecucion) < turno;
}

bool TareaProgramada::UltimaEjecucionFutura(const QDateTime &momento) const
{
    return !EsFechaCero(m_ultimaEjecucion) && Ingenuo(m_ultimaEjecucion) > Ingenuo(Ahora(momento));
}

// Tasks tied to starting or shutting down get their fixed text even when inactive; for the rest,
// "-" means that no run can be foreseen.
QString TareaProgramada::TextoProximaEjecucion(const QDateTime &momento) const
{
    if (m_datos.periodicidad == PeriodicidadAlIniciar)
        return QStringLiteral("Al iniciar el sistema");
    if (m_datos.periodicidad == PeriodicidadAlApagar)
        return QStringLiteral("Al apagar el sistema");
    const QTime hora = LeerHora(m_datos.horaInicio);
    if (!m_datos.activa || m_datos.periodicidad > PeriodicidadMensual || !hora.isValid())
        return QStringLiteral("-");

    QDateTime desde = Ingenuo(Ahora(momento));
    // As future runs are set aside, this concerns a run recorded in the current second. At
    // 08:00:00 with a run at 08:00:00, the search starts at 08:00:01, so the turn just taken is
    // not announced again.
    if (!EsFechaCero(m_ultimaEjecucion) && !UltimaEjecucionFutura(momento) && Ingenuo(m_ultimaEjecucion) >= desde)
        desde = Ingenuo(m_ultimaEjecucion).addSecs(1);
    QDate dia = desde.date();
    // A turn exactly at the starting moment still counts for today.
    if (QDateTime(dia, hora, Qt::UTC) < desde)
        dia = dia.addDays(1);
    // Jumping ahead keeps a distant start date from using up the days of the search below.
    if (m_datos.fechaInicio.isValid() && dia < m_datos.fechaInicio)
        dia = m_datos.fechaInicio;

    // Far enough for one whole cycle of the calendar: the interval of days,
    // the interval of weeks, or twelve months plus one.
    qint64 horizonte = 12 * 31 + 31;
    // The extra week lets an interval of 0 get past a weekend: 1 + 7 = 8 days. An interval of 10
    // searches 17 days, and two weeks give 14 + 7 = 21.
    if (m_datos.periodicidad == PeriodicidadDiaria)
        horizonte = std::max<qint64>(m_datos.intervaloDias, 1) + 7;
    else if (m_datos.periodicidad == PeriodicidadSemanal)
        horizonte = 7 * std::max<qint64>(m_datos.intervaloSemanas, 1) + 7;
    for (qint64 i = 0; i <= horizonte && dia.isValid(); ++i, dia = dia.addDays(1)) {
        if (EsDiaDeEjecucion(m_datos, dia))
            return QDateTime(dia, hora, Qt::UTC).toString(FormatoProxima);
    }
    // Reached when no day qualifies within a whole cycle, for instance a weekly task with no
    // weekday chosen.
    return QStringLiteral("-");
}

} // namespace nuvex

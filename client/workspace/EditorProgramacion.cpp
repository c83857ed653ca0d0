/*
 * Turns a scheduled task into the values of the schedule editor's controls and back again. Loading
 * lays the fields of the task's periodicity over the controls' defaults; building reads the fields
 * of the chosen periodicity into a fresh task and answers with that task or with a warning. Number
 * boxes travel as text and are parsed, rounded and narrowed to the field's width only when a task
 * is built. Nothing is kept between calls, so loading and building don't depend on each other's
 * order.
 */
#include "client/workspace/EditorProgramacion.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

using nuvex::TareaProgramada;

const QString EditorProgramacion::AvisoSemanal = QStringLiteral(
    "En la programación semanal es necesario escoger al menos un día de la semana para que la copia se ejecute.");
const QString EditorProgramacion::AvisoMensual = QStringLiteral(
    "En la programación mensual es necesario escoger al menos un mes del año para que la copia se ejecute.");
const QString EditorProgramacion::AvisoAlerta = QStringLiteral(
    "El dato para \"Generar alerta por falta de copia\" no es correcto. Debe ser un número del 1 al 99.");

namespace {

constexpr int NumeroOrdinales = 5;
constexpr int NumeroDiasSemana = 7;

// A start time as the task stores it ("HH:mm"), or in the looser forms a
// person or an older row may have written.
QTime LeerHora(const QString &texto)
{
    // Both patterns take one or two hour digits, so "8:05", "08:05" and "8:05:30" all read. Other
    // text ends as an invalid QTime, which the caller has to test.
    const QString limpio = texto.trimmed();
    for (const QString &formato : {QStringLiteral("H:mm"), QStringLiteral("H:mm:ss")}) {
        const QTime hora = QTime::fromString(limpio, formato);
        if (hora.isValid())
            return hora;
    }
    return {};
}

const QRegularExpression &NumeroAlPrincipio()
{
    // Takes "7", "7.", ".5" and "-3" but no exponent, so "1e3" matches only its "1". The group
    // leaves out the leading blanks, and the pattern is built once.
    static const QRegularExpression patron(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+))"));
    return patron;
}

template <typename T> T Acotado(qint64 valor)
{
    // Clamping before the cast keeps a large number from wrapping: 300 for a quint8 gives 255
    // instead of 44, and -3 gives 0.
    return static_cast<T>(std::clamp<qint64>(valor, 0, std::numeric_limits<T>::max()));
}

} // namespace

qint64 EditorProgramacion::LeerNumero(const QString &texto)
{
    const auto coincidencia = NumeroAlPrincipio().match(texto);
    if (!coincidencia.hasMatch())
        return 0;
    const double valor = coincidencia.captured(1).toDouble();
    if (!std::isfinite(valor))
        return 0;
    // nearbyint rounds halves to even in the default rounding mode.
    const double redondeado = std::nearbyint(std::clamp(valor, -1e15, 1e15));
    // The clamp to 1e15 keeps this cast within qint64, since casting a double beyond its range is
    // undefined. "2.5" ends as 2 and "3.5" as 4.
    return static_cast<qint64>(redondeado);
}

std::optional<double> EditorProgramacion::NumeroCompleto(const QString &texto)
{
    const auto coincidencia = NumeroAlPrincipio().match(texto);
    // What follows the matched number must be blank: " 7 " gives 7, while "7 x" and "1e3" leave
    // text over and give no number.
    if (!coincidencia.hasMatch() || !texto.mid(coincidencia.capturedEnd(0)).trimmed().isEmpty())
        return std::nullopt;
    return coincidencia.captured(1).toDouble();
}

EditorProgramacion::Controles EditorProgramacion::CargarTarea(const TareaProgramada *tarea, const QDateTime &ahora)
{
    Controles c;
    c.fechaInicio = ahora.date();
    if (!tarea) {
        c.hora = QTime(23, 59);
        return c;
    }

    // Start time and active flag are read ahead of the switch, so they come from the task even
    // when its periodicity has no panel.
    const QTime hora = LeerHora(tarea->HoraInicio());
    c.hora = hora.isValid() ? hora : ahora.time();
    c.activa = tarea->Activa();

    switch (tarea->Periodicidad()) {
    case TareaProgramada::PeriodicidadDiaria:
        // The interval also encodes the choice: 0 is working days, 1 is every day, and from 2 up
        // it is the number shown in the box.
        if (tarea->IntervaloDias() >= 2) {
            c.formaDiaria = FormaDiaria::Cada;
            c.textoDias = QString::number(tarea->IntervaloDias());
        } else {
            c.formaDiaria = tarea->IntervaloDias() == 1 ? FormaDiaria::TodosLosDias : FormaDiaria::Laborables;
        }
        // A task without a start date leaves the picker on today.
        if (tarea->FechaInicio().isValid())
            c.fechaInicio = tarea->FechaInicio();
        break;
    case TareaProgramada::PeriodicidadSemanal:
        c.periodicidad = TareaProgramada::PeriodicidadSemanal;
        // Keeps the seven weekday bits, so a stored 0x85 shows as 0x05, Monday and Wednesday.
        c.diasSemana = tarea->DiasSemana() & 0x7F;
        c.textoSemanas = QString::number(tarea->IntervaloSemanas());
        break;
    case TareaProgramada::PeriodicidadMensual:
        c.periodicidad = TareaProgramada::PeriodicidadMensual;
        // A day of 0 marks the ordinal form, which is why ConstruirTarea zeroes the fields of the
        // form not chosen.
        if (tarea->DiaMes() != 0) {
            c.textoDiaMes = QString::number(tarea->DiaMes());
        } else {
            c.formaDia = false;
            // An ordinal or weekday that names no entry leaves the first one,
            // so the lists never show an empty choice.
            if (tarea->OrdinalMes() >= 1 && tarea->OrdinalMes() <= NumeroOrdinales)
                c.ordinal = tarea->OrdinalMes() - 1;
            // The stored weekday is a single bit and the list wants its index: 4 selects index 2.
            // A value with several bits, such as 3, equals none of them and leaves index 0.
            for (int i = 0; i < NumeroDiasSemana; ++i) {
                if (tarea->DiaSemanaMes() == (1u << i))
                    c.diaSemana = i;
            }
        }
        c.meses = tarea->Meses() & 0xFFF;
        break;
    case TareaProgramada::PeriodicidadAlIniciar:
        c.periodicidad = TareaProgramada::PeriodicidadAlIniciar;
        c.textoAlerta = QString::number(tarea->DiasAlerta());
        break;
    default:
        // The shut-down task and unknown periodicities have no panel: the
        // controls keep their design state, a daily task from today.
        break;
    }
    return c;
}

EditorProgramacion::Construccion EditorProgramacion::ConstruirTarea(const Controles &c)
{
    auto tarea = std::make_shared<TareaProgramada>();
    QString aviso;
    switch (c.periodicidad) {
    case TareaProgramada::PeriodicidadDiaria:
        tarea->setPeriodicidad(TareaProgramada::PeriodicidadDiaria);
        switch (c.formaDiaria) {
        case FormaDiaria::TodosLosDias:
            tarea->setIntervaloDias(1);
            break;
        case FormaDiaria::Laborables:
            tarea->setIntervaloDias(0);
            break;
        case FormaDiaria::Cada:
            tarea->setIntervaloDias(Acotado<quint16>(LeerNumero(c.textoDias)));
            break;
        }
        tarea->setFechaInicio(c.fechaInicio);
        break;
    case TareaProgramada::PeriodicidadSemanal:
        tarea->setPeriodicidad(TareaProgramada::PeriodicidadSemanal);
        tarea->setIntervaloSemanas(Acotado<quint16>(LeerNumero(c.textoSemanas)));
        tarea->setDiasSemana(c.diasSemana);
        // Tests the mask as the task holds it after the setter, not the control's value.
        if (tarea->DiasSemana() == 0)
            aviso = AvisoSemanal;
        break;
    case TareaProgramada::PeriodicidadMensual:
        tarea->setPeriodicidad(TareaProgramada::PeriodicidadMensual);
        if (c.formaDia) {
            tarea->setDiaMes(Acotado<quint8>(LeerNumero(c.textoDiaMes)));
            tarea->setOrdinalMes(0);
            tarea->setDiaSemanaMes(0);
        } else {
            tarea->setDiaMes(0);
            // The lists count from 0 and the task's ordinal from 1, so index 4 is stored as 5.
            // Clamping first turns an empty choice of -1 into the first entry and keeps the
            // weekday shift below from being negative.
            tarea->setOrdinalMes(static_cast<quint8>(std::clamp(c.ordinal, 0, NumeroOrdinales - 1) + 1));
            tarea->setDiaSemanaMes(static_cast<quint16>(1u << std::clamp(c.diaSemana, 0, NumeroDiasSemana - 1)));
        }
        tarea->setMeses(c.meses);
        if (tarea->Meses() == 0)
            aviso = AvisoMensual;
        break;
    case TareaProgramada::PeriodicidadAlIniciar: {
        const auto alerta = NumeroCompleto(c.textoAlerta);
        // The limit applies before rounding, so "0.6" is refused although LeerNumero would make it
        // 1.
        if (!alerta || *alerta < 1)
            return {nullptr, AvisoAlerta};
        tarea->setPeriodicidad(TareaProgramada::PeriodicidadAlIniciar);
        tarea->setDiasAlerta(Acotado<quint16>(LeerNumero(c.textoAlerta)));
        break;
    }
    default:
        break;
    }
    tarea->setHoraInicio(c.hora.toString(QStringLiteral("HH:mm")));
    tarea->setActiva(c.activa);
    // A warning drops the half-built task, so the caller gets a task or a text, never both.
    if (!aviso.isEmpty())
        return {nullptr, aviso};
    return {tarea, {}};
}

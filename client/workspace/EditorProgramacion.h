#pragma once

#include "nuvex/catalogo/TareaProgramada.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

// What the schedule editor does, without a display: which values its
// controls show for a task, and which task the controls describe. The dialog
// (frmProgramacionTareas) only copies these values into and out of its
// widgets.
class EditorProgramacion
{
public:
    // The daily panel's three choices (Option6, Option7, Option8).
    enum class FormaDiaria { TodosLosDias, Laborables, Cada };

    // The values of the controls. The member defaults are the controls'
    // design state, which a task of an unknown periodicity leaves in place.
    // The number boxes hold their texts, read at construction by LeerNumero.
    struct Controles
    {
        quint8 periodicidad = nuvex::TareaProgramada::PeriodicidadDiaria; // Option1..Option4
        FormaDiaria formaDiaria = FormaDiaria::TodosLosDias;
        QString textoDias = QStringLiteral("2"); // Text1
        QDate fechaInicio; // DTPicker1
        QString textoSemanas = QStringLiteral("1"); // Text3
        quint16 diasSemana = 0; // Check1..Check7, Monday 1 ... Sunday 64
        bool formaDia = true; // Option9 with Text2, else Option10 with the lists
        QString textoDiaMes = QStringLiteral("1"); // Text2
        int ordinal = 0; // Combo1: "primer" ... "último"
        int diaSemana = 0; // Combo2: "lunes" ... "domingo"
        quint16 meses = 0; // Check8..Check19, January 1 ... December 2048
        QString textoAlerta = QStringLiteral("2"); // Text5
        QTime hora; // DTPicker5
        bool activa = true; // Check20
    };

    // A built task, or the warning that refused the controls.
    struct Construccion
    {
        nuvex::TareaProgramadaPtr tarea;
        QString aviso;
    };

    static constexpr int MaximoDias = 100;
    static constexpr int MaximoSemanas = 300;
    static constexpr int MaximoDiaMes = 31;

    static const QString AvisoSemanal;
    static const QString AvisoMensual;
    static const QString AvisoAlerta;

    // The controls for `tarea` (none: the editor's defaults); `ahora` gives
    // today for the start date and the time shown when the task's start
    // time does not read as one.
    static Controles CargarTarea(const nuvex::TareaProgramada *tarea, const QDateTime &ahora);

    // A new task from the controls (no database, no name, no last run), or
    // the warning of the first check the controls fail.
    static Construccion ConstruirTarea(const Controles &controles);

    // The decimal number at the start of the text ("." as the decimal
    // point, blanks before it skipped), rounded to a whole number with
    // halves to even; 0 when the text does not start with a number.
    static qint64 LeerNumero(const QString &texto);
    // The text's number when the whole text (blanks around it aside) is one.
    static std::optional<double> NumeroCompleto(const QString &texto);
};

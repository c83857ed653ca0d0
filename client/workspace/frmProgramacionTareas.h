#pragma once

#include "client/core/SesionBqz.h"
#include "client/workspace/EditorProgramacion.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QWidget;

// The schedule editor: edits one catalogue's task (periodicity, calendar,
// start time, enabled flag). It neither loads nor saves tasks; its callers
// do.
//
// How a caller uses it:
//
//     frmProgramacionTareas::setTarea(tarea);   // the task to edit, or nullptr
//     frmProgramacionTareas dialogo(owner);     // owner: the main window, or nullptr
//     dialogo.exec();
//     nuvex::TareaProgramadaPtr resultado = frmProgramacionTareas::Tarea();
//
// Tarea belongs to the editor, not to one dialog object: it keeps its value
// between showings and is replaced only by the caller, by "Aceptar" and by
// "Cancelar". A dialog reads it once, when it is shown. Afterwards it holds
//   - after "Aceptar": a new task built from the controls, also when nothing
//     was changed. It has no database, no name and no last run: the caller
//     sets BD and Nombre before TareaProgramada::Guardar;
//   - after "Cancelar" or Esc: nullptr;
//   - after the close box: the value it held when the dialog was shown (the
//     task handed in, or what the previous showing left for a caller that
//     set nothing).
// The catalogue editor hands in its schedule (or none) and takes any task
// it gets back as an edit; the application tracker sets nullptr before every
// showing, so it gets a task only from "Aceptar".
class frmProgramacionTareas : public QDialog
{
    Q_OBJECT
public:
    explicit frmProgramacionTareas(const SesionBqz &sesion, QWidget *parent = nullptr);
    ~frmProgramacionTareas() override;

    static nuvex::TareaProgramadaPtr Tarea();
    static void setTarea(nuvex::TareaProgramadaPtr tarea);

    // The load of a showing: the lists filled, the task's values shown.
    void LlenarCombos();
    void CargarTarea();
    // Shows the panel of the chosen periodicity and, except for the
    // start-up task, the start-time frame.
    void MostrarPanel();
    // Builds the task from the controls; on a refusal the warning is shown
    // and false comes back, Tarea untouched.
    bool ConstruirTarea();

public slots:
    void Aceptar();
    void Cancelar();
    void Ayuda();

protected:
    void showEvent(QShowEvent *evento) override;
    void keyPressEvent(QKeyEvent *evento) override;

private:
    const SesionBqz &m_sesion;
    QWidget *CrearEncabezado();
    QGroupBox *CrearPeriodicidad();
    QGroupBox *CrearOpciones();
    QWidget *CrearPanelDiario();
    QWidget *CrearPanelSemanal();
    QWidget *CrearPanelMensual();
    QWidget *CrearPanelInicio();
    QWidget *CrearPanelApagado();
    QGroupBox *CrearHoraInicio();
    QSpinBox *CrearCajaNumero(const char *caja, const char *flechas, int maximo, int caracteres);
    QRadioButton *CrearOpcion(const char *nombre, const QString &texto);
    QCheckBox *CrearCasilla(const char *nombre, const QString &texto);

    void ActualizarHabilitados();
    void Aplicar(const EditorProgramacion::Controles &controles);
    static void MostrarNumero(QSpinBox *caja, int maximo, const QString &texto);
    EditorProgramacion::Controles Leer() const;
    QRadioButton *OpcionPeriodicidad(quint8 periodicidad) const;

    QList<QRadioButton *> m_periodicidad; // Option1..Option4
    QGroupBox *m_marcoOpciones = nullptr; // Frame6
    QStackedWidget *m_paneles = nullptr;
    QWidget *m_panelDiario = nullptr; // Picture9
    QWidget *m_panelSemanal = nullptr; // Picture10
    QWidget *m_panelMensual = nullptr; // Picture4
    QWidget *m_panelInicio = nullptr; // Picture5
    QWidget *m_panelApagado = nullptr; // Picture11
    QRadioButton *m_todosLosDias = nullptr; // Option6
    QRadioButton *m_laborables = nullptr; // Option7
    QRadioButton *m_cada = nullptr; // Option8
    QSpinBox *m_dias = nullptr; // UpDown4 with Text1
    QDateEdit *m_fechaInicio = nullptr; // DTPicker1
    QSpinBox *m_semanas = nullptr; // UpDown3 with Text3
    QList<QCheckBox *> m_diasSemana; // Check1..Check7
    QRadioButton *m_formaDia = nullptr; // Option9
    QRadioButton *m_formaOrdinal = nullptr; // Option10
    QSpinBox *m_diaMes = nullptr; // UpDown1 with Text2
    QComboBox *m_ordinal = nullptr; // Combo1
    QComboBox *m_diaSemana = nullptr; // Combo2
    QList<QCheckBox *> m_meses; // Check8..Check19
    QLineEdit *m_alerta = nullptr; // Text5
    QGroupBox *m_marcoHora = nullptr;
    QTimeEdit *m_hora = nullptr; // DTPicker5
    QCheckBox *m_habilitada = nullptr; // Check20
    QPushButton *m_aceptar = nullptr; // Command7
    QPushButton *m_cancelar = nullptr; // Command5
    QPushButton *m_ayuda = nullptr; // Command6
};

/*
 * Lets the user edit one scheduled copy task and hands back a newly built one. The task held in
 * TareaEditor is turned into a Controles value by EditorProgramacion, Aplicar spreads that value
 * over the widgets, and Leer gathers it again for ConstruirTarea, which stores the result in the
 * same place. That holder is static and shared by all dialog objects, so a caller sets it before
 * the showing and reads it afterwards. The code here only moves values; turning them into a task,
 * or refusing them, is left to EditorProgramacion. Radio buttons, panels, titles and tick boxes
 * are matched by list position, so their orders must change together.
 */
#include "client/workspace/frmProgramacionTareas.h"

#include "client/core/UtilsGUIManual.h"
#include "client/workspace/EntradaHora.h"
#include "common/ControlesBasicos.h"
#include "common/Utilidades.h"
#include "plataforma/Reloj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using nuvex::TareaProgramada;

namespace {

// The characters typed into the alert days.
constexpr int kLargoAlerta = 2;

// Returns a reference so that setTarea can assign through it. As a function-local static, the
// pointer is created on the first call, whatever the order in which other globals are initialised,
// and it is null until something is set.
nuvex::TareaProgramadaPtr &TareaEditor()
{
    // The editor's one Tarea, shared by every showing.
    static nuvex::TareaProgramadaPtr tarea;
    return tarea;
}

const QString TextoEncabezado = QStringLiteral(
    "Programar una copia sirve para que ésta se ejecute automáticamente según las preferencias del usuario. Con las "
    "siguientes opciones usted puede ajustar parámetros como la periodicidad o la hora de inicio.");

// The position in this list is the combo index that travels as Controles::ordinal, from 0 for
// "primer" to 4 for "último"; reordering the texts would change the meaning of the index.
const QStringList Ordinales = {QStringLiteral("primer"), QStringLiteral("segundo"), QStringLiteral("tercer"),
    QStringLiteral("cuarto"), QStringLiteral("último")};
// Same days and order as DiasCasillas, in lower case because they continue the phrase "El primer
// ...". The index, 0 for lunes, travels as Controles::diaSemana.
const QStringList DiasLista = {QStringLiteral("lunes"), QStringLiteral("martes"), QStringLiteral("miércoles"),
    QStringLiteral("jueves"), QStringLiteral("viernes"), QStringLiteral("sábado"), QStringLiteral("domingo")};
// The position gives each day its bit in the weekly mask: Lunes is bit 0 (value 1) and Domingo is
// bit 6 (value 64).
const QStringList DiasCasillas = {QStringLiteral("Lunes"), QStringLiteral("Martes"), QStringLiteral("Miércoles"),
    QStringLiteral("Jueves"), QStringLiteral("Viernes"), QStringLiteral("Sábado"), QStringLiteral("Domingo")};
// The position gives each month its bit in the monthly mask: Ene is bit 0 and Dic is bit 11 (value
// 2048).
const QStringList MesesCasillas = {QStringLiteral("Ene"), QStringLiteral("Feb"), QStringLiteral("Mar"),
    QStringLiteral("Abr"), QStringLiteral("Mayo"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Ago"),
    QStringLiteral("Sep"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dic")};

// The options frame's caption for each periodicity button.
const QStringList TitulosOpciones = {QStringLiteral("Realizar esta tarea"),
    QStringLiteral("Copiar estos días de la semana"), QStringLiteral("Copiar el siguiente día de los siguientes meses"),
    QStringLiteral("Copiar al iniciar el sistema")};

// Packs the ticks into a mask in which box i owns bit i. With only Lunes and Miércoles ticked the
// result is 1 + 4 = 5. The mask has room for 16 boxes; the longer of the two lists has 12.
quint16 Marcadas(const QList<QCheckBox *> &casillas)
{
    quint16 bits = 0;
    for (int i = 0; i < casillas.size(); ++i) {
        if (casillas.at(i)->isChecked())
            bits |= static_cast<quint16>(1u << i);
    }
    return bits;
}

// The reverse of Marcadas. A bit is present when OR-ing it in changes nothing: with bits = 5, box
// 1 gives 5 | 2 = 7 and is cleared, while box 2 gives 5 | 4 = 5 and is ticked. Every box is
// written either way, so no tick of an earlier load survives.
void Marcar(const QList<QCheckBox *> &casillas, quint16 bits)
{
    for (int i = 0; i < casillas.size(); ++i)
        casillas.at(i)->setChecked((bits | (1u << i)) == bits);
}

} // namespace

// Builds the widgets, connects them and then shows the values that belong to no task. The shared
// Tarea is not read here but in showEvent, so it may still be replaced between construction and
// showing. The session is kept by reference and must outlive the dialog.
frmProgramacionTareas::frmProgramacionTareas(const SesionBqz &sesion, QWidget *parent)
    : QDialog(parent,
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("frmProgramacionTareas"));
    setWindowTitle(QStringLiteral("Programar Copia"));

    auto *cuerpo = new QWidget(this);
    auto *rejilla = new QGridLayout(cuerpo);
    // Created in the order Tab walks them: periodicity, its options, the
    // start time.
    rejilla->addWidget(CrearPeriodicidad(), 0, 0);
    // Spans two rows, so the options stand beside both the periodicity and the start time.
    rejilla->addWidget(CrearOpciones(), 0, 1, 2, 1);
    rejilla->addWidget(CrearHoraInicio(), 1, 0);
    rejilla->setRowStretch(2, 1);

    m_habilitada = CrearCasilla("Check20", QStringLiteral("Tarea habilitada"));
    m_aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("Command7"));
    m_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    m_cancelar->setObjectName(QStringLiteral("Command5"));
    m_ayuda = new QPushButton(QStringLiteral("Ayuda"), this);
    m_ayuda->setObjectName(QStringLiteral("Command6"));
    // Enter accepts wherever the focus is; no other button takes it over.
    for (QPushButton *boton : {m_aceptar, m_cancelar, m_ayuda})
        boton->setAutoDefault(false);
    m_aceptar->setDefault(true);
    auto *botones = new QHBoxLayout;
    botones->setContentsMargins(9, 0, 9, 9);
    botones->addWidget(m_habilitada);
    botones->addStretch(1);
    botones->addWidget(m_aceptar);
    botones->addWidget(m_cancelar);
    botones->addWidget(m_ayuda);

    auto *linea = new QFrame(this);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);

    QWidget *encabezado = CrearEncabezado();
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);
    principal->addWidget(encabezado);
    principal->addWidget(linea);
    principal->addWidget(cuerpo);
    principal->addLayout(botones);
    // Ties the dialog to its layout's size hint, so the user cannot resize it.
    principal->setSizeConstraint(QLayout::SetFixedSize);

    // The header spans the body's width and wraps within it.
    ensurePolished();
    // The height of a word-wrapped label depends on its width. The body's width is therefore
    // measured first, once all its panels exist, and the header's height is worked out from it.
    const int ancho = cuerpo->sizeHint().width();
    encabezado->setFixedWidth(ancho);
    encabezado->setFixedHeight(encabezado->heightForWidth(ancho));

    // A change of choice toggles two buttons, the one released and the one chosen; only the latter
    // switches the panel.
    for (QRadioButton *opcion : m_periodicidad) {
        connect(opcion, &QRadioButton::toggled, this, [this](bool marcada) {
            if (marcada)
                MostrarPanel();
        });
    }
    // No filter is needed on these: ActualizarHabilitados reads the current state afresh, so
    // running it for both buttons of a change does no harm.
    for (QRadioButton *opcion : {m_todosLosDias, m_laborables, m_cada, m_formaDia, m_formaOrdinal})
        connect(opcion, &QRadioButton::toggled, this, &frmProgramacionTareas::ActualizarHabilitados);
    connect(m_aceptar, &QPushButton::clicked, this, &frmProgramacionTareas::Aceptar);
    connect(m_cancelar, &QPushButton::clicked, this, &frmProgramacionTareas::Cancelar);
    connect(m_ayuda, &QPushButton::clicked, this, &frmProgramacionTareas::Ayuda);

    // The lists come first because Aplicar selects by index, and an index has no effect on an
    // empty combo.
    LlenarCombos();
    Aplicar(EditorProgramacion::CargarTarea(nullptr, plataforma::Reloj::Actual()->Ahora()));
}

frmProgramacionTareas::~frmProgramacionTareas() = default;

// Returns the pointer by value, so a caller keeps the task it got even if a later showing replaces
// the shared one.
nuvex::TareaProgramadaPtr frmProgramacionTareas::Tarea()
{
    return TareaEditor();
}

// A null pointer is a valid value and means that there is no task to edit.
void frmProgramacionTareas::setTarea(nuvex::TareaProgramadaPtr tarea)
{
    TareaEditor() = std::move(tarea);
}

// The colours are fixed to black on white whatever the desktop theme. A label does not paint its
// own background by default, hence the auto-fill; without it the white would not show.
QWidget *frmProgramacionTareas::CrearEncabezado()
{
    QLabel *encabezado = ControlesBasicos::Etiqueta(this, QString(), TextoEncabezado);
    encabezado->setObjectName(QStringLiteral("Encabezado"));
    encabezado->setWordWrap(true);
    encabezado->setMargin(9);
    encabezado->setAutoFillBackground(true);
    QPalette blanco = encabezado->palette();
    blanco.setColor(QPalette::Window, Qt::white);
    blanco.setColor(QPalette::WindowText, Qt::black);
    encabezado->setPalette(blanco);
    return encabezado;
}

// The button starts as a child of the dialog and moves to the frame or panel whose layout takes it
// in. That move matters: radio buttons exclude each other among siblings, so the periodicity, the
// daily forms and the monthly forms each become a group of their own.
QRadioButton *frmProgramacionTareas::CrearOpcion(const char *nombre, const QString &texto)
{
    auto *opcion = new QRadioButton(texto, this);
    opcion->setObjectName(QString::fromLatin1(nombre));
    return opcion;
}

QCheckBox *frmProgramacionTareas::CrearCasilla(const char *nombre, const QString &texto)
{
    auto *casilla = new QCheckBox(texto, this);
    casilla->setObjectName(QString::fromLatin1(nombre));
    return casilla;
}

// The name in "flechas" goes to the spin box and the one in "caja" to the line edit inside it.
// "caracteres" limits the text, and MostrarNumero may widen both that limit and the range later.
QSpinBox *frmProgramacionTareas::CrearCajaNumero(const char *caja, const char *flechas, int maximo, int caracteres)
{
    // The box is locked against typing: only the arrows (buttons, keys or
    // wheel) change it, and never below 1, since 0 days would be stored as
    // the working-days code, day 0 as the ordinal form and 0 weeks would
    // never run.
    auto *numero = new QSpinBox(this);
    numero->setObjectName(QString::fromLatin1(flechas));
    numero->setRange(1, maximo);
    numero->setAlignment(Qt::AlignRight);
    // The lock is put on the inner line edit because a read-only QSpinBox would refuse its arrows
    // as well.
    auto *texto = numero->findChild<QLineEdit *>();
    texto->setObjectName(QString::fromLatin1(caja));
    texto->setReadOnly(true);
    texto->setMaxLength(caracteres);
    return numero;
}

QGroupBox *frmProgramacionTareas::CrearPeriodicidad()
{
    auto *marco = new QGroupBox(QStringLiteral("Periodicidad"), this);
    auto *columna = new QVBoxLayout(marco);
    // The position in this list is the periodicity number itself: Diaria is 0 and "Al iniciar el
    // equipo" is 3. Leer stores it, OpcionPeriodicidad looks it up, and MostrarPanel uses it to
    // index the titles and the panels.
    m_periodicidad = {CrearOpcion("Option1", QStringLiteral("Diaria")),
        CrearOpcion("Option2", QStringLiteral("Semanal")), CrearOpcion("Option3", QStringLiteral("Mensual")),
        CrearOpcion("Option4", QStringLiteral("Al iniciar el equipo"))};
    for (QRadioButton *opcion : m_periodicidad)
        columna->addWidget(opcion);
    columna->addStretch(1);
    return marco;
}

QGroupBox *frmProgramacionTareas::CrearHoraInicio()
{
    m_marcoHora = new QGroupBox(QStringLiteral("Hora de inicio"), this);
    auto *fila = new QHBoxLayout(m_marcoHora);
    m_hora = new QTimeEdit(this);
    m_hora->setObjectName(QStringLiteral("DTPicker5"));
    m_hora->setDisplayFormat(QStringLiteral("HH:mm"));
    new EntradaHora(m_hora);
    QLabel *etiqueta = ControlesBasicos::Etiqueta(this, QString(), QStringLiteral("Hora de inicio (hh:mm):"));
    etiqueta->setBuddy(m_hora);
    fila->addWidget(etiqueta);
    fila->addWidget(m_hora);
    fila->addStretch(1);
    // Hidden for the start-up task without the dialog changing its size.
    QSizePolicy politica = m_marcoHora->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    m_marcoHora->setSizePolicy(politica);
    return m_marcoHora;
}

// The frame gets its title later, from MostrarPanel. The stacked widget asks for the room of its
// largest page, so switching the periodicity does not resize the dialog.
QGroupBox *frmProgramacionTareas::CrearOpciones()
{
    m_marcoOpciones = new QGroupBox(this);
    m_marcoOpciones->setObjectName(QStringLiteral("Frame6"));
    m_paneles = new QStackedWidget(this);
    m_panelDiario = CrearPanelDiario();
    m_panelSemanal = CrearPanelSemanal();
    m_panelMensual = CrearPanelMensual();
    m_panelInicio = CrearPanelInicio();
    m_panelApagado = CrearPanelApagado();
    for (QWidget *panel : {m_panelDiario, m_panelSemanal, m_panelMensual, m_panelInicio, m_panelApagado})
        m_paneles->addWidget(panel);
    auto *columna = new QVBoxLayout(m_marcoOpciones);
    columna->addWidget(m_paneles);
    return m_marcoOpciones;
}

// Three exclusive daily forms share one start date. The day count is enabled only with "Cada",
// while the date stays editable for all three.
QWidget *frmProgramacionTareas::CrearPanelDiario()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture9"));
    m_todosLosDias = CrearOpcion("Option6", QStringLiteral("Todos los días"));
    m_laborables = CrearOpcion("Option7", QStringLiteral("Los días laborables"));
    m_cada = CrearOpcion("Option8", QStringLiteral("Cada"));
    m_dias = CrearCajaNumero("Text1", "UpDown4", EditorProgramacion::MaximoDias, 3);
    m_fechaInicio = new QDateEdit(this);
    m_fechaInicio->setObjectName(QStringLiteral("DTPicker1"));
    m_fechaInicio->setCalendarPopup(true);
    m_fechaInicio->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The calendar names its months and days in Spanish, weeks from Monday,
    // whatever the system's language.
    m_fechaInicio->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
    QLabel *fecha = ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("Fecha de inicio:"));
    fecha->setBuddy(m_fechaInicio);

    auto *rejilla = new QGridLayout(panel);
    rejilla->addWidget(m_todosLosDias, 0, 0, 1, 3);
    rejilla->addWidget(m_laborables, 1, 0, 1, 3);
    rejilla->addWidget(m_cada, 2, 0);
    rejilla->addWidget(m_dias, 2, 1);
    rejilla->addWidget(ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("días")), 2, 2);
    rejilla->addWidget(fecha, 3, 0, 1, 2);
    rejilla->addWidget(m_fechaInicio, 3, 2);
    rejilla->setColumnStretch(3, 1);
    rejilla->setRowStretch(4, 1);
    return panel;
}

// Fills m_diasSemana in the order of DiasCasillas, which is what makes a box's position equal to
// its bit in Marcadas and Marcar.
QWidget *frmProgramacionTareas::CrearPanelSemanal()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture10"));
    m_semanas = CrearCajaNumero("Text3", "UpDown3", EditorProgramacion::MaximoSemanas, 3);
    auto *rejilla = new QGridLayout(panel);
    auto *cada = new QHBoxLayout;
    cada->addWidget(ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("Cada")));
    cada->addWidget(m_semanas);
    cada->addWidget(ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("semanas")));
    cada->addStretch(1);
    rejilla->addLayout(cada, 0, 0, 1, 4);
    for (int i = 0; i < DiasCasillas.size(); ++i) {
        // Held in a local variable because CrearCasilla receives a bare pointer into it.
        const QByteArray nombre = "Check" + QByteArray::number(i + 1);
        m_diasSemana << CrearCasilla(nombre.constData(), DiasCasillas.at(i));
        // Four boxes to a row, below the weeks line in row 0: Domingo, i = 6, lands in row 1 + 6 /
        // 4 = 2, column 6 % 4 = 2.
        rejilla->addWidget(m_diasSemana.last(), 1 + i / 4, i % 4);
    }
    rejilla->setRowStretch(3, 1);
    return panel;
}

// Offers either a fixed day of the month or an ordinal weekday, and one set of months that serves
// both. The combos stay empty here; LlenarCombos fills them.
QWidget *frmProgramacionTareas::CrearPanelMensual()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture4"));
    m_formaDia = CrearOpcion("Option9", QStringLiteral("Día"));
    m_diaMes = CrearCajaNumero("Text2", "UpDown1", EditorProgramacion::MaximoDiaMes, 2);
    m_formaOrdinal = CrearOpcion("Option10", QStringLiteral("El"));
    m_ordinal = new QComboBox(this);
    m_ordinal->setObjectName(QStringLiteral("Combo1"));
    m_diaSemana = new QComboBox(this);
    m_diaSemana->setObjectName(QStringLiteral("Combo2"));

    auto *columna = new QVBoxLayout(panel);
    auto *dia = new QHBoxLayout;
    dia->addWidget(m_formaDia);
    dia->addWidget(m_diaMes);
    dia->addStretch(1);
    columna->addLayout(dia);
    auto *ordinal = new QHBoxLayout;
    ordinal->addWidget(m_formaOrdinal);
    ordinal->addWidget(m_ordinal);
    ordinal->addWidget(m_diaSemana);
    ordinal->addStretch(1);
    columna->addLayout(ordinal);
    columna->addWidget(ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("de los meses:")));
    auto *meses = new QGridLayout;
    for (int i = 0; i < MesesCasillas.size(); ++i) {
        // The names go on after the seven weekday boxes: Sep, i = 8, is Check16 and stands in row
        // 8 / 6 = 1, column 8 % 6 = 2.
        const QByteArray nombre = "Check" + QByteArray::number(i + 8);
        m_meses << CrearCasilla(nombre.constData(), MesesCasillas.at(i));
        meses->addWidget(m_meses.last(), i / 6, i % 6);
    }
    columna->addLayout(meses);
    columna->addStretch(1);
    return panel;
}

// The alert days are an ordinary text box without a validator, unlike the arrow-driven counts.
// Whatever is typed reaches EditorProgramacion as text through Leer.
QWidget *frmProgramacionTareas::CrearPanelInicio()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture5"));
    m_alerta = new QLineEdit(QStringLiteral("2"), this);
    m_alerta->setObjectName(QStringLiteral("Text5"));
    m_alerta->setMaxLength(kLargoAlerta);
    m_alerta->setAlignment(Qt::AlignCenter);
    m_alerta->setFixedWidth(m_alerta->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);

    QLabel *explicacion = ControlesBasicos::Etiqueta(
        panel, QString(), QStringLiteral("La copia se llevará a cabo cada vez que se arranque el sistema"));
    explicacion->setWordWrap(true);
    auto *columna = new QVBoxLayout(panel);
    columna->addWidget(explicacion);
    columna->addWidget(ControlesBasicos::Etiqueta(
        panel, QString(), QStringLiteral("Generar alerta por falta de copia si transcurren")));
    auto *fila = new QHBoxLayout;
    fila->addWidget(m_alerta);
    fila->addWidget(ControlesBasicos::Etiqueta(panel, QString(), QStringLiteral("días sin copia de seguridad")));
    fila->addStretch(1);
    columna->addLayout(fila);
    columna->addStretch(1);
    return panel;
}

QWidget *frmProgramacionTareas::CrearPanelApagado()
{
    // Built like the start-up panel but never shown: the shut-down task
    // cannot be chosen here.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Picture11"));
    auto *alerta = new QLineEdit(QStringLiteral("2"), panel);
    alerta->setMaxLength(2);
    alerta->setAlignment(Qt::AlignCenter);
    auto *columna = new QVBoxLayout(panel);
    QLabel *explicacion = ControlesBasicos::Etiqueta(
        panel, QString(), QStringLiteral("(Desactivado) La copia se llevará a cabo al apagar el sistema"));
    explicacion->setWordWrap(true);
    columna->addWidget(explicacion);
    columna->addWidget(ControlesBasicos::Etiqueta(
        panel, QString(), QStringLiteral("Generar alerta por falta de copia si transcurren")));
    columna->addWidget(alerta);
    columna->addStretch(1);
    return panel;
}

// Clears before adding, because it runs in the constructor and again at each showing, and the
// entries would otherwise pile up. It also resets both selections to the first entry, so Aplicar
// has to follow it to show a task's own values.
void frmProgramacionTareas::LlenarCombos()
{
    // Filled quietly, then set explicitly: Qt would otherwise pick the first
    // entry on its own and announce it.
    const QSignalBlocker bloqueo1(m_ordinal);
    const QSignalBlocker bloqueo2(m_diaSemana);
    m_ordinal->clear();
    m_ordinal->addItems(Ordinales);
    m_ordinal->setCurrentIndex(0);
    m_diaSemana->clear();
    m_diaSemana->addItems(DiasLista);
    m_diaSemana->setCurrentIndex(0);
}

// The pointer returned by Tarea() lives until the whole expression ends, so the raw pointer stays
// valid during the call. With no task set, the null goes through and the constructor's starting
// values come back.
void frmProgramacionTareas::CargarTarea()
{
    Aplicar(EditorProgramacion::CargarTarea(Tarea().get(), plataforma::Reloj::Actual()->Ahora()));
}

// A number without a button falls back to the first one: 4 selects Diaria, and from then on Leer
// reports 0.
QRadioButton *frmProgramacionTareas::OpcionPeriodicidad(quint8 periodicidad) const
{
    return m_periodicidad.value(periodicidad, m_periodicidad.first());
}

// Derives everything from the checked button, taking the first periodicity if none is checked. The
// list of panels must follow the order of m_periodicidad; the shut-down panel is not in it and so
// cannot come up.
void frmProgramacionTareas::MostrarPanel()
{
    int elegida = 0;
    for (int i = 0; i < m_periodicidad.size(); ++i) {
        if (m_periodicidad.at(i)->isChecked())
            elegida = i;
    }
    const QList<QWidget *> paneles = {m_panelDiario, m_panelSemanal, m_panelMensual, m_panelInicio};
    m_marcoOpciones->setTitle(TitulosOpciones.at(elegida));
    m_paneles->setCurrentWidget(paneles.at(elegida));
    m_marcoHora->setVisible(elegida != TareaProgramada::PeriodicidadAlIniciar);
}

// Only greys controls out. A disabled box keeps its value and Leer still reads it, so switching
// between forms loses nothing; the form flags in Controles tell which value counts.
void frmProgramacionTareas::ActualizarHabilitados()
{
    const bool cada = m_cada->isChecked();
    m_dias->setEnabled(cada);
    const bool dia = m_formaDia->isChecked();
    m_diaMes->setEnabled(dia);
    m_ordinal->setEnabled(!dia);
    m_diaSemana->setEnabled(!dia);
}

// Shows a stored number even when it lies outside what the arrows allow. If the text reads as 40
// and maximo is 31, the range becomes 1 to 40; if it reads as 0, the range starts at 0. Negative
// numbers are shown as 0.
void frmProgramacionTareas::MostrarNumero(QSpinBox *caja, int maximo, const QString &texto)
{
    // The arrows stop at the box's own range; a stored value beyond it is
    // shown as it is, and the range stretches to hold it.
    const int valor = static_cast<int>(
        std::clamp<qint64>(EditorProgramacion::LeerNumero(texto), 0, std::numeric_limits<int>::max()));
    // Must come before setValue, which would otherwise clamp the number to the old range. It
    // starts from maximo each time, so a later, ordinary value brings the normal range back.
    caja->setRange(std::min(1, valor), std::max(maximo, valor));
    // A box made for three characters would cut 1000 short, so its limit grows to 4. The limit
    // never shrinks again, which does not matter because nobody can type here.
    if (auto *linea = caja->findChild<QLineEdit *>())
        linea->setMaxLength(std::max(linea->maxLength(), static_cast<int>(QString::number(valor).size())));
    caja->setValue(valor);
}

// Writes every control, so nothing of an earlier load remains. Checking one radio button releases
// the others of its group.
void frmProgramacionTareas::Aplicar(const EditorProgramacion::Controles &c)
{
    using Forma = EditorProgramacion::FormaDiaria;
    OpcionPeriodicidad(c.periodicidad)->setChecked(true);
    (c.formaDiaria == Forma::Cada                ? m_cada
            : c.formaDiaria == Forma::Laborables ? m_laborables
                                                 : m_todosLosDias)
        ->setChecked(true);
    MostrarNumero(m_dias, EditorProgramacion::MaximoDias, c.textoDias);
    m_fechaInicio->setDate(c.fechaInicio);
    MostrarNumero(m_semanas, EditorProgramacion::MaximoSemanas, c.textoSemanas);
    Marcar(m_diasSemana, c.diasSemana);
    (c.formaDia ? m_formaDia : m_formaOrdinal)->setChecked(true);
    MostrarNumero(m_diaMes, EditorProgramacion::MaximoDiaMes, c.textoDiaMes);
    m_ordinal->setCurrentIndex(c.ordinal);
    m_diaSemana->setCurrentIndex(c.diaSemana);
    Marcar(m_meses, c.meses);
    // The box's length limits typing; a stored count is shown whole.
    m_alerta->setMaxLength(std::max(kLargoAlerta, static_cast<int>(c.textoAlerta.size())));
    // Follows the new limit because a line edit cuts text to its maximum length: "120" would turn
    // into "12" under the normal limit of two.
    m_alerta->setText(c.textoAlerta);
    m_hora->setTime(c.hora);
    m_habilitada->setChecked(c.activa);
    // Called outright because a button that was already checked sends no toggled signal, and the
    // connected handlers would then not run.
    ActualizarHabilitados();
    MostrarPanel();
}

// The mirror of Aplicar: each field set there is collected here, including those of panels not on
// view. Numbers are passed on as text, without any check.
EditorProgramacion::Controles frmProgramacionTareas::Leer() const
{
    using Forma = EditorProgramacion::FormaDiaria;
    EditorProgramacion::Controles c;
    for (int i = 0; i < m_periodicidad.size(); ++i) {
        if (m_periodicidad.at(i)->isChecked())
            c.periodicidad = static_cast<quint8>(i);
    }
    c.formaDiaria = m_cada->isChecked() ? Forma::Cada
        : m_laborables->isChecked()     ? Forma::Laborables
                                        : Forma::TodosLosDias;
    // The spin boxes have no prefix or suffix, so their text is the bare number.
    c.textoDias = m_dias->text();
    c.fechaInicio = m_fechaInicio->date();
    c.textoSemanas = m_semanas->text();
    c.diasSemana = Marcadas(m_diasSemana);
    c.formaDia = !m_formaOrdinal->isChecked();
    c.textoDiaMes = m_diaMes->text();
    c.ordinal = m_ordinal->currentIndex();
    c.diaSemana = m_diaSemana->currentIndex();
    c.meses = Marcadas(m_meses);
    c.textoAlerta = m_alerta->text();
    c.hora = m_hora->time();
    c.activa = m_habilitada->isChecked();
    return c;
}

// An empty task in the result means a refusal, and aviso then carries the text to show. On success
// only the shared pointer is replaced; the task handed in is not written to, so whoever still
// holds it sees its old values.
bool frmProgramacionTareas::ConstruirTarea()
{
    const EditorProgramacion::Construccion hecha = EditorProgramacion::ConstruirTarea(Leer());
    if (!hecha.tarea) {
        Utilidades::MostrarMensaje(hecha.aviso, Utilidades::Indicadores::IconoAviso);
        return false;
    }
    setTarea(hecha.tarea);
    return true;
}

// After a refusal the dialog stays open with the user's entries intact, ready to be corrected.
void frmProgramacionTareas::Aceptar()
{
    if (ConstruirTarea())
        accept();
}

// Clears the task before closing, so the caller finds nullptr as soon as exec() returns. The close
// box reaches reject() without passing through here, which is why it leaves Tarea alone.
void frmProgramacionTareas::Cancelar()
{
    setTarea(nullptr);
    reject();
}

void frmProgramacionTareas::Ayuda()
{
    UtilsGUI::AbrirManual(m_sesion, QStringLiteral("tareas_programadas"));
}

void frmProgramacionTareas::showEvent(QShowEvent *evento)
{
    // Each showing is a load: Tarea is read here, once. A window manager's
    // restore of a minimised dialog is no new showing.
    if (!evento->spontaneous()) {
        // The lists must be filled before the task is loaded, since filling them resets their
        // selection.
        LlenarCombos();
        CargarTarea();
        // Asks the controls and not the task, so the focus lands on the button really checked,
        // even with no task or after the fallback in OpcionPeriodicidad.
        OpcionPeriodicidad(Leer().periodicidad)->setFocus();
    }
    QDialog::showEvent(evento);
}

void frmProgramacionTareas::keyPressEvent(QKeyEvent *evento)
{
    // Esc is "Cancelar" (no task), unlike the close box, which leaves Tarea
    // as it was; Qt would send both to reject().
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        Cancelar();
        return;
    }
    // The remaining keys keep QDialog's handling, including Enter, which presses the default
    // button, Aceptar.
    QDialog::keyPressEvent(evento);
}

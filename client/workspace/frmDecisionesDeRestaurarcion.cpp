/*
 * Gathers how a restore is to be done and hands the answer over through the global
 * objOpcionesRestauracion, not through members of the dialog. The first show empties the global
 * and proposes the home folder, and ElegirUbicacion keeps the folder controls in step with the
 * radio buttons. Restaurar checks the base folder, fills a new options object and only then
 * publishes it and accepts. Cancelling empties the global again. The close box runs through the
 * same reject() but leaves the global alone, which closeEvent signals with m_cerrandoPorCaja.
 */
#include "client/workspace/frmDecisionesDeRestaurarcion.h"

#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Restaurar replaces the object instead of editing it, so a copy of the pointer taken earlier
// keeps its own options.
nuvex::OpcionesRestauracionPtr objOpcionesRestauracion;

frmDecisionesDeRestaurarcion::frmDecisionesDeRestaurarcion(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDecisionesDeRestaurarcion"));
    setWindowTitle(QStringLiteral("Opciones de restauración"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *ubicacion = new QGroupBox(QStringLiteral("Ubicación"), this);
    m_originales = new QRadioButton(QStringLiteral("Restaurar archivos en ubicaciones originales"), ubicacion);
    m_originales->setObjectName(QStringLiteral("optOriginales"));
    m_base
        = new QRadioButton(QStringLiteral("Reproducir estructura de carpetas a partir de una carpeta base"), ubicacion);
    m_base->setObjectName(QStringLiteral("optCarpetaBase"));
    m_etiquetaBase = new QLabel(QStringLiteral("Carpeta base"), ubicacion);
    m_carpeta = new QLineEdit(ubicacion);
    m_carpeta->setObjectName(QStringLiteral("txtCarpetaBase"));
    m_examinar = new QPushButton(QStringLiteral("&Examinar"), ubicacion);
    m_examinar->setObjectName(QStringLiteral("cmdExaminar"));
    // An auto-default button becomes the default while it has the focus and would take the Enter
    // key away from Restaurar.
    m_examinar->setAutoDefault(false);
    auto *rejilla = new QGridLayout(ubicacion);
    rejilla->addWidget(m_originales, 0, 0, 1, 3);
    rejilla->addWidget(m_base, 1, 0, 1, 3);
    rejilla->addWidget(m_etiquetaBase, 2, 0);
    rejilla->addWidget(m_carpeta, 2, 1);
    rejilla->addWidget(m_examinar, 2, 2);

    auto *atributos = new QGroupBox(QStringLiteral("Atributos"), this);
    m_atributos = new QCheckBox(QStringLiteral("Conservar atributos originales"), atributos);
    m_atributos->setObjectName(QStringLiteral("chkAtributos"));
    m_fechas = new QCheckBox(QStringLiteral("Conservar Fechas "), atributos);
    m_fechas->setObjectName(QStringLiteral("chkFechas"));
    auto *enAtributos = new QHBoxLayout(atributos);
    enAtributos->addWidget(m_atributos);
    enAtributos->addWidget(m_fechas);
    m_avisar = new QCheckBox(QStringLiteral("Avisarme antes de sobreescribir archivos ya existentes"), this);
    m_avisar->setObjectName(QStringLiteral("chkAvisar"));

    auto *restaurar = new QPushButton(QStringLiteral("&Restaurar"), this);
    restaurar->setObjectName(QStringLiteral("cmdRestaurar"));
    restaurar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cancelar->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(restaurar);
    botones->addWidget(cancelar);

    auto *todo = new QVBoxLayout(this);
    todo->addWidget(ubicacion);
    todo->addWidget(atributos);
    todo->addWidget(m_avisar);
    todo->addLayout(botones);

    m_originales->setChecked(true);
    m_atributos->setChecked(true);
    m_fechas->setChecked(true);
    m_avisar->setChecked(true);
    // The initial setChecked ran before the connection below existed, so the folder controls get
    // their first enabled state from this direct call.
    ElegirUbicacion();

    // One connection serves both radio buttons: they share a parent and exclude each other, so
    // choosing either one toggles m_originales.
    connect(m_originales, &QRadioButton::toggled, this, &frmDecisionesDeRestaurarcion::ElegirUbicacion);
    connect(m_examinar, &QPushButton::clicked, this, &frmDecisionesDeRestaurarcion::Examinar);
    connect(restaurar, &QPushButton::clicked, this, &frmDecisionesDeRestaurarcion::Restaurar);
    connect(cancelar, &QPushButton::clicked, this, &frmDecisionesDeRestaurarcion::reject);
    // The sizes are in twips, 1/1440 of an inch: at 96 dpi, 15 twips make a pixel and 7305 x 4650
    // becomes 487 x 310.
    resize(Twips::APixelesX(7305), Twips::APixelesY(4650));
}

frmDecisionesDeRestaurarcion::~frmDecisionesDeRestaurarcion() = default;

void frmDecisionesDeRestaurarcion::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only at the opening, not when one of its own message boxes closes.
    if (m_abierto)
        return;
    // Nothing sets this back to false, so the reset and the proposed folder happen once per dialog
    // object, and a folder typed later survives another show.
    m_abierto = true;
    objOpcionesRestauracion.reset();
    m_carpeta->setText(QDir::toNativeSeparators(QDir::homePath()));
}

void frmDecisionesDeRestaurarcion::ElegirUbicacion()
{
    const bool base = m_base->isChecked();
    m_etiquetaBase->setEnabled(base);
    m_carpeta->setEnabled(base);
    m_examinar->setEnabled(base);
}

void frmDecisionesDeRestaurarcion::Examinar()
{
    const QString titulo = QStringLiteral("Selecciona una carpeta");
    // A picker set through setSelectorCarpeta takes precedence over the standard one. Either way
    // an empty answer means cancelled and the folder already in the field stays.
    const QString elegida = m_selector ? m_selector(this, titulo) : Utilidades::SeleccionarCarpeta(this, titulo);
    if (!elegida.isEmpty())
        m_carpeta->setText(elegida);
}

void frmDecisionesDeRestaurarcion::Restaurar()
{
    const QString carpeta = m_carpeta->text().trimmed();
    // The folder must exist only when it will be used. With the original locations chosen, the
    // disabled field is not checked, yet its text still goes into the options. On failure the
    // dialog stays open and the global is not touched.
    if (m_base->isChecked() && !Utilidades::ExisteCarpeta(carpeta)) {
        Utilidades::MostrarMensaje(QStringLiteral("La carpeta base indicada no existe. Es necesario indicar una "
                                                  "carpeta válida para continuar."),
            Utilidades::Indicadores::IconoAviso);
        m_carpeta->setFocus();
        return;
    }
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    opciones->setUbicacionesOriginales(m_originales->isChecked());
    opciones->setUsarCarpetaBase(m_base->isChecked());
    opciones->setAvisarSobrescribir(m_avisar->isChecked());
    opciones->setConservarAtributos(m_atributos->isChecked());
    opciones->setConservarFechas(m_fechas->isChecked());
    opciones->setCarpetaBase(carpeta);
    // The global is set only when the object is complete, and before accept(), so code that
    // resumes after exec() finds the options in place.
    objOpcionesRestauracion = std::move(opciones);
    accept();
}

void frmDecisionesDeRestaurarcion::reject()
{
    // "&Cancelar" and Esc; the close box leaves the global as it is.
    if (!m_cerrandoPorCaja)
        objOpcionesRestauracion.reset();
    QDialog::reject();
}

void frmDecisionesDeRestaurarcion::closeEvent(QCloseEvent *event)
{
    // QDialog::closeEvent calls the virtual reject() on a visible dialog, so the flag has to be up
    // before that call for reject() to tell the close box from Cancelar. It goes down afterwards
    // so that a later Esc clears the global again.
    m_cerrandoPorCaja = true;
    QDialog::closeEvent(event);
    m_cerrandoPorCaja = false;
}

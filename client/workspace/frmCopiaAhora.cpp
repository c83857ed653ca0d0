/*
 * Asks the user to confirm an immediate backup of the named catalogue and whether to shut the
 * computer down afterwards. The dialog starts nothing itself: it leaves the answers in Copiar and
 * ApagarEquipo. Both are set again each time it is shown, so an earlier answer does not carry over
 * into Copiar.
 */
#include "client/workspace/frmCopiaAhora.h"

#include "common/Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmCopiaAhora::frmCopiaAhora(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCopiaAhora"));
    setWindowTitle(QStringLiteral("Copiar ahora"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *marco = new QGroupBox(QStringLiteral("Respaldar catálogo"), this);
    auto *fila = new QHBoxLayout;
    fila->addWidget(new QLabel(QStringLiteral("Catálogo:"), marco));
    Label3 = new QLabel(marco);
    Label3->setObjectName(QStringLiteral("Label3"));
    QFont negrita = Label3->font();
    negrita.setBold(true);
    Label3->setFont(negrita);
    Label3->setStyleSheet(QStringLiteral("color: blue;"));
    fila->addWidget(Label3, 1);
    auto *texto = new QLabel(QStringLiteral("Si lo desea, puede indicar a Salvix que apague el equipo al finalizar la "
                                            "copia de seguridad de este catálogo"),
        marco);
    texto->setWordWrap(true);
    m_apagar = new QCheckBox(QStringLiteral("Apagar el sistema al finalizar el proceso de respaldo"), marco);
    m_apagar->setObjectName(QStringLiteral("chkApagar"));
    auto *enMarco = new QVBoxLayout(marco);
    enMarco->addLayout(fila);
    enMarco->addWidget(texto);
    enMarco->addWidget(m_apagar);

    auto *iniciar = new QPushButton(QStringLiteral("Iniciar copia"), this);
    iniciar->setObjectName(QStringLiteral("cmdIniciar"));
    // Enter starts the backup.
    iniciar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(iniciar);
    botones->addWidget(cancelar);
    auto *todo = new QVBoxLayout(this);
    todo->addWidget(marco);
    todo->addLayout(botones);

    // clicked is raised by the user's action and not by setChecked, so a change made from code
    // reaches ApagarEquipo only through showEvent.
    connect(m_apagar, &QCheckBox::clicked, this, [this] { ApagarEquipo = m_apagar->isChecked(); });
    connect(iniciar, &QPushButton::clicked, this, [this] {
        // Set before accept(), so that the answer is in place when the dialog closes.
        Copiar = true;
        accept();
    });
    // Cancelling touches no field: Copiar is still false from showEvent.
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(Twips::APixelesX(5925), Twips::APixelesY(3675));
}

frmCopiaAhora::~frmCopiaAhora() = default;

void frmCopiaAhora::setNombreCatalogo(const QString &nombre)
{
    Label3->setText(nombre);
}

void frmCopiaAhora::showEvent(QShowEvent *event)
{
    // Only the start button makes this true again. The box keeps its tick between showings, so its
    // field is read from it instead of being cleared.
    Copiar = false;
    ApagarEquipo = m_apagar->isChecked();
    QDialog::showEvent(event);
}

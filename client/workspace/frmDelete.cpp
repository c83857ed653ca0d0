/*
 * Asks for a final yes or no before a deletion, listing the affected catalogue content above a
 * warning. The list is filled once in the constructor, so a catalogue changed later needs a new
 * dialog. The answer travels in Continuar: each show sets it to false and only the Continuar
 * button sets it to true, so Esc and the close box count as a no.
 */
#include "client/workspace/frmDelete.h"

#include "client/core/UtilsGUIManual.h"
#include "client/workspace/UtilsGUIListas.h"
#include "common/Twips.h"
#include "common/mLVEstado.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

frmDelete::frmDelete(const SesionBqz &sesion, const nuvex::CatalogoCopiaPtr &catalogo,
    const nuvex::AplicacionesIntegradas *aplicaciones, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDelete"));
    setWindowTitle(QStringLiteral("Eliminar archivos"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->header()->setStretchLastSection(false);
    mLVEstado::LVSeleccionFilaCompleta(ListView1);

    Label1
        = new QLabel(QStringLiteral("Atención: los archivos que aparecen en esta lista serán eliminados en todas las "
                                    "copias del catálogo. Esta operación no se puede deshacer."),
            this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setWordWrap(true);
    QFont letra = Label1->font();
    letra.setBold(true);
    letra.setItalic(true);
    Label1->setFont(letra);
    QPalette colores = Label1->palette();
    // Dark red on top of bold italics makes the warning stand out from the list.
    colores.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    Label1->setPalette(colores);

    auto *continuar = new QPushButton(QStringLiteral("Continuar"), this);
    continuar->setObjectName(QStringLiteral("cmdContinuar"));
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    // Enter leads to Cancelar unless another auto-default button has the focus, so a hasty
    // keypress does not confirm the deletion.
    cancelar->setDefault(true);
    auto *ayuda = new QPushButton(QStringLiteral("Ayuda"), this);
    ayuda->setObjectName(QStringLiteral("cmdAyuda"));
    ayuda->setAutoDefault(false);
    auto *botones = new QHBoxLayout;
    botones->addWidget(ayuda);
    botones->addStretch();
    botones->addWidget(continuar);
    botones->addWidget(cancelar);
    auto *todo = new QVBoxLayout(this);
    todo->addWidget(ListView1, 1);
    todo->addWidget(Label1);
    todo->addLayout(botones);

    // The flag is set before accept() so that it already holds the answer when exec() returns.
    connect(continuar, &QPushButton::clicked, this, [this] {
        Continuar = true;
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, [this] {
        Continuar = false;
        reject();
    });
    // The session is captured by reference, not copied, so it must outlive the dialog.
    connect(ayuda, &QPushButton::clicked, this,
        [&sesion] { UtilsGUI::AbrirManual(sesion, QStringLiteral("delete_archivos")); });

    UtilsGUI::MostrarContenidoCatalogo(catalogo, ListView1, 1, aplicaciones);
    resize(Twips::APixelesX(9465), Twips::APixelesY(6150));
}

frmDelete::~frmDelete() = default;

void frmDelete::showEvent(QShowEvent *event)
{
    // Clears a yes left from an earlier showing of the same object.
    Continuar = false;
    QDialog::showEvent(event);
}

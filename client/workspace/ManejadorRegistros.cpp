#include "client/workspace/ManejadorRegistros.h"

#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/frmDetalleLog.h"
#include "client/workspace/frm_Principal.h"
#include "common/Utilidades.h"
#include "plataforma/Reloj.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTreeWidget>

#include <array>

namespace {

// Days back from today of the periods 0 to 4; 5 is the pickers' range.
constexpr std::array<int, 5> kDiasPeriodo = {1, 2, 7, 14, 30};

} // namespace

ManejadorRegistros::ManejadorRegistros(frm_Principal &ventana, SesionBqz &sesion)
    : QObject(&ventana)
    , m_ventana(ventana)
    , m_sesion(sesion)
{
    setObjectName(QStringLiteral("ManejadorRegistros"));
    connect(ventana.Combo2, &QComboBox::currentIndexChanged, this, &ManejadorRegistros::Combo2_Click);
    connect(ventana.Command7, &QPushButton::clicked, this, &ManejadorRegistros::Consultar);
    connect(ventana.ListView4, &QTreeWidget::itemDoubleClicked, this, &ManejadorRegistros::AbrirRegistro);
}

ManejadorRegistros::~ManejadorRegistros() = default;

std::pair<QDate, QDate> ManejadorRegistros::Periodo() const
{
    const int indice = m_ventana.Combo2->currentIndex();
    if (indice < 0 || indice >= static_cast<int>(kDiasPeriodo.size()))
        return {m_ventana.DTPicker3->date(), m_ventana.DTPicker4->date()};
    const QDate hoy = plataforma::Reloj::Actual()->Ahora().date();
    return {hoy.addDays(-kDiasPeriodo[static_cast<size_t>(indice)]), hoy};
}

void ManejadorRegistros::Combo2_Click()
{
    m_ventana.Picture8->setVisible(m_ventana.Combo2->currentIndex() == static_cast<int>(kDiasPeriodo.size()));
    // The window's layout places the level panel and "Consultar" after the
    // date panel when it shows, after the period list otherwise.
    m_ventana.Form_Resize();
}

void ManejadorRegistros::Consultar()
{
    m_ventana.Command7->setEnabled(false);
    const auto habilitar = qScopeGuard([this] { m_ventana.Command7->setEnabled(true); });
    m_ventana.Ejecutar("Consultar", [this] {
        m_ventana.ListView4->clear();
        const auto [desde, hasta] = Periodo();
        UtilsGUI::CargarListaRegistros(m_sesion, desde, hasta, m_ventana.ListView4,
            m_ventana.NivelesRegistro[0]->isChecked(), m_ventana.NivelesRegistro[1]->isChecked(),
            m_ventana.NivelesRegistro[2]->isChecked(), m_ventana.BD);
    });
}

void ManejadorRegistros::AbrirRegistro()
{
    // The request pumps the window's messages: a second double click meanwhile is ignored.
    if (m_abriendo)
        return;
    const QScopedValueRollback<bool> abriendo(m_abriendo, true);
    m_ventana.Ejecutar("Abrir registro", [this] {
        const QList<QTreeWidgetItem *> filas = m_ventana.ListView4->selectedItems();
        if (filas.isEmpty())
            return;
        const QString evento = filas.first()->text(0).mid(1);
        const QString id = filas.first()->data(0, VistaInforme::RolEtiqueta).toString();
        // Only these records carry detail lists.
        if (evento != QStringLiteral("002") && evento != QStringLiteral("003")) {
            Utilidades::MostrarMensaje(QStringLiteral("El registro seleccionado no tiene detalles adicionales"),
                Utilidades::Indicadores::IconoInformacion);
            return;
        }
        // The id comes from the service: one that is no number asks nothing.
        bool ok = false;
        id.toLongLong(&ok);
        if (!ok)
            return;
        frmDetalleLog::Abrir(UtilsGUI::ObtenerDetalleLog(m_sesion, id), id);
    });
}

#pragma once

#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/Disposicion.h"

#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QTimer;
class QTreeView;

namespace archpick {

class BloqueoEntrada;
class IconosSelector;
class NucleoSelector;
class SeparadorSelector;
class cLVHeaderSortIcons;
class frmSeleccionando;

// The file selector control: a tree ("TreeView1") on the left, a splitter bar
// ("Frame") and a list ("ListView1") on the right, both with check boxes,
// bound to the host's catalogue. In live mode the tree shows the shell
// namespace from the desktop and the user edits the catalogue's selection;
// every change of the selection raises HayCambios, every change of the inner
// widths Resize.
//
// Each control keeps its own state: two selectors on one window never share
// a catalogue, a depth or a running check. While a check walks folders the
// window stays live (the progress box "Seleccionando archivos..." shows after
// 300 ms, its "Detener" stops the walk), and every other input to the program
// is held back until the check ends.
class SelectorArchivos : public QWidget
{
    Q_OBJECT

public:
    explicit SelectorArchivos(QWidget *parent = nullptr);
    ~SelectorArchivos() override;

    // Binds the catalogue (live mode): both views are rebuilt from the
    // desktop, the depth goes back to 0 and shell events off; then Resize and
    // HayCambios are raised. False, leaving the views as they were, for no
    // catalogue or while a check runs.
    bool CargarCatalogo(const nuvex::CatalogoCopiaPtr &ExtCat);
    // Shows the recorded files of a stored copy (the catalogue of its
    // contents) for the user to mark what to restore or delete; the host then
    // sets the expansion depth. False for no catalogue or while a check runs.
    bool CargarSegunCatalogo(const nuvex::CatalogoCopiaPtr &ExtCat);
    // Adds one integrated application to the tree's branch "Aplicaciones
    // Integradas" (live mode; the host calls it once per registered
    // application after CargarCatalogo) and hands the same object back.
    bool CargarAplicaInt(nuvex::AplicacionIntegradaPtr &AplicaInt);
    // Rebuilds the live view of the catalogue bound last and raises Resize.
    void Cargar();
    // Lays the children out for the control's size and raises Resize.
    void UserControl_Resize();
    // The catalogue of the last load, edited in place; null before any.
    nuvex::CatalogoCopiaPtr ObtenerCatalogo() const;
    void SetTVProfundidadExpand(quint8 prof);
    quint8 GetTVProfundidadExpand() const;
    bool PermitirEventosShell() const;
    void SetPermitirEventosShell(bool b);

    // The logic behind the views.
    NucleoSelector *Nucleo() const { return m_nucleo.get(); }
    const Disposicion &Geometria() const { return m_disposicion; }

signals:
    void HayCambios(qint32 NumDirs, qint32 NumFichs, double SizeTotal);
    void Resize(qint16 TVWidth, qint16 LVWidth);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    void Colocar();
    void AplicarAnchosColumnas();
    void EnsancharNombres();
    void Arrastrar(int dx);
    void EmitirResize();
    void MostrarProgreso();
    void CerrarProgreso();
    frmSeleccionando *Progreso();

    std::unique_ptr<NucleoSelector> m_nucleo;
    std::unique_ptr<IconosSelector> m_iconos;
    std::unique_ptr<cLVHeaderSortIcons> m_iconosOrden;
    QTreeView *m_arbol;
    SeparadorSelector *m_separador;
    QTreeView *m_lista;
    QTimer *m_temporizador;
    frmSeleccionando *m_progreso = nullptr;
    BloqueoEntrada *m_bloqueo;
    Disposicion m_disposicion;
    bool m_sincronizando = false;
    static constexpr qint64 kIntervaloBombeoMs = 15;
    QElapsedTimer m_ultimoBombeo;
};

} // namespace archpick

#pragma once

#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/EspacioNombres.h"
#include "selector/GanchosSelector.h"
#include "selector/InstanciaSelector.h"
#include "selector/ModeloArbolSelector.h"
#include "selector/ModeloListaSelector.h"
#include "selector/OrigenSelector.h"

#include <QObject>

#include <memory>

namespace archpick {

class MotorMarcas;
class RellenoAplicaciones;
class RellenoCatalogo;
class RellenoShell;

// The logic of one file selector, without a display: the tree and the list
// as item models, the catalogue they edit, the loads, the selection and
// expansion of nodes, the clicks on boxes with their propagation and
// counters. SelectorArchivos shows it; a test drives it directly.
//
// Every selector has its own core: two selectors never share a catalogue, a
// depth, a count or a stop request.
//
// A check walks folders and delivers window events meanwhile (the hook
// `bombear`); while it runs the core is busy: further clicks and loads are
// refused, and only Detener is heard.
class NucleoSelector : public QObject
{
    Q_OBJECT

public:
    explicit NucleoSelector(QObject *parent = nullptr);
    ~NucleoSelector() override;

    GanchosSelector &Ganchos() { return m_ganchos; }

    // --- Loads -----------------------------------------------------------------
    // Binds the catalogue (live mode) and builds the view from the desktop.
    // False, with the views untouched, for no catalogue or while a check runs
    // (the check is asked to stop); False when building the view failed.
    bool CargarCatalogo(const nuvex::CatalogoCopiaPtr &catalogo);
    // Shows the recorded files of a stored copy for a restore or a deletion:
    // the tree of its folders with the root selected and listed; the boxes
    // mark the catalogue's files. False, with the views untouched, for no
    // catalogue or while a check runs.
    bool CargarSegunCatalogo(const nuvex::CatalogoCopiaPtr &catalogo);
    // Rebuilds the live view of the catalogue bound last.
    void Cargar();
    // Live mode: adds one integrated application, with its template's
    // resources, to the branch "Aplicaciones Integradas" (made by the first
    // one) and to the selector's holder of applications, which is the
    // catalogue's; the root is then selected and lists the applications.
    // False while a check runs or outside live mode. Raises nuvex::Error when
    // the application's template cannot be read; what was added stays.
    bool CargarAplicaInt(nuvex::AplicacionIntegradaPtr &AplicaInt);
    // Empties both views.
    void Desmontar();
    // The catalogue of the last load, edited in place; null before any.
    nuvex::CatalogoCopiaPtr ObtenerCatalogo() const { return m_instancia.catalogo; }
    void SetTVProfundidadExpand(quint8 profundidad) { m_instancia.profundidad = profundidad; }
    quint8 GetTVProfundidadExpand() const { return m_instancia.profundidad; }
    bool PermitirEventosShell() const { return m_instancia.eventosShell; }
    void SetPermitirEventosShell(bool permitir) { m_instancia.eventosShell = permitir; }

    // --- What the views show ------------------------------------------------------
    ModeloArbolSelector *Arbol() { return &m_arbol; }
    ModeloListaSelector *Lista() { return &m_lista; }
    EspacioNombres &Espacio() { return m_espacio; }
    const InstanciaSelector &Instancia() const { return m_instancia; }
    NodoSelector *NodoSeleccionado() const { return m_seleccionado; }
    // The node whose content the list shows.
    NodoSelector *NodoListado() const { return m_listado; }
    // The folder whose items the list shows: the listed node's tag, "" for a
    // node of the application branch.
    QString CarpetaListada() const;
    // A check or a listing runs.
    bool Ocupado() const { return m_ocupado > 0; }
    bool Marcando() const { return m_marcando; }

    // --- What the user does -------------------------------------------------------
    // Selects a node and shows its content in the list (once per selection).
    void SeleccionarNodo(NodoSelector *nodo);
    // Reads a node's children (once) and asks the view to show them.
    void ExpandirNodo(NodoSelector *nodo);
    // A click on a node's box: the click rule, the catalogue, the boxes
    // around it, the counters. False when nothing happened.
    bool PulsarCasillaNodo(NodoSelector *nodo);
    // A click on a row's box.
    bool PulsarCasillaFila(int fila);
    // A double click or Enter on a row: a folder row opens that folder in the
    // tree; a file opens with the desktop's program when shell events are
    // allowed.
    void AbrirFila(int fila);
    // Enter on a row: in a stored copy's list what a double click does (a
    // folder row opens, a file row does nothing); nothing in live mode.
    void PulsarEnterFila(int fila);
    // A click on a column title: one direction flag serves every column and
    // flips at each click (the first click sorts descending). Answers whether
    // the rows are now in descending order.
    bool OrdenarColumna(int columna);
    // The stop request of a running check.
    void Detener() { m_instancia.detener = true; }

signals:
    // The selection may have changed: the catalogue's folders, files and size
    // in bytes (in a stored copy: the marked files).
    void HayCambios(qint32 NumDirs, qint32 NumFichs, double SizeTotal);
    // The view should make this node its current one.
    void SeleccionPedida(const QModelIndex &indice);
    // The view should show this node expanded.
    void ExpansionPedida(const QModelIndex &indice);
    // The view should make this row its current, selected and visible one.
    void FilaPedida(int fila);

private:
    friend class MotorMarcas;
    friend class RellenoAplicaciones;
    friend class RellenoCatalogo;
    friend class RellenoShell;

    // Counts nested busy stretches; the first and the last tell the window.
    class Ocupacion
    {
    public:
        explicit Ocupacion(NucleoSelector &nucleo);
        ~Ocupacion();
        Ocupacion(const Ocupacion &) = delete;
        Ocupacion &operator=(const Ocupacion &) = delete;

    private:
        NucleoSelector &m_nucleo;
    };

    OrigenSelector *OrigenDe(const NodoSelector *nodo);
    void Bombear();
    // The catalogue bound last no longer calls back into this core.
    void SoltarCatalogo();
    void Esperar(bool activo);
    void MostrarError(const QString &mensaje);
    void ReListar();

    ModeloArbolSelector m_arbol;
    ModeloListaSelector m_lista;
    EspacioNombres m_espacio;
    InstanciaSelector m_instancia;
    GanchosSelector m_ganchos;
    std::unique_ptr<RellenoShell> m_shell;
    std::unique_ptr<RellenoCatalogo> m_contenido;
    std::unique_ptr<RellenoAplicaciones> m_ramaAplicaciones;
    std::unique_ptr<MotorMarcas> m_motor;
    NodoSelector *m_seleccionado = nullptr;
    NodoSelector *m_listado = nullptr;
    bool m_ordenDescendente = false;
    int m_ocupado = 0;
    bool m_marcando = false;
    // "Detener" was heard during the check under way: the counters stop.
    bool m_conteoDetenido = false;
};

} // namespace archpick

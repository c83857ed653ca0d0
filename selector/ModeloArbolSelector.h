#pragma once

#include "selector/NodoSelector.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

namespace archpick {

// The selector's tree as an item model. It holds the nodes and shows them;
// what a click on a box or an expansion does is the owner's, reached through
// the two handlers. A node without a box (MarcaSinCasilla) offers no check
// state at all, so no view draws or toggles one.
class ModeloArbolSelector : public QAbstractItemModel
{
    Q_OBJECT

public:
    // Extra roles: the node's tag (UserRole) and its key.
    static constexpr int RolEtiqueta = Qt::UserRole;
    static constexpr int RolClave = Qt::UserRole + 1;

    explicit ModeloArbolSelector(QObject *parent = nullptr);
    ~ModeloArbolSelector() override;

    // A click on a box (a view's setData of the check state): the owner
    // applies the click rule. Answers whether the click was taken.
    std::function<bool(NodoSelector *)> alPulsarCasilla;
    // The view wants the children of a node that has not read them.
    std::function<void(NodoSelector *)> alPedirHijos;
    // Icons and fonts, which need a display: the widget side answers them.
    std::function<QVariant(const NodoSelector &, int rol)> decoracion;

    void Vaciar();
    // Adds a node as the last child of `padre` (nullptr: a top-level node,
    // placed first when `primero`).
    NodoSelector *Agregar(NodoSelector *padre, NodoSelector datos, bool primero = false);
    // Adds the nodes as the last children of `padre`, in one insertion: the
    // view and its kept indexes hear of a folder's sub-folders once, not once
    // each.
    void AgregarHijos(NodoSelector *padre, std::vector<NodoSelector> datos);
    // The node's box, and that of every other node showing the same folder of
    // the disk.
    void EstablecerEstado(NodoSelector *nodo, EstadoMarca estado);
    void EstablecerTexto(NodoSelector *nodo, const QString &texto);
    void EstablecerTieneHijos(NodoSelector *nodo, bool tiene);
    void MarcarCargado(NodoSelector *nodo) { nodo->hijosCargados = true; }

    const std::vector<std::unique_ptr<NodoSelector>> &Superiores() const { return m_superiores; }
    NodoSelector *Superior(int fila) const;
    NodoSelector *PorClave(const QString &clave) const { return m_porClave.value(clave, nullptr); }
    // The other nodes of the shell namespace that show the same folder (a
    // folder of the home folder under "Carpeta personal" and under "Equipo").
    QList<NodoSelector *> Gemelos(const NodoSelector *nodo) const;
    NodoSelector *Nodo(const QModelIndex &indice) const;
    QModelIndex Indice(const NodoSelector *nodo) const;
    // Its position among its siblings.
    int Fila(const NodoSelector *nodo) const;
    // The tree's tooltip of a node: nothing for a top-level node; the text of
    // a virtual folder (tag "::..."); else the tag with "@QZ@" removed and
    // "ED://" shown as "Especial: ".
    static QString TextoAyuda(const NodoSelector &nodo);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    // A node of the shell namespace that stands for a folder of the disk.
    static bool EsCarpetaDelDisco(const NodoSelector &nodo);
    void PonerEstado(NodoSelector *nodo, EstadoMarca estado);
    void Indexar(NodoSelector *nodo);

    std::vector<std::unique_ptr<NodoSelector>> m_superiores;
    QHash<QString, NodoSelector *> m_porClave;
    QMultiHash<QString, NodoSelector *> m_porCarpeta;
};

} // namespace archpick

/*
 * Owns the selector's nodes in nested vectors of unique pointers and presents them to Qt views,
 * each model index carrying a raw pointer to its node. A node stores its own row number, so an
 * index is built without searching the siblings, and insertion has to keep those numbers right.
 * Two hashes filled on insertion find nodes by key or by disk folder; the second keeps the boxes
 * of repeated folders equal. setData and fetchMore change nothing themselves: they call the
 * owner's handlers, and changes come back through the Agregar and Establecer methods.
 */
#include "selector/ModeloArbolSelector.h"

namespace archpick {

ModeloArbolSelector::ModeloArbolSelector(QObject *parent)
    : QAbstractItemModel(parent)
{
}

ModeloArbolSelector::~ModeloArbolSelector() = default;

void ModeloArbolSelector::Vaciar()
{
    beginResetModel();
    // The hashes hold raw pointers into these nodes, so they are emptied within the same reset. A
    // NodoSelector pointer kept outside the model dangles from here on.
    m_superiores.clear();
    m_porClave.clear();
    m_porCarpeta.clear();
    endResetModel();
}

NodoSelector *ModeloArbolSelector::Agregar(NodoSelector *padre, NodoSelector datos, bool primero)
{
    auto &hermanos = padre ? padre->hijos : m_superiores;
    // `primero` counts only at the top level; below a parent the node is appended whatever its
    // value.
    const int fila = (primero && !padre) ? 0 : static_cast<int>(hermanos.size());
    beginInsertRows(padre ? Indice(padre) : QModelIndex(), fila, fila);
    auto nodo = std::make_unique<NodoSelector>(std::move(datos));
    // Links and row are valid only inside this tree, so they are set here, and children that came
    // with the data are dropped.
    nodo->padre = padre;
    nodo->hijos.clear();
    nodo->fila = fila;
    NodoSelector *puntero = nodo.get();
    hermanos.insert(hermanos.begin() + fila, std::move(nodo));
    // Siblings pushed down must learn their new row, or Indice would build wrong indexes for them:
    // an insertion at 0 turns the old rows 0 and 1 into 1 and 2.
    for (size_t i = static_cast<size_t>(fila) + 1; i < hermanos.size(); ++i)
        hermanos[i]->fila = static_cast<int>(i);
    Indexar(puntero);
    endInsertRows();
    return puntero;
}

void ModeloArbolSelector::AgregarHijos(NodoSelector *padre, std::vector<NodoSelector> datos)
{
    if (!padre || datos.empty())
        return;
    const int primera = static_cast<int>(padre->hijos.size());
    // The announced range is inclusive: two nodes added after three siblings are rows 3 to 4.
    beginInsertRows(Indice(padre), primera, primera + static_cast<int>(datos.size()) - 1);
    padre->hijos.reserve(padre->hijos.size() + datos.size());
    for (NodoSelector &d : datos) {
        auto nodo = std::make_unique<NodoSelector>(std::move(d));
        nodo->padre = padre;
        nodo->hijos.clear();
        // Taken before push_back, when the size still equals the row this node will get.
        nodo->fila = static_cast<int>(padre->hijos.size());
        Indexar(nodo.get());
        padre->hijos.push_back(std::move(nodo));
    }
    endInsertRows();
}

void ModeloArbolSelector::Indexar(NodoSelector *nodo)
{
    // A node with a key is indexed by it alone. Keyless disk folders go by tag into a multi-hash,
    // since the same folder may appear more than once.
    if (!nodo->clave.isEmpty())
        m_porClave.insert(nodo->clave, nodo);
    else if (EsCarpetaDelDisco(*nodo))
        m_porCarpeta.insert(nodo->etiqueta, nodo);
}

bool ModeloArbolSelector::EsCarpetaDelDisco(const NodoSelector &nodo)
{
    return nodo.clave.isEmpty() && !nodo.etiqueta.isEmpty() && !nodo.etiqueta.startsWith(QLatin1String("::"));
}

QList<NodoSelector *> ModeloArbolSelector::Gemelos(const NodoSelector *nodo) const
{
    QList<NodoSelector *> gemelos;
    if (!nodo || !EsCarpetaDelDisco(*nodo))
        return gemelos;
    // A QMultiHash keeps the entries of one key together, so the walk can stop at the first
    // different key.
    for (auto it = m_porCarpeta.constFind(nodo->etiqueta); it != m_porCarpeta.cend() && it.key() == nodo->etiqueta;
         ++it) {
        if (it.value() != nodo)
            gemelos.append(it.value());
    }
    return gemelos;
}

void ModeloArbolSelector::EstablecerEstado(NodoSelector *nodo, EstadoMarca estado)
{
    if (!nodo)
        return;
    PonerEstado(nodo, estado);
    // A folder the tree shows twice (under "Carpeta personal" and under
    // "Equipo") shows one box.
    for (NodoSelector *gemelo : Gemelos(nodo))
        PonerEstado(gemelo, estado);
}

void ModeloArbolSelector::PonerEstado(NodoSelector *nodo, EstadoMarca estado)
{
    if (nodo->estado == estado)
        return;
    // Gaining or losing the box also changes flags(), so the whole item is announced; between two
    // states that have a box, only the check state is.
    const bool cambiaCasilla = (nodo->estado == MarcaSinCasilla) != (estado == MarcaSinCasilla);
    nodo->estado = estado;
    const QModelIndex i = Indice(nodo);
    if (cambiaCasilla)
        emit dataChanged(i, i);
    else
        emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ModeloArbolSelector::EstablecerTexto(NodoSelector *nodo, const QString &texto)
{
    if (!nodo || nodo->texto == texto)
        return;
    nodo->texto = texto;
    const QModelIndex i = Indice(nodo);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

void ModeloArbolSelector::EstablecerTieneHijos(NodoSelector *nodo, bool tiene)
{
    if (!nodo || nodo->tieneHijos == tiene)
        return;
    nodo->tieneHijos = tiene;
    const QModelIndex i = Indice(nodo);
    emit dataChanged(i, i);
}

NodoSelector *ModeloArbolSelector::Superior(int fila) const
{
    return fila >= 0 && static_cast<size_t>(fila) < m_superiores.size() ? m_superiores[static_cast<size_t>(fila)].get()
                                                                        : nullptr;
}

NodoSelector *ModeloArbolSelector::Nodo(const QModelIndex &indice) const
{
    // An index of another model is refused, because its internal pointer need not be a
    // NodoSelector.
    if (!indice.isValid() || indice.model() != this)
        return nullptr;
    return static_cast<NodoSelector *>(indice.internalPointer());
}

QModelIndex ModeloArbolSelector::Indice(const NodoSelector *nodo) const
{
    // A null node gives the invalid index, Qt's root, which is what parent() must answer for a
    // top-level node.
    if (!nodo)
        return QModelIndex();
    return createIndex(nodo->fila, 0, const_cast<NodoSelector *>(nodo));
}

int ModeloArbolSelector::Fila(const NodoSelector *nodo) const
{
    return nodo ? nodo->fila : -1;
}

QString ModeloArbolSelector::TextoAyuda(const NodoSelector &nodo)
{
    if (nodo.EsSuperior())
        return QString();
    if (nodo.etiqueta.startsWith(QLatin1String("::")))
        return nodo.texto;
    QString texto = nodo.etiqueta;
    texto.remove(QStringLiteral("@QZ@"));
    texto.replace(QStringLiteral("ED://"), QStringLiteral("Especial: "));
    return texto;
}

QModelIndex ModeloArbolSelector::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    const NodoSelector *padre = Nodo(parent);
    const auto &hijos = padre ? padre->hijos : m_superiores;
    if (static_cast<size_t>(row) >= hijos.size())
        return QModelIndex();
    return createIndex(row, 0, hijos[static_cast<size_t>(row)].get());
}

QModelIndex ModeloArbolSelector::parent(const QModelIndex &child) const
{
    const NodoSelector *nodo = Nodo(child);
    return nodo ? Indice(nodo->padre) : QModelIndex();
}

int ModeloArbolSelector::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const NodoSelector *padre = Nodo(parent);
    return static_cast<int>(padre ? padre->hijos.size() : m_superiores.size());
}

int ModeloArbolSelector::columnCount(const QModelIndex &) const
{
    return 1;
}

bool ModeloArbolSelector::hasChildren(const QModelIndex &parent) const
{
    const NodoSelector *padre = Nodo(parent);
    if (!padre)
        return !m_superiores.empty();
    // Until the children are read, `tieneHijos` is enough for the view to offer expansion;
    // afterwards only the real children count.
    return !padre->hijos.empty() || (padre->tieneHijos && !padre->hijosCargados);
}

bool ModeloArbolSelector::canFetchMore(const QModelIndex &parent) const
{
    const NodoSelector *padre = Nodo(parent);
    return padre && padre->tieneHijos && !padre->hijosCargados && alPedirHijos;
}

void ModeloArbolSelector::fetchMore(const QModelIndex &parent)
{
    NodoSelector *padre = Nodo(parent);
    // The handler has to leave the node loaded, as MarcarCargado does; otherwise canFetchMore
    // stays true and the view may ask again.
    if (padre && !padre->hijosCargados && alPedirHijos)
        alPedirHijos(padre);
}

QVariant ModeloArbolSelector::data(const QModelIndex &index, int role) const
{
    const NodoSelector *nodo = Nodo(index);
    if (!nodo)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return nodo->texto;
    case Qt::CheckStateRole:
        if (nodo->estado == MarcaSinCasilla)
            return QVariant();
        return static_cast<int>(CasillaDe(nodo->estado));
    case Qt::ToolTipRole: {
        const QString ayuda = TextoAyuda(*nodo);
        return ayuda.isEmpty() ? QVariant() : QVariant(ayuda);
    }
    case RolEtiqueta:
        return nodo->etiqueta;
    case RolClave:
        return nodo->clave;
    default:
        return decoracion ? decoracion(*nodo, role) : QVariant();
    }
}

bool ModeloArbolSelector::setData(const QModelIndex &index, const QVariant &, int role)
{
    NodoSelector *nodo = Nodo(index);
    if (!nodo || role != Qt::CheckStateRole || nodo->estado == MarcaSinCasilla || !alPulsarCasilla)
        return false;
    // The value the view offers is ignored: the handler receives just the node, and its answer is
    // returned as it is.
    return alPulsarCasilla(nodo);
}

Qt::ItemFlags ModeloArbolSelector::flags(const QModelIndex &index) const
{
    const NodoSelector *nodo = Nodo(index);
    if (!nodo)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodo->estado != MarcaSinCasilla)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

} // namespace archpick

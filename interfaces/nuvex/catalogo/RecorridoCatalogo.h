#pragma once

#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/ExploradorCarpetas.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace nuvex {

class SeleccionCatalogo;

// The walks of a catalogue's selection over the disk: the engine's, which
// reads every folder fresh, and the counters', which read each folder once
// for the object's life and keep their figures per root entry until the
// selection changes there. CatalogoCopia is its public face and documents
// each call.
//
// A live catalogue's counters count the regular files the selection takes on
// disk (links are not followed, pseudo file systems not read, data items of
// applications not counted; a file that a plain entry and an application's
// data path both take counts once); a stored copy's count its recorded files
// and the marked ones.
//
// Not thread-safe: one thread uses an object at a time.
class RecorridoCatalogo
{
public:
    // Watches `seleccion` (taking its change hook), which must outlive it.
    explicit RecorridoCatalogo(SeleccionCatalogo &seleccion);
    ~RecorridoCatalogo();
    RecorridoCatalogo(const RecorridoCatalogo &) = delete;
    RecorridoCatalogo &operator=(const RecorridoCatalogo &) = delete;

    struct ArchivoSeleccionado
    {
        QString ruta; // catalogue path ("ED://" kept)
        QString rutaDisco;
        qint64 tamano = 0;
        ExploradorCarpetas::Clase clase = ExploradorCarpetas::Clase::Regular;
        // What the walk read of it on disk, valid during the visit; none for
        // a folder or a stored copy's file.
        const ExploradorCarpetas::Archivo *leido = nullptr;
    };
    // Something of the selection the walk leaves out: a folder it cannot
    // read, an entry it cannot examine (`grave`), a socket or a device.
    struct Omision
    {
        QString rutaDisco;
        QString motivo;
        bool grave = false;
    };
    using AlOmitir = std::function<void(const Omision &)>;

    bool RecorrerArchivos(const std::function<bool(const ArchivoSeleccionado &)> &visitante) const;
    bool RecorrerSeleccion(
        const std::function<bool(const ArchivoSeleccionado &)> &visitante, const AlOmitir &alOmitir) const;

    double TamanoTotal() const;
    qint32 NumCarpetas() const;
    qint32 NumArchivos() const;
    qint32 NumSeleccionados() const;
    void setAlContar(std::function<bool()> alContar) { m_alContar = std::move(alContar); }
    // Forgets every figure and every folder read: the selection was loaded
    // anew.
    void Vaciar();

private:
    struct Totales
    {
        qint64 carpetas = 0;
        qint64 archivos = 0;
        double tamano = 0;
    };
    // What a walk calls: for each file (none: the counters' walk) and for
    // each thing it leaves out; `especiales` also takes links and FIFOs.
    struct Visitante
    {
        std::function<bool(const ArchivoSeleccionado &)> archivo;
        AlOmitir omitir;
        bool especiales = false;
    };

    void Olvidar(const QString &clave) const;
    bool CaminarRaiz(const CarpetaCatalogoPtr &raiz, ExploradorCarpetas &explorador, const Visitante &visitar,
        Totales *totales) const;
    // The folders a walk is inside, by device and inode, outermost first.
    using Dentro = QList<std::pair<quint64, quint64>>;
    bool Caminar(const QString &clave, int profundidad, const CarpetaCatalogoPtr &entrada,
        ExploradorCarpetas &explorador, const Visitante &visitar, Totales *totales, Dentro *dentro) const;
    bool Recorrer(const Visitante &visitante) const;
    Totales TotalesVivos() const;
    Totales TotalesContenido() const;

    SeleccionCatalogo &m_seleccion;
    mutable QHash<QString, Totales> m_totales; // per root entry
    mutable std::unique_ptr<ExploradorCarpetas> m_explorador;
    std::function<bool()> m_alContar;
    mutable bool m_contando = false;
    mutable int m_leidasContando = 0;
};

} // namespace nuvex

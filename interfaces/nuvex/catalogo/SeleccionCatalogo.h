#pragma once

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace nuvex {

class RecursoPlantilla;

// The folder entries of a catalogue and what they take: the selection of a
// live catalogue, or the recorded folders and files of a stored copy with
// their marks. CatalogoCopia is its public face and documents each call.
//
// Selection (live catalogues). Paths follow RutaCatalogo: "/" separators,
// "ED://" before the data folders of integrated applications, one trailing
// "/" ignored, letter case significant. The selection is a set of folder
// entries (Carpetas), read so:
//
// - A dynamic entry takes its folder's files, now and later, less the files
//   it excludes, and its sub-folders down to its depth (255: every level),
//   and so on down. Checking a folder (AgregarRuta) makes one; the folders a
//   checking walk then adds below it are already taken by it, so they add
//   nothing, and they answer EsEntrada True, ArchivoIncluido True for their
//   files and a dynamic item from Carpeta.
// - Unchecking a folder that an entry above takes (QuitarRuta) records it as
//   an excluded entry: neither it nor anything below it is taken, until it is
//   checked again. Unchecking a file there (QuitarArchivo) records the
//   exclusion of that name in the folder's entry (made for the purpose when
//   the folder had none; it goes when nothing above takes the folder).
// - A folder no entry takes gets a plain entry when one of its files is
//   checked (AgregarArchivo): it takes the files named in it and nothing
//   below it. Checking a file of an excluded folder turns the exclusion into
//   such an entry, so the folder's other files and sub-folders stay out.
// - QuitarRuta removes only the entry of its path, never the entries below
//   it; exclusions that nothing takes any more go with it.
// - An entry of an application's management data (DatosGestion, made by
//   AgregarCarpeta or by AgregarRuta with a template resource) is dynamic;
//   the names it lists are the data items and files it leaves out.
// - EsEntrada(p): p is an entry that is not excluded, or a folder a dynamic
//   entry takes. TieneEntradasDebajo(p): some non-excluded entry lies strictly
//   below p. ArchivoIncluido(f): the selection takes file f. Whenever
//   EsEntrada answers True, Carpeta answers an item for that path.
//
// Contents of a stored copy (once a file was added with its ArchivoCatalogo):
// look-ups and marks take the recorded paths exactly, letter case included
// (two folders whose names differ only in case are two folders, as on disk);
// MarcarRuta(p) marks every recorded file in p and below it, "" meaning all
// of them.
//
// Every change, whether made here or through the setters of a held entry, is
// told to the hook of setAlCambiar, so that whoever keeps figures drawn from
// the entries knows which ones to forget.
//
// Not thread-safe: one thread uses an object at a time.
class SeleccionCatalogo
{
public:
    SeleccionCatalogo();
    ~SeleccionCatalogo();
    SeleccionCatalogo(const SeleccionCatalogo &) = delete;
    SeleccionCatalogo &operator=(const SeleccionCatalogo &) = delete;

    // Sub-folder levels are counted in ints: -1 means "not taken", 255
    // "every level".
    static constexpr int Ninguna = -1;
    static constexpr int Todas = 255;

    // Called with the normalised path of a changed entry, or with "" when
    // any entry may have changed.
    void setAlCambiar(std::function<void(const QString &clave)> alCambiar) { m_alCambiar = std::move(alCambiar); }

    // --- Selection (live catalogues) ----------------------------------------
    bool AgregarRuta(
        const QString &ruta, bool dinamica, quint8 profundidad, const std::shared_ptr<RecursoPlantilla> &recurso);
    bool QuitarRuta(const QString &ruta);
    bool AgregarArchivo(const QString &nombre, const QString &carpeta, const ArchivoCatalogoPtr &archivo);
    bool QuitarArchivo(const QString &rutaArchivo);
    bool AgregarCarpeta(const CarpetaCatalogoPtr &carpeta, bool reemplazar);
    bool EsEntrada(const QString &ruta) const;
    bool TieneEntradasDebajo(const QString &ruta) const;
    bool ArchivoIncluido(const QString &rutaArchivo) const;
    const QList<CarpetaCatalogoPtr> &Carpetas() const { return m_carpetas; }
    CarpetaCatalogoPtr Carpeta(const QString &ruta) const;
    // Holds `carpetas` (a loaded definition's) instead of every entry so far;
    // the object is a live catalogue again.
    void Reemplazar(const QList<CarpetaCatalogoPtr> &carpetas);

    // --- Marks (contents of a stored copy) -----------------------------------
    bool MarcarRuta(const QString &ruta, bool marca);
    bool MarcarArchivo(const QString &rutaArchivo, bool marca);
    bool EsContenidoCopia() const { return m_contenido; }
    QList<ArchivoCatalogoPtr> ArchivosMarcados() const;

    // --- As the walks read it ------------------------------------------------------
    enum class TipoEntrada {
        Dinamica, // the folder's files (less `excluidos`), sub-folders to `profundidad`
        Archivos, // only the files named in `archivos`
        Excluida, // nothing of the folder nor below it
    };
    struct EntradaEfectiva
    {
        QString ruta; // catalogue path ("ED://" kept)
        QString rutaDisco; // the same path on disk
        TipoEntrada tipo = TipoEntrada::Dinamica;
        int profundidad = 0; // levels taken, entries above included (255 all)
        bool raiz = false; // no entry above takes this folder
        bool datosGestion = false;
        QStringList archivos; // Archivos: the files taken
        QStringList excluidos; // Dinamica: the files (and data items) left out
        CarpetaCatalogoPtr carpeta; // the held entry
    };
    QList<EntradaEfectiva> EntradasEfectivas() const;
    // The entries no other entry takes, plain paths before the data paths of
    // applications (whose walks leave out what plain entries took).
    QList<CarpetaCatalogoPtr> Raices() const;
    // The held entry of a normalised path, as last indexed: a walk that
    // began with Raices looks its sub-folders up here.
    CarpetaCatalogoPtr EntradaIndexada(const QString &clave) const { return m_indice.value(clave); }
    // A dynamic entry, or one of management data, which always is.
    static bool EsDinamica(const CarpetaCatalogo &carpeta);

private:
    enum class Situacion { Ninguna, Excluida, Archivos, Dinamica, Cubierta };
    struct Cobertura
    {
        Situacion situacion = Situacion::Ninguna;
        int profundidad = Ninguna; // levels taken below, for Dinamica and Cubierta
        CarpetaCatalogoPtr entrada; // the held entry of the path, if any
    };

    // Index and look-ups.
    void AsegurarIndice() const;
    void Reindexar() const;
    CarpetaCatalogoPtr Entrada(const QString &clave) const;
    // Sub-folder levels the entries above leave to the path (Ninguna: none).
    int Heredada(const QString &clave) const;
    Cobertura Situar(const QString &clave) const;
    QList<CarpetaCatalogoPtr> CarpetasContenido(const QString &clave, bool tambienDebajo) const;

    // Changes.
    void Insertar(const CarpetaCatalogoPtr &carpeta);
    void Retirar(const CarpetaCatalogoPtr &carpeta);
    void Cambio(const QString &clave) const;
    void PodarImplicitas();
    void SimplificarEntrada(const QString &clave);
    void Soltar();

    QList<CarpetaCatalogoPtr> m_carpetas;
    bool m_contenido = false;
    std::function<void(const QString &)> m_alCambiar;
    // Changes made to held entries through their own setters.
    std::shared_ptr<quint64> m_avisos;
    mutable quint64 m_avisosVistos = 0;
    mutable QMap<QString, CarpetaCatalogoPtr> m_indice; // exact key
};

} // namespace nuvex

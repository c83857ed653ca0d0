#pragma once

#include "nuvex/catalogo/ArchivoCatalogo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace nuvex {

class AplicacionesIntegradas;
class RecursoPlantilla;

// One folder entry of a catalogue (see CatalogoCopia for what the entries of
// a selection mean together).
//
// - A dynamic entry (ModoDinamico) takes every file of its folder, now and
//   later, less the names in ArchivosExcluidos, and its sub-folders down to
//   Profundidad levels (255: all of them; 0: none).
// - Any other entry takes only the files named in NombresArchivos.
// - An excluded entry (Excluida) takes nothing, nor anything below it that
//   an entry above would otherwise take.
// - An entry of an application's management data (DatosGestion) is dynamic,
//   and its NombresArchivos are the data items and files it leaves out.
// - In a stored copy's contents, NombresArchivos are the recorded files in
//   their recorded order, each with its ArchivoCatalogo.
class CarpetaCatalogo
{
public:
    CarpetaCatalogo() = default;
    CarpetaCatalogo(const CarpetaCatalogo &) = default;
    CarpetaCatalogo &operator=(const CarpetaCatalogo &) = default;

    // The folder's path, without a trailing "/" (a root keeps it).
    QString Src() const { return m_src; }
    void setSrc(const QString &valor);
    bool ModoDinamico() const { return m_modoDinamico; }
    void setModoDinamico(bool valor);
    // Sub-folder levels a dynamic entry takes; 255 means every level.
    quint8 Profundidad() const { return m_profundidad; }
    void setProfundidad(quint8 valor);
    bool Excluida() const { return m_excluida; }
    void setExcluida(bool valor);
    bool DatosGestion() const { return m_datosGestion; }
    void setDatosGestion(bool valor);
    bool MostrarSiNoExiste() const { return m_mostrarSiNoExiste; }
    void setMostrarSiNoExiste(bool valor);

    QStringList NombresArchivos() const { return m_nombres; }
    void setNombresArchivos(const QStringList &nombres);
    // The files a dynamic entry leaves out.
    QStringList ArchivosExcluidos() const { return m_excluidos; }
    void setArchivosExcluidos(const QStringList &nombres);

    // The recorded files of a stored copy, in the order of NombresArchivos.
    QList<ArchivoCatalogoPtr> Archivos() const;
    // One recorded file by its name; raises nuvex::Error when there is none.
    ArchivoCatalogoPtr Archivo(const QString &nombre) const;
    bool TieneArchivo(const QString &nombre) const { return m_archivos.contains(nombre); }
    // Stored-copy marks: every recorded file marked (and there is one).
    bool Completo() const;
    // Stored-copy marks: the recorded files marked.
    qint32 NumSeleccionados() const;

    // True when this entry takes the file of its own folder named so (the
    // rules at the head of the class, and for management data also the
    // resource's file filter; in a stored copy, when that recorded file is
    // marked).
    bool IncluyeArchivo(const QString &nombre) const;

    std::shared_ptr<AplicacionesIntegradas> AplicasInt() const { return m_aplicasInt; }
    void setAplicasInt(const std::shared_ptr<AplicacionesIntegradas> &valor) { m_aplicasInt = valor; }
    // The template resource the entry is bound to, and the names that let a
    // loaded catalogue find it again (template name, resource name), which
    // setting the resource fills.
    std::shared_ptr<RecursoPlantilla> Recurso() const { return m_recurso; }
    void setRecurso(const std::shared_ptr<RecursoPlantilla> &valor);
    QString NombrePlantilla() const { return m_nombrePlantilla; }
    void setNombrePlantilla(const QString &valor);
    QString NombreRecurso() const { return m_nombreRecurso; }
    void setNombreRecurso(const QString &valor);

    // Grows with every change made through the setters above; the catalogue
    // that holds the entry uses it to notice changes made from outside.
    quint64 Revision() const { return m_revision; }

private:
    friend class CatalogoCopia;
    friend class FormatoCatalogo;
    friend class RecorridoCatalogo;
    friend class SeleccionCatalogo;

    void Cambiado();
    // Binds the resource and notes its names.
    void Vincular(const std::shared_ptr<RecursoPlantilla> &recurso);
    // Changes made by the catalogue itself, which keeps its own books.
    void PonerArchivo(const QString &nombre, const ArchivoCatalogoPtr &archivo);

    QString m_src;
    bool m_modoDinamico = false;
    quint8 m_profundidad = 0;
    bool m_excluida = false;
    bool m_datosGestion = false;
    bool m_mostrarSiNoExiste = false;
    QStringList m_nombres;
    QStringList m_excluidos;
    QHash<QString, ArchivoCatalogoPtr> m_archivos;
    std::shared_ptr<AplicacionesIntegradas> m_aplicasInt;
    std::shared_ptr<RecursoPlantilla> m_recurso;
    QString m_nombrePlantilla;
    QString m_nombreRecurso;
    quint64 m_revision = 0;
    // An entry the catalogue made only to carry the exclusion of files below
    // a dynamic entry; it goes when nothing above takes its folder any more.
    bool m_implicita = false;
    // The change counter of the catalogue that holds the entry.
    std::shared_ptr<quint64> m_avisos;
};

using CarpetaCatalogoPtr = std::shared_ptr<CarpetaCatalogo>;

} // namespace nuvex

#pragma once

#include "nuvex/base/Error.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/ExploradorCarpetas.h"
#include "nuvex/catalogo/RecorridoCatalogo.h"
#include "nuvex/catalogo/SeleccionCatalogo.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace nuvex {

class AplicacionesIntegradas;
class GestorPlantillas;
class RecursoPlantilla;
struct DefinicionCatalogo;

// The unit of backup: a named catalogue with its copy settings and its
// selection of folders and files; or, filled with AgregarArchivo and recorded
// files, the contents of one stored copy, whose files are marked for a
// restore or a deletion.
//
// Selection and marks: SeleccionCatalogo holds the folder entries
// (Carpetas) and states the rules they follow, for a live catalogue's
// selection and for a stored copy's recorded files alike. Applications are
// included by name (IncluirAplicacion); what is copied of them are their
// resource entries ("ED://" + folder). IncluirRecurso only records a
// template resource the user chose on its own.
//
// Counters (TamanoTotal, NumCarpetas, NumArchivos, NumSeleccionados) are
// current after every change with no refresh call; RecorridoCatalogo keeps
// them and walks the selection for the engine.
//
// Persistence: Guardar and Cargar, with the catalogue file
// "<catalogue folder>/<name>.bqc" (CatalogoEnDisco, FormatoCatalogo) and the
// service's copy through Cliente (CatalogoEnServicio), which is authoritative: Guardar
// writes the file only after the service took the definition. Cargar by name
// reads the file and falls back to the service when there is no file. An
// object whose Cargar failed refuses to Guardar, so that a catalogue it could
// not read is never overwritten with an empty one. Neither ever raises.
//
// Not thread-safe: one thread uses an object at a time.
class CatalogoCopia
{
public:
    CatalogoCopia();
    ~CatalogoCopia();
    CatalogoCopia(const CatalogoCopia &) = delete;
    CatalogoCopia &operator=(const CatalogoCopia &) = delete;

    // --- Identity, binding -------------------------------------------------
    QString Nombre() const { return m_nombre; }
    void setNombre(const QString &valor) { m_nombre = valor; }
    QString Descripcion() const { return m_descripcion; }
    void setDescripcion(const QString &valor) { m_descripcion = valor; }
    ClientePeticionesPtr Cliente() const { return m_cliente; }
    void setCliente(const ClientePeticionesPtr &valor) { m_cliente = valor; }
    // Kept for the callers; nothing here ever asks the user anything.
    bool Interactivo() const { return m_interactivo; }
    void setInteractivo(bool valor) { m_interactivo = valor; }
    // The holder given last, kept as the very object.
    std::shared_ptr<AplicacionesIntegradas> AplicasInt() const { return m_aplicasInt; }
    void setAplicasInt(const std::shared_ptr<AplicacionesIntegradas> &valor) { m_aplicasInt = valor; }
    // The catalogue's own template manager, made with the object. Cargar
    // binds the entries of management data to their resources through it.
    std::shared_ptr<GestorPlantillas> Plantillas() const { return m_plantillas; }
    void setPlantillas(const std::shared_ptr<GestorPlantillas> &valor) { m_plantillas = valor; }
    // The catalogue file. When set, Cargar reads it and Guardar writes it.
    QString RutaArchivo() const { return m_rutaArchivo; }
    void setRutaArchivo(const QString &valor) { m_rutaArchivo = valor; }
    // The folder of catalogue files, for Cargar by name and for a Guardar
    // without a file path. Empty: the installation's setting (key
    // RutaCatalogos of section GUI of the common master.ini that slave.ini
    // beside the programs names), see RutaCatalogosEfectiva.
    QString RutaCatalogos() const { return m_rutaCatalogos; }
    void setRutaCatalogos(const QString &valor) { m_rutaCatalogos = valor; }
    QString RutaCatalogosEfectiva() const;
    // The installation's catalogue folder for a program folder; "" when no
    // common master.ini names one.
    static QString RutaCatalogosInstalacion(const QString &carpetaProgramas);

    // --- Copy settings ------------------------------------------------------
    QString MetodoCopia() const { return m_metodoCopia; }
    void setMetodoCopia(const QString &valor) { m_metodoCopia = valor; }
    qint16 PorcentajeDiferencial() const { return m_porcentajeDiferencial; }
    void setPorcentajeDiferencial(qint16 valor) { m_porcentajeDiferencial = valor; }
    qint32 CopiasDiferenciales() const { return m_copiasDiferenciales; }
    void setCopiasDiferenciales(qint32 valor) { m_copiasDiferenciales = valor; }
    QString Algoritmo() const { return m_algoritmo; }
    void setAlgoritmo(const QString &valor) { m_algoritmo = valor; }
    qint32 MaximoCopias() const { return m_maximoCopias; }
    void setMaximoCopias(qint32 valor) { m_maximoCopias = valor; }
    bool NotificarAplicaciones() const { return m_notificarAplicaciones; }
    void setNotificarAplicaciones(bool valor) { m_notificarAplicaciones = valor; }
    qint16 PoliticaRetencion() const { return m_politicaRetencion; }
    void setPoliticaRetencion(qint16 valor) { m_politicaRetencion = valor; }
    qint16 CopiasRetencion() const { return m_copiasRetencion; }
    void setCopiasRetencion(qint16 valor) { m_copiasRetencion = valor; }
    bool RetencionBorradosSistema() const { return m_retencionBorradosSistema; }
    void setRetencionBorradosSistema(bool valor) { m_retencionBorradosSistema = valor; }
    bool RetencionQuitadosGrupo() const { return m_retencionQuitadosGrupo; }
    void setRetencionQuitadosGrupo(bool valor) { m_retencionQuitadosGrupo = valor; }

    // --- Persistence ---------------------------------------------------------
    // Saves the settings and the selection. The file is `ruta` when given,
    // else RutaArchivo, else "<RutaCatalogosEfectiva>/<Nombre>.bqc" (none
    // when no folder is known). With a client the service takes the
    // definition first (`nuevo`: it must not exist yet) and the file is
    // written only after that; without one only the file is written. With
    // `nuevo` an existing file is not replaced. False, with UltimoError (and
    // the error added to the client's errors), when anything refused; True
    // when every copy was written.
    bool Guardar(const QString &ruta, bool nuevo);
    // Loads the settings and the selection: from RutaArchivo when set, else
    // by Nombre from the catalogue folder's file, else (no such file) from
    // the service. A catalogue folder's file that cannot be read or is
    // damaged gives way to the service's copy, which then rewrites the file.
    // False, with UltimoError, when nothing could be read or what was read
    // is damaged; the object then keeps what it held and refuses Guardar
    // until a later Cargar succeeds.
    bool Cargar();
    // True after a successful Cargar or Guardar.
    bool Cargado() const { return m_estado == Estado::Cargado; }
    // True after a failed Cargar (and until a later one succeeds): the engine
    // must not back up such a catalogue.
    bool CargaFallida() const { return m_estado == Estado::CargaFallida; }
    // The error of the last Guardar or Cargar that failed; empty after one
    // that succeeded, except for a load from the service's copy whose local
    // file could not be rewritten (the reason is kept here).
    const std::optional<Error> &UltimoError() const { return m_ultimoError; }
    // The definition's text, as Guardar writes it.
    QByteArray Definicion() const;
    // A name a catalogue may take: not empty, not "." nor "..", no blank at
    // either end, nothing that the strict name check refuses, and short
    // enough for "<name>.bqc" to be a file name.
    static bool EsNombreValido(const QString &nombre);

    // --- Selection (live catalogues) ----------------------------------------
    // Checks a folder. `dinamica`: a dynamic entry (the callers always pass
    // True); `profundidad`: the sub-folder levels taken (255 all); `recurso`:
    // the template resource of an application folder, which makes the entry
    // one of management data; `conSubcarpetas` (True for a resource whose
    // depth is above 0) and `explicita` (True for the folder the user
    // clicked) change nothing the depth and the position do not already say.
    bool AgregarRuta(const QString &ruta, bool dinamica = true, quint8 profundidad = 255,
        const std::shared_ptr<RecursoPlantilla> &recurso = {}, bool conSubcarpetas = false, bool explicita = true);
    // Unchecks a folder; `resultado`, when given, gets the answer too.
    bool QuitarRuta(const QString &ruta, bool *resultado = nullptr);
    // Checks the file `nombre` of `carpeta`. With `archivo` (a recorded file
    // of a stored copy) the file is added to the contents instead, under
    // `carpeta` as recorded.
    bool AgregarArchivo(const QString &nombre, const QString &carpeta, const ArchivoCatalogoPtr &archivo = {});
    // Unchecks a file given as folder + "/" + name.
    bool QuitarArchivo(const QString &rutaArchivo);
    // Adds an entry built by the caller (Src must be set). An entry of
    // management data becomes dynamic. `reemplazar`: an entry of the same
    // path is replaced; otherwise such a duplicate is refused.
    bool AgregarCarpeta(const CarpetaCatalogoPtr &carpeta, bool reemplazar = false);
    bool EsEntrada(const QString &ruta) const;
    bool TieneEntradasDebajo(const QString &ruta) const;
    bool ArchivoIncluido(const QString &rutaArchivo) const;
    // The entries in the order they were made (excluded ones included).
    QList<CarpetaCatalogoPtr> Carpetas() const;
    // The entry of a path: the held entry itself, or, for a folder only a
    // dynamic entry above takes, a detached dynamic item. Raises nuvex::Error
    // (ErroresCatalogo::NoEncontrado) for a path that is neither.
    CarpetaCatalogoPtr Carpeta(const QString &ruta) const;
    // `completa` is always True: the application's whole data.
    bool IncluirAplicacion(const QString &nombre, bool completa = true);
    bool ExcluirAplicacion(const QString &nombre);
    bool AplicacionIncluida(const QString &nombre) const;
    QStringList Aplicaciones() const { return m_aplicaciones; }
    bool IncluirRecurso(const QString &plantilla, const QString &recurso);
    // (template name, resource name) pairs, in the order recorded.
    QList<QPair<QString, QString>> RecursosIncluidos() const { return m_recursosIncluidos; }

    // --- Marks (contents of a stored copy) -----------------------------------
    bool MarcarRuta(const QString &ruta, bool *resultado = nullptr);
    bool DesmarcarRuta(const QString &ruta, bool *resultado = nullptr);
    // A file given as folder + "/" + recorded name.
    bool MarcarArchivo(const QString &rutaArchivo);
    bool DesmarcarArchivo(const QString &rutaArchivo);
    bool EsContenidoCopia() const { return m_seleccion.EsContenidoCopia(); }
    // The marked recorded files, folder by folder in the catalogue's order.
    QList<ArchivoCatalogoPtr> ArchivosMarcados() const;

    // --- Counters -------------------------------------------------------------
    double TamanoTotal() const;
    qint32 NumCarpetas() const;
    qint32 NumArchivos() const;
    // The marked files of a stored copy (0 for a live catalogue).
    qint32 NumSeleccionados() const;
    // Called now and then while the counters read folders (a folder entry
    // high up the disk means reading everything below it), so that the
    // window of whoever asked can deliver its events meanwhile. When it
    // answers False the counting stops there: the counters then answer what
    // was counted so far, and the next question counts again.
    void setAlContar(std::function<bool()> alContar);

    // --- For the engine ---------------------------------------------------------
    using TipoEntrada = SeleccionCatalogo::TipoEntrada;
    using EntradaEfectiva = SeleccionCatalogo::EntradaEfectiva;
    // Every held entry as the selection reads it, sorted by path. A walk of
    // the entries marked `raiz` through the rules above gives the selection;
    // RecorrerArchivos does exactly that.
    QList<EntradaEfectiva> EntradasEfectivas() const;
    using ArchivoSeleccionado = RecorridoCatalogo::ArchivoSeleccionado;
    // Something of the selection the walk leaves out: a folder it cannot
    // read, an entry it cannot examine (`grave`), a socket or a device.
    using Omision = RecorridoCatalogo::Omision;
    using AlOmitir = RecorridoCatalogo::AlOmitir;
    // Calls `visitante` for every regular file the selection takes, read
    // fresh from disk, each once; stops when it answers False (and answers
    // False then). Data items of applications are the engine's to resolve.
    bool RecorrerArchivos(const std::function<bool(const ArchivoSeleccionado &)> &visitante) const;
    // The same walk as a backup takes it: the links, FIFOs and walked
    // folders too, and every thing left out told to `alOmitir`.
    bool RecorrerSeleccion(
        const std::function<bool(const ArchivoSeleccionado &)> &visitante, const AlOmitir &alOmitir) const;

private:
    enum class Estado { NoCargado, Cargado, CargaFallida };

    // Persistence.
    bool Fallo(int numero, const QString &descripcion);
    // Kept as the last error and added to the client's errors.
    bool Fallo(const Error &error);
    // Kept as the last error; the client has it already.
    bool FalloServicio(const Error &error);
    bool LeerArchivo(const QString &ruta, DefinicionCatalogo *definicion);
    bool PedirAlServicio(DefinicionCatalogo *definicion);
    void Aplicar(const DefinicionCatalogo &definicion);
    void VincularRecursos();
    QString ArchivoPorNombre() const;

    QString m_nombre;
    QString m_descripcion;
    ClientePeticionesPtr m_cliente;
    bool m_interactivo = false;
    std::shared_ptr<AplicacionesIntegradas> m_aplicasInt;
    std::shared_ptr<GestorPlantillas> m_plantillas;
    QString m_rutaArchivo;
    QString m_rutaCatalogos;

    QString m_metodoCopia = QStringLiteral("incremental");
    qint16 m_porcentajeDiferencial = 40;
    qint32 m_copiasDiferenciales = 100;
    QString m_algoritmo = QStringLiteral("AES256");
    qint32 m_maximoCopias = 7;
    bool m_notificarAplicaciones = false;
    qint16 m_politicaRetencion = 3;
    qint16 m_copiasRetencion = 7;
    bool m_retencionBorradosSistema = true;
    bool m_retencionQuitadosGrupo = true;

    QStringList m_aplicaciones;
    QList<QPair<QString, QString>> m_recursosIncluidos;

    Estado m_estado = Estado::NoCargado;
    std::optional<Error> m_ultimoError;

    SeleccionCatalogo m_seleccion;
    RecorridoCatalogo m_recorrido; // watches m_seleccion, so comes after it
};

using CatalogoCopiaPtr = std::shared_ptr<CatalogoCopia>;

} // namespace nuvex

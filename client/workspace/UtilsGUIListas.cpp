/*
 * Fills the workspace's lists and labels and runs the questions that come before a deletion.
 * MostrarContenidoCatalogo walks the catalogue's folders and hands each one to a listing helper
 * chosen by the mode and the kind of folder. The helpers add their rows through one shared Filas
 * object, which refuses repeated keys, and do the work inside Fila, so that a failure costs rows
 * and not the whole listing. The remaining functions are independent of that path and work only on
 * the controls and the session passed to them.
 */
#include "client/workspace/UtilsGUIListas.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/UtilsGUIAplicaciones.h"
#include "client/core/UtilsGUIClave.h"
#include "client/core/VistaInforme.h"
#include "client/workspace/frmDelete.h"
#include "common/Twips.h"
#include "common/Utilidades.h"
#include "common/UtilidadesGui.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/base/Error.h"
#include "plataforma/Reloj.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <exception>
#include <optional>

namespace UtilsGUI {

namespace {

const QString kDatosGestion = QStringLiteral("Datos de gestión");

QIcon IconoPrograma(const char *archivo)
{
    return QIcon(MainMod::CarpetaProgramas() + QStringLiteral("/img/") + QLatin1String(archivo));
}

QString TipoArchivo(const QString &nombre)
{
    return QStringLiteral("Archivo ") + Utilidades::TextoTrasUltimoOVacio(nombre, QLatin1Char('.')).toUpper();
}

QString Tamano(double bytes)
{
    return Utilidades::FormatearTamano(bytes, 2, 2, true);
}

// The rows of one listing: keys unique, a second row of a key left out.
class Filas
{
public:
    Filas(QTreeWidget *lista, const nuvex::AplicacionesIntegradas *aplicaciones)
        : m_lista(lista)
        , m_aplicaciones(aplicaciones)
    {
    }

    // The holder the rows of management data are read from (may be nullptr).
    const nuvex::AplicacionesIntegradas *Aplicaciones() const { return m_aplicaciones; }

    void Agregar(const QString &clave, const QStringList &textos, const QIcon &icono, int columnaDerecha)
    {
        // The set covers the whole listing and not one folder, so the first row with a key wins
        // wherever the second comes from.
        if (m_claves.contains(clave)) {
            qWarning("MostrarContenidoCatalogo: fila repetida omitida: %s", qUtf8Printable(clave));
            return;
        }
        m_claves.insert(clave);
        auto *fila = new QTreeWidgetItem(textos);
        // The key travels with the row in column 0, under its own role, because the visible text
        // is not the key for every kind of row.
        fila->setData(0, VistaInforme::RolClave, clave);
        fila->setIcon(0, icono);
        fila->setTextAlignment(columnaDerecha, Qt::AlignRight | Qt::AlignVCenter);
        // From here on the list owns the item and deletes it when it is cleared.
        m_lista->addTopLevelItem(fila);
    }

private:
    QTreeWidget *m_lista;
    const nuvex::AplicacionesIntegradas *m_aplicaciones;
    QSet<QString> m_claves;
};

// Runs one row's work; a row that cannot be built is left out.
template <typename F> void Fila(const QString &nombre, F &&trabajo)
{
    // A plain return inside the work skips the row silently, while an exception skips it with a
    // warning in the log. Only exceptions derived from std::exception are stopped here.
    try {
        trabajo();
    } catch (const std::exception &e) {
        qWarning("MostrarContenidoCatalogo: fila omitida (%s): %s", qUtf8Printable(nombre), e.what());
    }
}

nuvex::AplicacionIntegradaPtr Aplicacion(const nuvex::AplicacionesIntegradas *aplicaciones, const QString &carpeta)
{
    // Turns a missing holder into an exception instead of a null dereference. Callers must
    // therefore be inside Fila, which catches it and goes on with the listing.
    if (aplicaciones == nullptr)
        throw nuvex::Error(91, QStringLiteral("No hay aplicaciones integradas"));
    return aplicaciones->Aplicacion(carpeta);
}

// Lists the files marked in a stored copy. Everything shown comes from the catalogue and nothing
// is looked up on disk by path here, so files that no longer exist locally still get their row.
void ListarCopia(const nuvex::CarpetaCatalogo &carpeta, Filas &filas)
{
    for (const QString &nombre : carpeta.NombresArchivos()) {
        Fila(nombre, [&] {
            if (!carpeta.TieneArchivo(nombre))
                return;
            const nuvex::ArchivoCatalogoPtr archivo = carpeta.Archivo(nombre);
            if (!archivo->Seleccionado())
                return;
            const qint64 descarga = nuvex::ArchivoCatalogo::NumeroInicial(archivo->TamanoDescarga());
            // A negative number leaves the size cell blank, whereas 0 is a valid size and is
            // formatted like the others.
            const QString tamano = descarga >= 0 ? Tamano(static_cast<double>(descarga)) : QString();
            if (Utilidades::EsMarcaBaseDatos(nombre)) {
                filas.Agregar(nombre,
                    {QStringLiteral("Base de datos de gestión ") + Utilidades::QuitarMarcasBaseDatos(nombre),
                        kDatosGestion, archivo->TipoCopia(), tamano},
                    IconoPrograma("database.ico"), 3);
            } else {
                // A plain file uses its full path as key and as text, so equal names in different
                // folders remain separate rows. Database marks above have no path and use the mark
                // itself as key.
                const QString ruta = Utilidades::AgregarSeparador(carpeta.Src(), QLatin1Char('/')) + nombre;
                filas.Agregar(ruta, {ruta, TipoArchivo(nombre), archivo->TipoCopia(), tamano},
                    Utilidades::ObtenerInfoArchivo(nombre, Utilidades::AtributoNormal).icono, 3);
            }
        });
    }
}

// Lists a management-data folder in two passes: first the data sets of the application that lives
// there, then the files found on disk. The first pass also collects the database file names that
// the second must hide.
void ListarDatosGestion(const nuvex::CarpetaCatalogo &carpeta, Filas &filas)
{
    const QString ruta = Utilidades::QuitarPrefijoED(carpeta.Src());
    // The application's own database files, by exact name.
    QSet<QString> archivosBD;
    if (EsRutaAplicaInt(ruta, filas.Aplicaciones())) {
        // One Fila call covers all the data sets: an exception ends this pass, but the rows
        // already added stay and the file pass below still runs.
        Fila(ruta, [&] {
            const nuvex::AplicacionIntegradaPtr aplicacion = Aplicacion(filas.Aplicaciones(), ruta);
            const QStringList nombres = carpeta.NombresArchivos();
            for (const nuvex::ElementoAplicacionPtr &elemento : aplicacion->Elementos()) {
                // Must come before the skip below: a data set left out of the list still has its
                // database file hidden from the file pass. For a SQL Server application no names
                // are collected, so no file is hidden on that account.
                if (!aplicacion->EsSQLServer())
                    archivosBD.insert(elemento->Archivo().toLower());
                if (nombres.contains(elemento->Clave()))
                    continue;
                // Folder and key are joined with "|", so the same data set key under two folders
                // gives two different rows. An external document shows "-" in place of a size.
                filas.Agregar(ruta + QStringLiteral("|") + elemento->Clave(),
                    {elemento->Nombre() + QStringLiteral(" [") + aplicacion->Nombre() + QStringLiteral("]"),
                        kDatosGestion,
                        elemento->DocumentoExterno() ? QStringLiteral("-")
                                                     : Tamano(static_cast<double>(elemento->Tamano()))},
                    IconoPrograma(elemento->DocumentoExterno() ? "folder.ico" : "database.ico"), 2);
            }
        });
    }
    // Reads only the folder's own level, sorted by name and with hidden and system files included.
    // A folder that does not exist gives an empty list, not an error.
    const QFileInfoList archivos
        = QDir(ruta).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : archivos) {
        const QString nombre = info.fileName();
        Fila(nombre, [&] {
            // Both sides are lowered, so "Datos.MDB" on disk matches "datos.mdb" from the
            // application, but "datos2.mdb" does not and stays listed.
            if (archivosBD.contains(nombre.toLower()))
                return;
            // The resource's filter applies only when the folder has a resource. The folder's own
            // filter applies in every case, and a file must pass both.
            if (carpeta.Recurso() && !carpeta.Recurso()->IncluyeArchivo(nombre))
                return;
            if (!carpeta.IncluyeArchivo(nombre))
                return;
            const QString rutaArchivo = Utilidades::AgregarSeparador(ruta, QLatin1Char('/')) + nombre;
            filas.Agregar(rutaArchivo,
                {rutaArchivo, TipoArchivo(nombre), Tamano(Utilidades::TamanoArchivo(rutaArchivo))},
                Utilidades::ObtenerInfoArchivo(nombre, Utilidades::AtributoNormal).icono, 2);
        });
    }
}

// Lists a folder whose files were picked by name: it goes through the stored names, not through
// the disk. Database marks are resolved through the integrated application of the folder, which
// must be registered or the row is dropped with a warning.
void ListarSeleccion(const nuvex::CarpetaCatalogo &carpeta, Filas &filas)
{
    const QString ruta = Utilidades::QuitarPrefijoED(carpeta.Src());
    for (const QString &nombre : carpeta.NombresArchivos()) {
        Fila(nombre, [&] {
            if (Utilidades::EsMarcaBaseDatos(nombre)) {
                const nuvex::AplicacionIntegradaPtr aplicacion = Aplicacion(filas.Aplicaciones(), ruta);
                const nuvex::ElementoAplicacionPtr elemento = aplicacion->Elemento(nombre);
                filas.Agregar(nombre,
                    {elemento->Nombre() + QStringLiteral(" [") + aplicacion->Nombre() + QStringLiteral("]"),
                        kDatosGestion, Tamano(static_cast<double>(elemento->Tamano()))},
                    IconoPrograma("database.ico"), 2);
                return;
            }
            const QString rutaArchivo = Utilidades::AgregarSeparador(ruta, QLatin1Char('/')) + nombre;
            // A file deleted since it was selected gets no row and no warning.
            if (!Utilidades::ExisteArchivo(rutaArchivo))
                return;
            filas.Agregar(rutaArchivo,
                {rutaArchivo, TipoArchivo(nombre), Tamano(Utilidades::TamanoArchivo(rutaArchivo))},
                Utilidades::ObtenerInfoArchivo(nombre, Utilidades::AtributoNormal).icono, 2);
        });
    }
}

// Every column at least as wide as its caption, whose font may be wider
// than the design's.
void AnchoMinimoTitulos(QTreeWidget *lista)
{
    Utilidades::AnchoMinimoColumnas(lista, lista->header());
}

} // namespace

void CargarComboPeriodos(QComboBox *combo, QDateEdit *desde, QDateEdit *hasta)
{
    combo->addItems({QStringLiteral("Registros del último día"), QStringLiteral("Registros de los 2 últimos días"),
        QStringLiteral("Registros de la última semana"), QStringLiteral("Registros de las 2 últimas semanas"),
        QStringLiteral("Registros del último mes"), QStringLiteral("Entre rango de fechas")});
    // Index 2 is the last week only if the combo was empty on entry. It matches the start date set
    // below: with today at 15 March, the range runs from 8 March to 15 March.
    combo->setCurrentIndex(2);
    // The clock is read once, so both dates stay seven days apart even if midnight passes in
    // between.
    const QDate hoy = plataforma::Reloj::Actual()->Ahora().date();
    if (desde != nullptr)
        desde->setDate(hoy.addDays(-7));
    if (hasta != nullptr)
        hasta->setDate(hoy);
}

void ColumnasContenidoCatalogo(QTreeWidget *lista, int modo)
{
    if (modo != 0 && modo != 1)
        return;
    VistaInforme::AgregarColumna(lista, QStringLiteral("nombre"), QStringLiteral("Nombre"), 440);
    VistaInforme::AgregarColumna(lista, QStringLiteral("tipo"), QStringLiteral("Tipo"), 100);
    // The size is column 2 in this mode and column 3 in the other. The listing helpers pass the
    // same numbers as columnaDerecha, so a column inserted here must be reflected there.
    if (modo == 0) {
        VistaInforme::AgregarColumna(lista, QStringLiteral("tamano"), QStringLiteral("Tamaño"), 100);
        lista->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        VistaInforme::AgregarColumna(lista, QStringLiteral("tipocopia"), QStringLiteral("Tipo copia"), 100);
        VistaInforme::AgregarColumna(lista, QStringLiteral("tamanodescarga"), QStringLiteral("Tamaño Descarga"), 100);
        lista->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    }
    AnchoMinimoTitulos(lista);
}

void MostrarContenidoCatalogo(const nuvex::CatalogoCopiaPtr &catalogo, QTreeWidget *lista, int modo,
    const nuvex::AplicacionesIntegradas *aplicaciones)
{
    if (lista == nullptr)
        return;
    if (VistaInforme::ColumnasConClave(lista) == 0)
        ColumnasContenidoCatalogo(lista, modo);
    // Removes the rows but not the header, so without a catalogue the list ends up empty with its
    // columns in place.
    lista->clear();
    if (!catalogo)
        return;
    Filas filas(lista, aplicaciones);
    for (const nuvex::CarpetaCatalogoPtr &carpeta : catalogo->Carpetas()) {
        // For a stored copy the folder's exclusion and kind are not consulted; the mark on each
        // file decides alone.
        if (modo != 0)
            ListarCopia(*carpeta, filas);
        else if (carpeta->Excluida())
            continue;
        else if (carpeta->DatosGestion())
            ListarDatosGestion(*carpeta, filas);
        else
            ListarSeleccion(*carpeta, filas);
    }
    // Types, sizes and copy kinds read whole; the name keeps the design's width.
    Utilidades::AnchoMinimoColumnas(lista, lista->header(), {1, 2, 3});
}

void ColumnasRegistros(QTreeWidget *lista)
{
    lista->clear();
    // Clearing the rows leaves the columns, and setHeaderLabels adds columns but does not remove
    // surplus ones. Starting from zero leaves exactly five.
    lista->setColumnCount(0);
    lista->setHeaderLabels({QStringLiteral("Id. Registro"), QStringLiteral("Fecha y Hora"),
        QStringLiteral("Descripción"), QStringLiteral("Usuario"), QStringLiteral("Equipo")});
    const int anchos[] = {1000, 1600, 5000, 1900, 1900};
    for (int i = 0; i < 5; ++i)
        lista->setColumnWidth(i, Twips::APixelesX(anchos[i]));
    // After the fixed widths, which would otherwise overwrite the widening.
    AnchoMinimoTitulos(lista);
}

QString TextoCuota(const QString &usada, const QString &total)
{
    return QStringLiteral("    Cuota: ") + (usada.isEmpty() ? QStringLiteral("-") : usada) + QStringLiteral(" / ")
        + total;
}

void MostrarCuota(const SesionBqz &sesion, QLabel *panel)
{
    // Without settings the panel keeps the text it had.
    if (panel == nullptr || !sesion.objConfig)
        return;
    panel->setText(TextoCuota(sesion.objConfig->CuotaUsada(), sesion.objConfig->CuotaTotal()));
}

// Each step runs only if the one before agreed, so the password is asked for last, once the user
// has seen the files.
bool ConfirmarEliminacion(const SesionBqz &sesion, QWidget *propietario, const nuvex::CatalogoCopiaPtr &catalogo,
    const nuvex::AplicacionesIntegradas *aplicaciones)
{
    if (Utilidades::MostrarMensaje(QStringLiteral("¿Está seguro de que desea eliminar los archivos seleccionados en "
                                                  "cualquier copia de seguridad?"),
            Utilidades::Indicadores::SiNo | Utilidades::Indicadores::IconoAviso)
        != Utilidades::Respuestas::Si)
        return false;
    frmDelete confirmacion(sesion, catalogo, aplicaciones, propietario);
    Dialogos::Mostrar(confirmacion);
    // The dialog's own flag decides, and it is read after the dialog has been shown.
    if (!confirmacion.Continuar)
        return false;
    const nuvex::ClaveSecretaPtr clave = sesion.objConfig ? sesion.objConfig->ClaveServicio() : nullptr;
    // Any result other than ClaveCorrecta counts as a refusal.
    return PedirClave(sesion, clave ? clave->Valor() : QString(),
               QStringLiteral("Es necesario indicar la clave de servicio para continuar con esta operación"), 3, -1, -1,
               QStringLiteral("Salvix"))
        == MainMod::ClaveCorrecta;
}

} // namespace UtilsGUI

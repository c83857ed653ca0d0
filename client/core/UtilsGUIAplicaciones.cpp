/*
 * Fills the list of integrated applications and builds a backup catalogue for one application.
 * Rows run from table aplica_qz through AgregarFilaAplicacion, which keys each row by its data
 * folder, so loading an unchanged table again adds nothing. CrearCatalogoAplicacion joins three
 * sources: it registers the application in the holder, asks the service for a name and then turns
 * the resources of the application's template into catalogue folders. The order matters, since the
 * registration stays even when a later step fails, while the catalogue is handed back only when
 * complete.
 */
#include "client/core/UtilsGUIAplicaciones.h"

#include "client/core/MostrarErrorPeticion.h"
#include "client/core/Puntero.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "common/Utilidades.h"
#include "common/UtilidadesAplicaciones.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <exception>

namespace UtilsGUI {

namespace {

// VB's "object variable not set".
constexpr int kErrorSinObjeto = 91;
// The number of a refusal of our own: the granted name is no catalogue's.
constexpr int kErrorNombreNoValido = 30;

QString SinSeparador(const QString &ruta)
{
    return Utilidades::QuitarSeparador(ruta, QLatin1Char('/'));
}

// The server in a network data folder wins over the stored computer: a folder on server srv1 shows
// srv1 even when Equipo() holds pc7.
QString EquipoDe(const nuvex::AplicacionIntegrada &aplicacion)
{
    if (Utilidades::EsRutaUNC(aplicacion.RutaDatos()))
        return Utilidades::ServidorDeRutaUNC(aplicacion.RutaDatos());
    return aplicacion.Equipo();
}

// Callers put the pointer back to normal first. A number of 0 marks an exception that carries no
// number of its own.
void MostrarFallo(int numero, const QString &descripcion)
{
    Utilidades::MostrarMensaje(QStringLiteral("Se produjo un error tratando de crear el catálogo de aplicación. ")
            + QString::number(numero) + QLatin1Char(' ') + descripcion,
        Utilidades::Indicadores::IconoError);
}

} // namespace

void ColumnasAplicaciones(QTreeWidget *lista)
{
    VistaInforme::AgregarColumna(lista, QStringLiteral("Nombre"), QStringLiteral("Nombre"), 125);
    VistaInforme::AgregarColumna(lista, QStringLiteral("Equipo"), QStringLiteral("Equipo"), 125);
    // The key has no accent although the heading does, so a lookup by key must use "Ubicacion".
    VistaInforme::AgregarColumna(lista, QStringLiteral("Ubicacion"), QStringLiteral("Ubicación"), 260);
}

void AgregarFilaAplicacion(QTreeWidget *lista, const nuvex::AplicacionIntegrada &aplicacion)
{
    // Lets a caller pass a bare list: the first row brings the columns with it.
    if (VistaInforme::ColumnasConClave(lista) < 2)
        ColumnasAplicaciones(lista);
    // The first application on a data folder wins; a second one is dropped without notice, even
    // under another name.
    if (VistaInforme::FilaPorClave(lista, aplicacion.RutaDatos()))
        return;
    const QString equipo = EquipoDe(aplicacion);
    auto *fila = new QTreeWidgetItem;
    fila->setText(0, aplicacion.Nombre());
    fila->setText(1, equipo);
    fila->setText(2, aplicacion.RutaDatos());
    // This is the value FilaPorClave is asked for above; without it a repeated load would
    // duplicate the row.
    fila->setData(0, VistaInforme::RolClave, aplicacion.RutaDatos());
    // The list owns the row from here on and deletes it.
    lista->addTopLevelItem(fila);
}

void CargarListaAplicaciones(QTreeWidget *lista, dao::Database &bd)
{
    const std::unique_ptr<dao::Recordset> filas = bd.AbrirRecordset(QStringLiteral("aplica_qz"));
    // A row holds texts taken from the application, not a pointer to it, so the object made from
    // each record may go once the call returns.
    for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente())
        AgregarFilaAplicacion(lista, *Utilidades::AplicacionDeFila(*filas));
}

bool EsRutaAplicaInt(const QString &ruta, const nuvex::AplicacionesIntegradas *aplicasInt)
{
    // Whatever is thrown while the holder is read counts as "not an application's folder", so
    // callers get a plain answer and need no handler.
    try {
        if (!aplicasInt || !aplicasInt->Aplicaciones())
            return false;
        // Exactly, as paths compare here: two folders whose names differ
        // only in case are two applications.
        const QString buscada = SinSeparador(ruta);
        // The holder may contain null entries, which are passed over.
        for (const nuvex::AplicacionIntegradaPtr &aplicacion : aplicasInt->Aplicaciones()->Elementos()) {
            if (aplicacion && SinSeparador(aplicacion->RutaDatos()) == buscada)
                return true;
        }
    } catch (...) {
    }
    return false;
}

// Only a proposal: CrearCatalogoAplicacion replaces it with the name the service grants. "Conta"
// on computer "PC7" gives "Conta en PC7"; with a computer of blanks it stays "Conta".
QString NombrePropuestoCatalogo(const nuvex::AplicacionIntegrada &aplicacion)
{
    if (Utilidades::EsRutaUNC(aplicacion.RutaDatos()))
        return aplicacion.Nombre() + QStringLiteral(" en ") + Utilidades::ServidorDeRutaUNC(aplicacion.RutaDatos());
    if (!aplicacion.Equipo().trimmed().isEmpty())
        return aplicacion.Nombre() + QStringLiteral(" en ") + aplicacion.Equipo();
    return aplicacion.Nombre();
}

nuvex::CatalogoCopiaPtr CrearCatalogoAplicacion(const SesionBqz &sesion,
    const nuvex::AplicacionIntegradaPtr &aplicacion, const nuvex::AplicacionesIntegradasPtr &aplicasInt)
{
    Puntero::Ocupado();
    try {
        // Checked together before anything is changed, so the steps below can dereference all
        // four; a missing one ends in the first handler as error 91.
        if (!aplicacion || !aplicasInt || !sesion.objCom || !sesion.objConfig)
            throw Utilidades::ErrorEjecucion(kErrorSinObjeto,
                QStringLiteral("Falta la aplicación, su contenedor, "
                               "el cliente de peticiones o la "
                               "configuración"));
        // The data folder is the key, so one the holder already has fails here, before any request
        // leaves.
        aplicasInt->Aplicaciones()->Agregar(aplicacion, aplicacion->RutaDatos());

        auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
        // The catalogue shares the caller's holder rather than a copy, and the folders made below
        // take the same one from it.
        catalogo->setAplicasInt(aplicasInt);
        catalogo->setNombre(NombrePropuestoCatalogo(*aplicacion));

        // The request's own client, alive until its answer is read.
        const nuvex::ClientePeticionesPtr propio = sesion.objCom;
        nuvex::ClientePeticiones &cliente = *propio;
        cliente.setComando(QStringLiteral("CNL"));
        cliente.AgregarParametro(QStringLiteral("nombre_catalogo"), catalogo->Nombre());
        if (!cliente.Ejecutar()) {
            // Without the service's grant there is no name to save the
            // catalogue under.
            Puntero::Normal();
            MostrarErrorPeticion(cliente, TitularErrorDeComunicacion());
            return nullptr;
        }
        const QString concedido = cliente.Respuesta()->Valor(QStringLiteral("nombre_catalogo"));
        // The name becomes the catalogue's file name and its schedule's key.
        if (!nuvex::CatalogoCopia::EsNombreValido(concedido))
            throw Utilidades::ErrorEjecucion(kErrorNombreNoValido,
                QStringLiteral("El servidor concedió un nombre de catálogo no válido: \"") + concedido
                    + QLatin1Char('"'));
        // The granted name may differ from the proposed one, and it takes over only after passing
        // the check above.
        catalogo->setNombre(concedido);
        catalogo->setDescripcion(
            QStringLiteral("Contiene Bases de Datos, listados de impresión y otros datos de ") + aplicacion->Nombre());
        catalogo->setCliente(sesion.objCom);

        nuvex::GestorPlantillas gestor;
        gestor.setCliente(catalogo->Cliente());
        gestor.setRutaPlantillas(sesion.objConfig->RutaPlantillas());
        // The template is looked up by the application's own name, not by that of the catalogue.
        const nuvex::PlantillaAplicacionPtr plantilla = gestor.Plantilla(aplicacion->Nombre(), true, QString());
        // The template's name goes in here, which need not be spelled like the application's; a
        // refusal ends the whole creation.
        if (!catalogo->IncluirAplicacion(plantilla->Nombre(), true))
            throw nuvex::Error(
                kErrorNombreNoValido, QStringLiteral("El catálogo no admite la aplicación ") + plantilla->Nombre());
        for (const nuvex::RecursoPlantillaPtr &recurso : plantilla->Recursos()) {
            // Ties the template's resource to this application before the folder takes hold of it.
            recurso->setAplicacion(aplicacion);
            auto carpeta = std::make_shared<nuvex::CarpetaCatalogo>();
            // A resource path "datos/" becomes the prefix followed by "datos", without the closing
            // "/".
            carpeta->setSrc(Utilidades::PrefijoED + Utilidades::QuitarSeparador(recurso->Ruta(), QLatin1Char('/')));
            carpeta->setAplicasInt(catalogo->AplicasInt());
            carpeta->setDatosGestion(true);
            carpeta->setProfundidad(0);
            carpeta->setMostrarSiNoExiste(recurso->MostrarSiNoExiste());
            carpeta->setRecurso(recurso);
            // One refused folder abandons the catalogue: the partly filled object is released as
            // the exception leaves the block.
            if (!catalogo->AgregarCarpeta(carpeta, false))
                throw nuvex::Error(
                    kErrorNombreNoValido, QStringLiteral("El catálogo no admite la carpeta ") + carpeta->Src());
        }
        Puntero::Normal();
        return catalogo;
    } catch (const Utilidades::ErrorEjecucion &e) {
        // The pointer is restored before the message opens, or the user would face the box with a
        // busy pointer. The handlers for the two numbered error types stand before the one for
        // std::exception so that the number reaches the message.
        Puntero::Normal();
        MostrarFallo(e.Numero(), e.Descripcion());
    } catch (const nuvex::Error &e) {
        Puntero::Normal();
        MostrarFallo(e.Numero(), e.Descripcion());
    } catch (const std::exception &e) {
        Puntero::Normal();
        MostrarFallo(0, QString::fromUtf8(e.what()));
    }
    return nullptr;
}

} // namespace UtilsGUI

// The records of the integrated applications: the holder built from
// aplica_qz, the list rows, the data folder found through the registry store
// and the application's INI file, and the application catalogue named by the
// service.
#include "PeticionesPrueba.h"
#include "ServicioEnlatado.h"

#include "client/core/MainMod.h"
#include "client/core/Puntero.h"
#include "client/core/UtilsGUIAplicaciones.h"
#include "client/core/VistaInforme.h"
#include "client/core/mAplicacioQz.h"
#include "common/Utilidades.h"
#include "common/UtilidadesAplicaciones.h"
#include "dao/Database.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "plataforma/RegistroAlmacen.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using salvix::test::PeticionesPrueba;
using salvix::test::ServicioEnlatado;

namespace {

// The columns that differ between rows; Base fills in the rest. The texts are read as UTF-8, so
// accented names survive.
struct Fila
{
    const char *nombre;
    const char *equipo;
    const char *datosDir;
};

class Aplicaciones : public PeticionesPrueba
{
protected:
    // Each call deletes and rebuilds the same file, so a test that calls it twice must have
    // finished with the first database.
    std::shared_ptr<dao::Database> Base(const QList<Fila> &filas)
    {
        const QString ruta = instalacion.Comun() + QStringLiteral("/bqz.mdb");
        QFile::remove(ruta);
        dao::Database::CrearPlantilla(ruta);
        auto bd = dao::Database::Abrir(ruta);
        // The values are bound by position and must follow the order of the column list.
        for (const Fila &f : filas)
            bd->Ejecutar(QStringLiteral("insert into aplica_qz (nombre, equipo, nombre_clave, ruta, datos_dir,"
                                        " ver_al_integrar) values (?, ?, ?, ?, ?, ?)"),
                {QString::fromUtf8(f.nombre), QString::fromUtf8(f.equipo), QStringLiteral("CONTA"),
                    QStringLiteral("/opt/conta"), QString::fromUtf8(f.datosDir), QStringLiteral("1.2.3.4")});
        return bd;
    }
    // Gives "key=data folder" for each application, so one comparison shows both whether the key
    // was cleaned and whether the stored path was.
    static QStringList Claves(const nuvex::AplicacionesIntegradas &holder)
    {
        QStringList claves;
        for (int i = 0; i < holder.Aplicaciones()->Cantidad(); ++i)
            claves << holder.Aplicaciones()->ClaveEn(i) + "=" + holder.Aplicaciones()->En(i)->RutaDatos();
        return claves;
    }
    // Gives "key:name|computer|location" for each row, in display order. The key comes from the
    // item data of the first column, not from its visible text.
    static QStringList Filas(const QTreeWidget &lista)
    {
        QStringList filas;
        for (int i = 0; i < lista.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *f = lista.topLevelItem(i);
            filas << f->data(0, VistaInforme::RolClave).toString() + ":" + f->text(0) + "|" + f->text(1) + "|"
                    + f->text(2);
        }
        return filas;
    }
};

// --- The holder -------------------------------------------------------------------

TEST_F(Aplicaciones, ElContenedorTomaCadaFilaBajoSuCarpetaDeDatosSinSeparadorFinal)
{
    const auto bd = Base({{"Contabilidad", "PC1", "/datos/conta/"}, {"Nóminas", "PC2", "/datos/nóminas"}});
    const nuvex::AplicacionesIntegradasPtr holder = Utilidades::ObtenerAplicasInt(*bd);
    // The separator is dropped from the key and from the path alike: "/datos/conta/" is found, and
    // reported, as "/datos/conta".
    EXPECT_EQ(Claves(*holder), (QStringList {"/datos/conta=/datos/conta", "/datos/nóminas=/datos/nóminas"}));
    const nuvex::AplicacionIntegradaPtr conta = holder->Aplicacion("/datos/conta");
    EXPECT_EQ(conta->Nombre(), "Contabilidad");
    EXPECT_EQ(conta->Equipo(), "PC1");
    EXPECT_EQ(conta->NombreClave(), "CONTA");
    EXPECT_EQ(conta->Ruta(), "/opt/conta");
    EXPECT_EQ(conta->VerAlIntegrar(), "1.2.3.4");

    // A table without rows gives an empty holder, not a null one. This call also replaces the
    // database file, so it comes last.
    EXPECT_EQ(Utilidades::ObtenerAplicasInt(*Base({}))->Aplicaciones()->Cantidad(), 0);
}

TEST_F(Aplicaciones, DosFilasDeUnaMismaCarpetaChocanEnElContenedor)
{
    // Once the final separator is gone both rows have the key "/datos/conta", and the holder
    // throws instead of keeping one of them.
    const auto bd = Base({{"Contabilidad", "PC1", "/datos/conta"}, {"Copia", "PC1", "/datos/conta/"}});
    EXPECT_THROW(Utilidades::ObtenerAplicasInt(*bd), nuvex::Error);
}

// --- List rows ----------------------------------------------------------------------

TEST_F(Aplicaciones, LaListaTieneSusColumnasYUnaFilaPorCarpetaDeDatos)
{
    const auto bd = Base({{"Contabilidad", "PC1", "/datos/conta/"}, {"Nóminas", "PC2", "//srv1/datos/nominas"}});
    QTreeWidget lista;
    UtilsGUI::CargarListaAplicaciones(&lista, *bd);
    // Loading twice must leave the same two rows and three columns, so the list is cleared or
    // matched by key, never doubled.
    UtilsGUI::CargarListaAplicaciones(&lista, *bd);
    // Unlike the holder, the list keeps the final separator in its key. The computer shown for a
    // network path is its server: the second row says srv1 although the table holds PC2, while the
    // local path keeps PC1.
    EXPECT_EQ(Filas(lista),
        (QStringList {
            "/datos/conta/:Contabilidad|PC1|/datos/conta/", "//srv1/datos/nominas:Nóminas|srv1|//srv1/datos/nominas"}));
    ASSERT_EQ(lista.columnCount(), 3);
    // The visible titles are accented but the column keys are not: "Ubicación" has the key
    // "Ubicacion".
    const char *titulos[] = {"Nombre", "Equipo", "Ubicación"};
    const char *claves[] = {"Nombre", "Equipo", "Ubicacion"};
    const int anchos[] = {125, 125, 260};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(lista.headerItem()->text(c), QString::fromUtf8(titulos[c]));
        EXPECT_EQ(lista.headerItem()->data(c, VistaInforme::RolClave).toString(), claves[c]);
        EXPECT_EQ(lista.columnWidth(c), anchos[c]);
    }

    nuvex::AplicacionIntegrada otra;
    otra.setNombre(QStringLiteral("Otra"));
    otra.setEquipo(QStringLiteral("PC9"));
    // This key is already listed, so the call adds no row. Only the next folder does, and two rows
    // become three, not four.
    otra.setRutaDatos(QStringLiteral("/datos/conta/"));
    UtilsGUI::AgregarFilaAplicacion(&lista, otra);
    otra.setRutaDatos(QStringLiteral("/datos/otra"));
    UtilsGUI::AgregarFilaAplicacion(&lista, otra);
    EXPECT_EQ(Filas(lista).size(), 3);
    EXPECT_EQ(Filas(lista).last(), "/datos/otra:Otra|PC9|/datos/otra");
    EXPECT_EQ(lista.columnCount(), 3);
}

TEST_F(Aplicaciones, UnaCarpetaEsDeAplicacionConOSinSeparadorYEnSuMismaCaja)
{
    // The holder outlives the temporary database it was read from.
    const auto holder = Utilidades::ObtenerAplicasInt(*Base({{"Contabilidad", "PC1", "/datos/Conta/"}}));
    struct Caso
    {
        const char *ruta;
        bool esperado;
    };
    // The whole path must match, letter case included, apart from one final separator. Neither the
    // parent folder nor a subfolder counts.
    const Caso casos[] = {
        {"/datos/Conta", true},
        {"/datos/Conta/", true},
        // Another folder on this system, not the application's.
        {"/datos/conta", false},
        {"/DATOS/CONTA", false},
        {"/datos/Conta/x", false},
        {"/datos", false},
        {"", false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.ruta);
        EXPECT_EQ(UtilsGUI::EsRutaAplicaInt(QString::fromUtf8(caso.ruta), holder.get()), caso.esperado);
    }
    // The path would match in the holder above, so the false comes from the null holder alone.
    EXPECT_FALSE(UtilsGUI::EsRutaAplicaInt(QStringLiteral("/datos/Conta"), nullptr));
}

// --- The application catalogue ------------------------------------------------------

class CatalogoAplicacion : public Aplicaciones
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below use the installation it prepares.
        Aplicaciones::SetUp();
        const QString plantillas = instalacion.Comun() + QStringLiteral("/plantillas");
        QDir().mkpath(plantillas);
        // Both forms of folder end up under the application's data folder: "{datos}/empresas" by
        // its placeholder and "listados/" by being relative, without its final separator. The
        // second resource leaves out mostrar_si_no_existe, which then reads as false.
        salvix::test::EscribirArchivo(plantillas + "/conta.json", R"({"formato": 1, "nombre": "Contabilidad",
            "recursos": [
              {"nombre": "datos", "descripcion": "Bases de datos", "carpeta": "{datos}/empresas",
               "mostrar_si_no_existe": true},
              {"nombre": "listados", "descripcion": "Listados", "carpeta": "listados/"}]})");
        instalacion.sesion.objConfig = std::make_shared<nuvex::Configuracion>();
        instalacion.sesion.objConfig->setRutaPlantillas(plantillas);
        datos = instalacion.Comun() + QStringLiteral("/conta");
        // Only empresas is made on disk. The listados folder does not exist and must still appear
        // in the catalogue.
        QDir().mkpath(datos + "/empresas");
        holder = std::make_shared<nuvex::AplicacionesIntegradas>();
    }
    // Builds the application without adding it to the holder, because CrearCatalogoAplicacion does
    // that itself.
    nuvex::AplicacionIntegradaPtr Aplicacion(const QString &nombre, const QString &equipo, const QString &rutaDatos)
    {
        auto a = std::make_shared<nuvex::AplicacionIntegrada>();
        a->setNombre(nombre);
        a->setEquipo(equipo);
        a->setRutaDatos(rutaDatos);
        a->setRuta(QStringLiteral("/opt/conta"));
        return a;
    }
    // Expects exactly one message, so a test that provokes several failures must clear the list
    // between them. The assertion on the count protects the indexing below, but it leaves only
    // this helper, not the calling test.
    void ExpectFallo()
    {
        ASSERT_EQ(instalacion.mensajes->Textos().size(), 1);
        EXPECT_TRUE(instalacion.mensajes->Textos()[0].startsWith(
            "Se produjo un error tratando de crear el catálogo de aplicación. "))
            << instalacion.mensajes->Textos()[0].toStdString();
        EXPECT_EQ(instalacion.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
    }

    QString datos;
    // Shared by all the calls within one test, so an application added by one call is still there
    // for the next.
    nuvex::AplicacionesIntegradasPtr holder;
    ServicioEnlatado enlatado;
};

TEST_F(CatalogoAplicacion, ElNombrePropuestoLlevaElServidorOElEquipo)
{
    struct Caso
    {
        const char *equipo;
        const char *rutaDatos;
        const char *propuesto;
    };
    // The server of a network path wins over the computer name. A computer that is empty or only
    // spaces gives the bare application name, without " en ".
    const Caso casos[] = {
        {"PC1", "//srv1/datos/conta", "Contabilidad en srv1"},
        {"PC1", "/datos/conta", "Contabilidad en PC1"},
        {"  ", "/datos/conta", "Contabilidad"},
        {"", "/datos/conta", "Contabilidad"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.rutaDatos);
        const auto a = Aplicacion("Contabilidad", QString::fromUtf8(caso.equipo), QString::fromUtf8(caso.rutaDatos));
        EXPECT_EQ(UtilsGUI::NombrePropuestoCatalogo(*a), QString::fromUtf8(caso.propuesto));
    }
}

TEST_F(CatalogoAplicacion, ElCatalogoLlevaElNombreConcedidoYUnaCarpetaPorRecurso)
{
    // The proposed name is already taken, so the service grants "Contabilidad en PC1 (2)", and the
    // catalogue must carry that one.
    GuardarCatalogo(QStringLiteral("Contabilidad en PC1"));
    const auto aplicacion = Aplicacion("Contabilidad", "PC1", datos);
    const nuvex::CatalogoCopiaPtr catalogo = UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, aplicacion, holder);
    ASSERT_TRUE(catalogo) << instalacion.mensajes->Textos().join("; ").toStdString();
    EXPECT_EQ(catalogo->Nombre(), "Contabilidad en PC1 (2)");
    EXPECT_EQ(catalogo->Descripcion(), "Contiene Bases de Datos, listados de impresión y otros datos de Contabilidad");
    EXPECT_EQ(catalogo->Cliente(), instalacion.sesion.objCom);
    EXPECT_EQ(catalogo->AplicasInt(), holder);
    EXPECT_EQ(catalogo->Aplicaciones(), QStringList {"Contabilidad"});
    // Compares pointers: the holder keeps the very object that was passed, not a copy.
    EXPECT_EQ(holder->Aplicacion(datos), aplicacion);

    QStringList carpetas;
    for (const nuvex::CarpetaCatalogoPtr &c : catalogo->Carpetas()) {
        // The sign records the show-if-missing flag, so folder and flag are compared together
        // below.
        carpetas << c->Src() + (c->MostrarSiNoExiste() ? "+" : "-");
        EXPECT_TRUE(c->DatosGestion());
        EXPECT_EQ(c->Profundidad(), 0);
        EXPECT_EQ(c->AplicasInt(), holder);
        // Stops the test before the null resource would be used on the next line.
        ASSERT_TRUE(c->Recurso());
        EXPECT_EQ(c->Recurso()->Aplicacion(), aplicacion);
    }
    EXPECT_EQ(carpetas, (QStringList {"ED://" + datos + "/empresas+", "ED://" + datos + "/listados-"}));
    EXPECT_TRUE(instalacion.mensajes->Textos().isEmpty());
    // The busy pointer must be released after a success, and the next test asks the same after a
    // failure.
    EXPECT_FALSE(Puntero::EsOcupado());
}

TEST_F(CatalogoAplicacion, UnaCarpetaYaRegistradaOSinPlantillaTerminaEnElMensajeDeFallo)
{
    // This call registers the folder in the holder. The second one brings a different object with
    // the same data folder and fails on that. The single message expected afterwards also shows
    // that the first call gave none.
    ASSERT_TRUE(
        UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, Aplicacion("Contabilidad", "PC1", datos), holder));
    EXPECT_FALSE(
        UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, Aplicacion("Contabilidad", "PC1", datos), holder));
    ExpectFallo();
    EXPECT_FALSE(Puntero::EsOcupado());

    instalacion.mensajes->mostrados.clear();
    // The only template is the one for Contabilidad, so this application fails for lack of one, in
    // a folder of its own that cannot clash.
    const auto desconocida = Aplicacion("Desconocida", "PC1", instalacion.Comun() + "/otra");
    EXPECT_FALSE(UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, desconocida, holder));
    ExpectFallo();
    // It was added before the failure and stays.
    EXPECT_EQ(holder->Aplicacion(instalacion.Comun() + "/otra"), desconocida);
}

TEST_F(CatalogoAplicacion, UnNombreRechazadoOImposibleNoDaCatalogo)
{
    // With a wrong key the service itself refuses, and the message is the communication one, not
    // the one ExpectFallo looks for.
    instalacion.sesion.objCom = NuevoCliente(QStringLiteral("clave-equivocada"));
    EXPECT_FALSE(
        UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, Aplicacion("Contabilidad", "PC1", datos), holder));
    ASSERT_EQ(instalacion.mensajes->Textos().size(), 1);
    EXPECT_TRUE(instalacion.mensajes->Textos()[0].startsWith(
        "Ha ocurrido un error de comunicación con el servidor\r\n\r\n[10]: "));

    // From here on the client talks to the canned service, which can grant names that the real one
    // would not have to.
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->HostPrincipal()->setIP(enlatado.Ip());
    cliente->HostPrincipal()->setPuerto(enlatado.Puerto());
    cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
    instalacion.sesion.objCom = cliente;
    // Names that cannot serve for a catalogue: empty, the two dot folders, those with a separator,
    // and one with a leading space.
    for (const char *concedido : {"", ".", "..", "../fuera", "a/b", " blanco"}) {
        SCOPED_TRACE(concedido);
        instalacion.mensajes->mostrados.clear();
        enlatado.Aceptar({{"nombre_catalogo", QString::fromUtf8(concedido)}});
        // Each round has its own data folder because a failed attempt can leave its application in
        // the holder. With a shared folder the later rounds would fail on the clash and never test
        // the name.
        const QString carpeta = datos + "/" + QString::number(qHash(QString::fromUtf8(concedido)));
        EXPECT_FALSE(
            UtilsGUI::CrearCatalogoAplicacion(instalacion.sesion, Aplicacion("Contabilidad", "PC1", carpeta), holder));
        ExpectFallo();
    }
    // The first request carries the proposed name, whatever the service granted in return.
    EXPECT_EQ(enlatado.Peticiones().value(0)["parametros"].toObject(),
        (QJsonObject {{"nombre_catalogo", "Contabilidad en PC1"}}));
}

// --- Installed applications ---------------------------------------------------------

class CarpetaAplicacion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ObtenerAplicaDir takes no store, so the variable is what leads it to the temporary
        // folder where Poner writes. It has to be set before any lookup.
        qputenv("SALVIX_REGISTRO", carpeta.ruta("registro").toUtf8());
        QDir().mkpath(carpeta.ruta("registro"));
    }
    // The variable belongs to the whole process, and the next test must not inherit a path to a
    // deleted folder.
    void TearDown() override { qunsetenv("SALVIX_REGISTRO"); }

    void Poner(const QString &aplicacion, const plataforma::RegistroAlmacen::Valor &valor)
    {
        plataforma::RegistroAlmacen registro(carpeta.ruta("registro"));
        ASSERT_TRUE(registro.Escribir(
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\QZ\\" + aplicacion + "\\ControlVersiones", "AplicaDir", valor));
    }
    // A null ini makes the folder without the file. The folder comes back without a final
    // separator, so each caller decides whether to register one.
    QString Instalar(const QString &aplicacion, const char *ini)
    {
        const QString dir = carpeta.ruta(aplicacion);
        QDir().mkpath(dir);
        if (ini)
            salvix::test::EscribirArchivo(dir + "/" + aplicacion + ".ini", ini);
        return dir;
    }

    salvix::test::CarpetaTemporal carpeta;
};

TEST_F(CarpetaAplicacion, LaCarpetaDeUnaAplicacionSaleDelRegistroYDeSuIni)
{
    using Valor = plataforma::RegistroAlmacen::Valor;
    const QString conta = Instalar("Conta", "[Desarrollo]\nDatosDir=/datos/conta\n");
    Poner("Conta", Valor::DeTexto(conta));
    const QString barra = Instalar("Barra", "[Desarrollo]\nDatosDir=/datos/barra\n");
    // Registered with its separator, while Conta goes without. Both must come back with exactly
    // one.
    Poner("Barra", Valor::DeTexto(barra + "/"));
    Poner("SinIni", Valor::DeTexto(Instalar("SinIni", nullptr)));
    // An empty DatosDir, or one whose value is just the name "DatosDir" as in the next case,
    // counts as not configured.
    Poner("IniVacio", Valor::DeTexto(Instalar("IniVacio", "[Desarrollo]\nDatosDir=\n")));
    Poner("IniClave", Valor::DeTexto(Instalar("IniClave", "[Desarrollo]\nDatosDir=DatosDir\n")));
    const QString expandible = Instalar("Expandible", "[Desarrollo]\nDatosDir=/datos/e\n");
    // The folder and its INI file are good, so the empty answer is due only to the type of the
    // registry value.
    Poner("Expandible", Valor {plataforma::RegistroAlmacen::Tipo::TextoExpandible, expandible, 0});
    // The reverse of SinIni: the INI file is there but no registry value leads to it.
    Instalar("SinValor", "[Desarrollo]\nDatosDir=/datos/s\n");

    struct Caso
    {
        const char *aplicacion;
        QString carpeta;
    };
    const Caso casos[] = {
        {"Conta", conta + "/"},
        {"Barra", barra + "/"},
        {"SinIni", ""},
        {"IniVacio", ""},
        {"IniClave", ""},
        {"Expandible", ""},
        {"SinValor", ""},
        // Key names compare without letter case, but the INI file is named as asked: conta.ini is not there.
        {"conta", ""},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.aplicacion);
        EXPECT_EQ(mAplicacioQz::ObtenerAplicaDir(QString::fromUtf8(caso.aplicacion)), caso.carpeta);
    }
}

TEST_F(CarpetaAplicacion, LosValoresDelRegistroSeLeenComoTextoONumero)
{
    using Valor = plataforma::RegistroAlmacen::Valor;
    plataforma::RegistroAlmacen registro(carpeta.ruta("registro"));
    const QString clave = "HKEY_LOCAL_MACHINE\\SOFTWARE\\QZ\\App1\\ControlVersiones";
    ASSERT_TRUE(registro.Escribir(clave, "Texto", Valor::DeTexto("/opt/app1")));
    // The stored text ends in a null character, which must not show up in the text read: the table
    // expects "/opt/a".
    ASSERT_TRUE(registro.Escribir(clave, "Terminado", Valor::DeTexto(QStringLiteral("/opt/a") + QChar(0))));
    ASSERT_TRUE(registro.Escribir(clave, "Numero", Valor::DeNumero(7)));
    ASSERT_TRUE(
        registro.Escribir(clave, "Expandible", Valor {plataforma::RegistroAlmacen::Tipo::TextoExpandible, "x", 0}));

    struct Caso
    {
        const char *clave;
        const char *valor;
        const char *texto;
    };
    // A final backslash and the letter case of the key make no difference, and a number is read as
    // its decimal text, "7". An expandable text is treated like a missing value and gives the
    // default.
    const Caso casos[] = {
        {"App1", "Texto", "/opt/app1"},
        {"App1\\", "Texto", "/opt/app1"},
        {"app1", "Numero", "7"},
        {"App1", "Terminado", "/opt/a"},
        {"App1", "Expandible", "def"},
        {"App1", "Falta", "def"},
        {"Otra", "Texto", "def"},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.clave) + "/" + caso.valor);
        EXPECT_EQ(mAplicacioQz::LeerTextoRegistro(
                      QString::fromUtf8(caso.clave), "ControlVersiones", QString::fromUtf8(caso.valor), "def"),
            QString::fromUtf8(caso.texto));
    }
    // Without the last argument the default is an empty text.
    EXPECT_EQ(mAplicacioQz::LeerTextoRegistro("Otra", "ControlVersiones", "Texto"), "");

    // A recognisable starting value shows that neither failing query writes to the result. Only
    // the successful one, which returns 0, replaces it.
    QVariant resultado = QStringLiteral("sin tocar");
    EXPECT_EQ(mAplicacioQz::ConsultarValorRegistro(registro, clave, "Expandible", resultado), mAplicacioQz::OtroTipo);
    EXPECT_EQ(mAplicacioQz::ConsultarValorRegistro(registro, clave, "Falta", resultado), mAplicacioQz::NoEncontrado);
    EXPECT_EQ(resultado.toString(), "sin tocar");
    EXPECT_EQ(mAplicacioQz::ConsultarValorRegistro(registro, clave, "Texto", resultado), 0);
    EXPECT_EQ(resultado.toString(), "/opt/app1");
}

} // namespace

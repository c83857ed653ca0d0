// Saving and loading catalogues: the catalogue file (.bqc) and the service's
// copy through the embedded service, damaged files, and names that must never
// become paths.
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/aplicaciones/PlantillaAplicacion.h"
#include "nuvex/aplicaciones/RecursoPlantilla.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/CuentasPrueba.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using nuvex::CatalogoCopia;
using nuvex::ClientePeticiones;
using nuvex::ErroresCatalogo;

namespace {

const QString kUsuario = QStringLiteral("AB12");
const QString kClave = QStringLiteral("clave_de_prueba");

class GuardadoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporal.valida());
        catalogos = temporal.ruta(QStringLiteral("datos/catalogos"));
        ASSERT_TRUE(QDir().mkpath(catalogos));
        repositorio = temporal.ruta(QStringLiteral("repositorio"));
        ASSERT_TRUE(QDir().mkpath(repositorio));
        salvix::test::CuentasPrueba servicio(repositorio);
        QString error;
        ASSERT_TRUE(servicio.CrearOActualizarCuenta(kUsuario, kClave, 1024LL * 1024 * 1024, &error))
            << error.toStdString();
        arbol = temporal.ruta(QStringLiteral("arbol"));
        salvix::test::EscribirArchivo(arbol + QStringLiteral("/docs/c.txt"), "ccc");
        salvix::test::EscribirArchivo(arbol + QStringLiteral("/docs/sub/e.txt"), "eeeee");
        salvix::test::EscribirArchivo(arbol + QStringLiteral("/a.txt"), "a");
    }

    nuvex::ClientePeticionesPtr ClienteLocal() const
    {
        auto cliente = std::make_shared<ClientePeticiones>();
        cliente->HostPrincipal()->setIP(QStringLiteral("local"));
        cliente->HostPrincipal()->setPuerto(0);
        cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        cliente->setUsuario(kUsuario);
        cliente->setClave(kClave);
        cliente->setRepositorioLocal(repositorio);
        return cliente;
    }

    QStringList CatalogosDelServicio() const
    {
        auto cliente = ClienteLocal();
        cliente->setComando(QStringLiteral("CLC"));
        if (!cliente->Ejecutar())
            return {QStringLiteral("(CLC falló)")};
        const QString lista = cliente->Respuesta()->Valor(QStringLiteral("listacats"));
        return lista.isEmpty() ? QStringList() : lista.split(QLatin1Char('\n'));
    }

    // A catalogue with every setting away from its default and a selection of
    // every kind of entry.
    void Llenar(CatalogoCopia &c, const QString &nombre) const
    {
        c.setNombre(nombre);
        c.setDescripcion(QStringLiteral("Línea uno\nLínea dos con «comillas» y \"dobles\""));
        c.setMetodoCopia(QStringLiteral("completa"));
        c.setPorcentajeDiferencial(150);
        c.setCopiasDiferenciales(2147483647);
        c.setAlgoritmo(QStringLiteral("3DES"));
        c.setMaximoCopias(12);
        c.setNotificarAplicaciones(true);
        c.setPoliticaRetencion(1);
        c.setCopiasRetencion(-32768);
        c.setRetencionBorradosSistema(false);
        c.setRetencionQuitadosGrupo(false);
        c.AgregarRuta(arbol + QStringLiteral("/docs"));
        c.QuitarRuta(arbol + QStringLiteral("/docs/sub"));
        c.QuitarArchivo(arbol + QStringLiteral("/docs/c.txt"));
        c.AgregarArchivo(QStringLiteral("a.txt"), arbol);
        auto datos = std::make_shared<nuvex::CarpetaCatalogo>();
        datos->setSrc(QStringLiteral("ED://") + arbol + QStringLiteral("/docs"));
        datos->setDatosGestion(true);
        datos->setMostrarSiNoExiste(true);
        datos->setNombrePlantilla(QStringLiteral("Gestión"));
        datos->setNombreRecurso(QStringLiteral("datos"));
        datos->setNombresArchivos({QStringLiteral("[:.ACCESS.:]Empresa 2")});
        c.AgregarCarpeta(datos);
        c.IncluirAplicacion(QStringLiteral("Gestión"));
        c.IncluirRecurso(QStringLiteral("Gestión"), QStringLiteral("documentos"));
    }

    // The answers a loaded catalogue must give like the saved one.
    void MismaSeleccion(const CatalogoCopia &a, const CatalogoCopia &b) const
    {
        EXPECT_EQ(a.Definicion(), b.Definicion());
        for (const QString &rel : {QStringLiteral("/docs"), QStringLiteral("/docs/sub"), QString()}) {
            EXPECT_EQ(a.EsEntrada(arbol + rel), b.EsEntrada(arbol + rel));
        }
        for (const QString &rel :
            {QStringLiteral("/docs/c.txt"), QStringLiteral("/docs/sub/e.txt"), QStringLiteral("/a.txt")})
            EXPECT_EQ(a.ArchivoIncluido(arbol + rel), b.ArchivoIncluido(arbol + rel));
        EXPECT_EQ(a.NumArchivos(), b.NumArchivos());
        EXPECT_EQ(a.TamanoTotal(), b.TamanoTotal());
        EXPECT_EQ(b.PorcentajeDiferencial(), 150);
        EXPECT_EQ(b.CopiasDiferenciales(), 2147483647);
        EXPECT_EQ(b.CopiasRetencion(), -32768);
        EXPECT_EQ(b.Algoritmo(), QStringLiteral("3DES"));
        EXPECT_TRUE(b.NotificarAplicaciones());
        EXPECT_TRUE(b.AplicacionIncluida(QStringLiteral("Gestión")));
        EXPECT_EQ(b.Descripcion(), a.Descripcion());
    }

    salvix::test::CarpetaTemporal temporal;
    QString catalogos;
    QString repositorio;
    QString arbol;
};

TEST_F(GuardadoTest, ArchivoDeCatalogoIdaYVuelta)
{
    CatalogoCopia original;
    Llenar(original, QStringLiteral("Copia diaria"));
    original.setRutaCatalogos(catalogos);
    ASSERT_TRUE(original.Guardar(QString(), true)) << original.UltimoError()->Descripcion().toStdString();
    const QString archivo = catalogos + QStringLiteral("/Copia diaria.bqc");
    ASSERT_TRUE(QFileInfo::exists(archivo));
    EXPECT_FALSE(QFileInfo::exists(archivo + QStringLiteral(".tmp")));
    const QJsonObject json = QJsonDocument::fromJson(salvix::test::LeerArchivo(archivo)).object();
    EXPECT_EQ(json.value(QStringLiteral("formato")).toString(), QStringLiteral("salvix.catalogo"));
    EXPECT_EQ(json.value(QStringLiteral("version")).toInt(), 1);

    // By name from the catalogue folder.
    CatalogoCopia porNombre;
    porNombre.setNombre(QStringLiteral("Copia diaria"));
    porNombre.setRutaCatalogos(catalogos);
    ASSERT_TRUE(porNombre.Cargar()) << porNombre.UltimoError()->Descripcion().toStdString();
    EXPECT_TRUE(porNombre.Cargado());
    MismaSeleccion(original, porNombre);

    // From the file path alone: the name comes from the file.
    CatalogoCopia porRuta;
    porRuta.setRutaArchivo(archivo);
    ASSERT_TRUE(porRuta.Cargar());
    EXPECT_EQ(porRuta.Nombre(), QStringLiteral("Copia diaria"));
    MismaSeleccion(original, porRuta);

    // A later save goes to RutaArchivo; a new catalogue of a taken name is
    // refused and leaves the file as it was.
    porRuta.setDescripcion(QStringLiteral("cambiada"));
    ASSERT_TRUE(porRuta.Guardar(QString(), false));
    const QByteArray guardado = salvix::test::LeerArchivo(archivo);
    EXPECT_TRUE(guardado.contains("cambiada"));
    CatalogoCopia repetido;
    repetido.setNombre(QStringLiteral("Copia diaria"));
    repetido.setRutaCatalogos(catalogos);
    EXPECT_FALSE(repetido.Guardar(QString(), true));
    EXPECT_EQ(repetido.UltimoError()->Numero(), ErroresCatalogo::YaExiste);
    EXPECT_EQ(salvix::test::LeerArchivo(archivo), guardado);
}

TEST_F(GuardadoTest, CopiaDelServicioIdaYVuelta)
{
    auto cliente = ClienteLocal();
    CatalogoCopia original;
    Llenar(original, QStringLiteral("Servidores"));
    original.setCliente(cliente);
    original.setRutaCatalogos(catalogos);
    ASSERT_TRUE(original.Guardar(QString(), true)) << original.UltimoError()->Descripcion().toStdString();
    EXPECT_EQ(CatalogosDelServicio(), QStringList {QStringLiteral("Servidores")});
    EXPECT_TRUE(QFileInfo::exists(catalogos + QStringLiteral("/Servidores.bqc")));

    // Another workstation: no file in its folder, so the service's copy.
    const QString otraCarpeta = temporal.ruta(QStringLiteral("otro_puesto"));
    ASSERT_TRUE(QDir().mkpath(otraCarpeta));
    CatalogoCopia remoto;
    remoto.setNombre(QStringLiteral("Servidores"));
    remoto.setCliente(ClienteLocal());
    remoto.setRutaCatalogos(otraCarpeta);
    ASSERT_TRUE(remoto.Cargar()) << remoto.UltimoError()->Descripcion().toStdString();
    MismaSeleccion(original, remoto);

    // The service refuses a second new catalogue of the name: nothing is
    // written locally and the client keeps the error the caller shows.
    auto otroCliente = ClienteLocal();
    CatalogoCopia duplicado;
    duplicado.setNombre(QStringLiteral("Servidores"));
    duplicado.setCliente(otroCliente);
    duplicado.setRutaCatalogos(otraCarpeta);
    EXPECT_FALSE(duplicado.Guardar(QString(), true));
    EXPECT_EQ(otroCliente->Errores()->UltimoError()->Numero(), 60);
    EXPECT_EQ(duplicado.UltimoError()->Numero(), 60);
    EXPECT_FALSE(QFileInfo::exists(otraCarpeta + QStringLiteral("/Servidores.bqc")));

    // A save the service takes but the file cannot follow is a failure, with
    // the error in the client as well.
    remoto.setRutaArchivo(temporal.ruta(QStringLiteral("no_existe/Servidores.bqc")));
    EXPECT_FALSE(remoto.Guardar(QString(), false));
    EXPECT_EQ(remoto.UltimoError()->Numero(), ErroresCatalogo::Escritura);
    EXPECT_EQ(remoto.Cliente()->Errores()->UltimoError()->Numero(), ErroresCatalogo::Escritura);

    // By name, the local file comes first.
    CatalogoCopia local;
    local.setRutaArchivo(catalogos + QStringLiteral("/Servidores.bqc"));
    ASSERT_TRUE(local.Cargar());
    local.setDescripcion(QStringLiteral("solo en este puesto"));
    ASSERT_TRUE(local.Guardar(QString(), false)); // no client: only the file
    CatalogoCopia releido;
    releido.setNombre(QStringLiteral("Servidores"));
    releido.setCliente(ClienteLocal());
    releido.setRutaCatalogos(catalogos);
    ASSERT_TRUE(releido.Cargar());
    EXPECT_EQ(releido.Descripcion(), QStringLiteral("solo en este puesto"));

    // Neither a file nor the service's copy.
    CatalogoCopia ninguno;
    ninguno.setNombre(QStringLiteral("No existe"));
    ninguno.setCliente(ClienteLocal());
    ninguno.setRutaCatalogos(catalogos);
    EXPECT_FALSE(ninguno.Cargar());
    EXPECT_EQ(ninguno.UltimoError()->Numero(), 40);
    EXPECT_TRUE(ninguno.CargaFallida());
}

TEST_F(GuardadoTest, CargarVuelveAVincularLosRecursosDeLaPlantilla)
{
    // A template whose resource leaves out "*.tmp" files.
    const QString plantillas = temporal.ruta(QStringLiteral("datos/plantillas"));
    salvix::test::EscribirArchivo(plantillas + QStringLiteral("/gestion.json"),
        "{\"formato\": 1, \"nombre\": \"Gestión\", \"recursos\": [{\"nombre\": \"datos\","
        " \"descripcion\": \"Datos\", \"carpeta\": \"{datos}\", \"excluir\": [\"*.tmp\"]}]}");
    salvix::test::EscribirArchivo(arbol + QStringLiteral("/docs/temporal.tmp"), "t");
    const QString tag = QStringLiteral("ED://") + arbol + QStringLiteral("/docs");

    CatalogoCopia original;
    original.setNombre(QStringLiteral("Aplicación"));
    original.setRutaCatalogos(catalogos);
    original.Plantillas()->setRutaPlantillas(plantillas);
    const auto plantilla = original.Plantillas()->Plantilla(QStringLiteral("Gestión"), true, QString());
    ASSERT_TRUE(original.AgregarRuta(tag, true, 0, plantilla->Recurso(QStringLiteral("datos")), false, true));
    ASSERT_FALSE(original.ArchivoIncluido(tag + QStringLiteral("/temporal.tmp")));
    ASSERT_TRUE(original.Guardar(QString(), true));

    CatalogoCopia cargado;
    cargado.setNombre(QStringLiteral("Aplicación"));
    cargado.setRutaCatalogos(catalogos);
    cargado.Plantillas()->setRutaPlantillas(plantillas);
    ASSERT_TRUE(cargado.Cargar());
    ASSERT_TRUE(cargado.Carpeta(tag)->Recurso());
    EXPECT_EQ(cargado.Carpeta(tag)->Recurso()->Nombre(), QStringLiteral("datos"));
    EXPECT_FALSE(cargado.ArchivoIncluido(tag + QStringLiteral("/temporal.tmp")));
    EXPECT_TRUE(cargado.ArchivoIncluido(tag + QStringLiteral("/c.txt")));
    EXPECT_EQ(cargado.NumArchivos(), original.NumArchivos());

    // Without its template the catalogue still loads; the entry stays unbound.
    CatalogoCopia sinPlantillas;
    sinPlantillas.setNombre(QStringLiteral("Aplicación"));
    sinPlantillas.setRutaCatalogos(catalogos);
    ASSERT_TRUE(sinPlantillas.Cargar());
    EXPECT_FALSE(sinPlantillas.Carpeta(tag)->Recurso());
    EXPECT_EQ(sinPlantillas.Carpeta(tag)->NombreRecurso(), QStringLiteral("datos"));
}

TEST_F(GuardadoTest, LaCopiaDanadaDelServicioEsUnError)
{
    auto cliente = ClienteLocal();
    cliente->setComando(QStringLiteral("GCAT"));
    cliente->AgregarParametro(QStringLiteral("nombre_catalogo"), QStringLiteral("Roto"));
    cliente->AgregarParametro(QStringLiteral("nuevo"), QStringLiteral("1"));
    cliente->AgregarParametro(QStringLiteral("definicion"), QStringLiteral("{\"formato\": \"salvix.catalogo\""));
    ASSERT_TRUE(cliente->Ejecutar());
    CatalogoCopia c;
    c.setNombre(QStringLiteral("Roto"));
    c.setCliente(cliente);
    c.setRutaCatalogos(catalogos);
    EXPECT_FALSE(c.Cargar());
    EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::Formato);
    EXPECT_TRUE(c.UltimoError()->Descripcion().contains(QStringLiteral("servicio")));
    // It does not overwrite the service's copy either.
    EXPECT_FALSE(c.Guardar(QString(), false));
    EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::CargaFallida);
}

struct Dano
{
    const char *nombre;
    std::function<QByteArray(const QByteArray &bueno)> danar;
};

QByteArray Cambiar(const QByteArray &bueno, const char *clave, const QJsonValue &valor)
{
    QJsonObject o = QJsonDocument::fromJson(bueno).object();
    if (valor.isUndefined())
        o.remove(QString::fromUtf8(clave));
    else
        o.insert(QString::fromUtf8(clave), valor);
    return QJsonDocument(o).toJson();
}

QByteArray CambiarCarpeta(const QByteArray &bueno, const char *clave, const QJsonValue &valor)
{
    QJsonObject o = QJsonDocument::fromJson(bueno).object();
    QJsonArray carpetas = o.value(QStringLiteral("carpetas")).toArray();
    QJsonObject primera = carpetas.at(0).toObject();
    primera.insert(QString::fromUtf8(clave), valor);
    carpetas.replace(0, primera);
    o.insert(QStringLiteral("carpetas"), carpetas);
    return QJsonDocument(o).toJson();
}

TEST_F(GuardadoTest, ArchivoDanadoEsUnErrorClaroYNoSeSobrescribe)
{
    const Dano danos[] = {
        {"truncado", [](const QByteArray &b) { return b.left(b.size() / 2); }},
        {"vacío", [](const QByteArray &) { return QByteArray(); }},
        {"no es JSON", [](const QByteArray &) { return QByteArray("hola, esto no es un catálogo"); }},
        {"lista en la raíz", [](const QByteArray &) { return QByteArray("[1, 2, 3]"); }},
        {"otro formato", [](const QByteArray &b) { return Cambiar(b, "formato", QStringLiteral("otra.cosa")); }},
        {"versión futura", [](const QByteArray &b) { return Cambiar(b, "version", 2); }},
        {"texto por número",
            [](const QByteArray &b) { return Cambiar(b, "porcentaje_diferencial", QStringLiteral("40")); }},
        {"número por lógico", [](const QByteArray &b) { return Cambiar(b, "notificar_aplicaciones", 1); }},
        {"número enorme", [](const QByteArray &b) { return Cambiar(b, "maximo_copias", 1e300); }},
        {"fuera de 32 bits", [](const QByteArray &b) { return Cambiar(b, "copias_diferenciales", 2147483648.0); }},
        {"fuera de 16 bits", [](const QByteArray &b) { return Cambiar(b, "copias_retencion", 40000); }},
        {"número con decimales", [](const QByteArray &b) { return Cambiar(b, "politica_retencion", 2.5); }},
        {"exponente desbordado",
            [](const QByteArray &b) {
                QByteArray t = b;
                return t.replace("\"maximo_copias\": 12", "\"maximo_copias\": 1e99999");
            }},
        {"falta una clave",
            [](const QByteArray &b) { return Cambiar(b, "algoritmo", QJsonValue(QJsonValue::Undefined)); }},
        {"carpetas no es lista", [](const QByteArray &b) { return Cambiar(b, "carpetas", QStringLiteral("x")); }},
        {"profundidad 256", [](const QByteArray &b) { return CambiarCarpeta(b, "profundidad", 256); }},
        {"profundidad negativa", [](const QByteArray &b) { return CambiarCarpeta(b, "profundidad", -1); }},
        {"ruta vacía", [](const QByteArray &b) { return CambiarCarpeta(b, "ruta", QString()); }},
        {"ruta con nulo", [](const QByteArray &b) { return CambiarCarpeta(b, "ruta", QStringLiteral("/a\u0000b")); }},
        {"nombre de archivo que no es texto",
            [](const QByteArray &b) {
                return CambiarCarpeta(b, "archivos", QJsonArray {QStringLiteral("a"), 5});
            }},
        {"carpeta repetida",
            [](const QByteArray &b) {
                QJsonObject o = QJsonDocument::fromJson(b).object();
                QJsonArray carpetas = o.value(QStringLiteral("carpetas")).toArray();
                carpetas.append(carpetas.at(0));
                o.insert(QStringLiteral("carpetas"), carpetas);
                return QJsonDocument(o).toJson();
            }},
    };

    CatalogoCopia bueno;
    Llenar(bueno, QStringLiteral("Frágil"));
    bueno.setRutaCatalogos(catalogos);
    ASSERT_TRUE(bueno.Guardar(QString(), true));
    const QString archivo = catalogos + QStringLiteral("/Frágil.bqc");
    const QByteArray original = salvix::test::LeerArchivo(archivo);

    for (const Dano &d : danos) {
        SCOPED_TRACE(d.nombre);
        const QByteArray danado = d.danar(original);
        ASSERT_NE(danado, original);
        salvix::test::EscribirArchivo(archivo, danado);

        CatalogoCopia c;
        c.setNombre(QStringLiteral("Frágil"));
        c.setRutaCatalogos(catalogos);
        c.setDescripcion(QStringLiteral("lo que tenía antes"));
        EXPECT_FALSE(c.Cargar());
        ASSERT_TRUE(c.UltimoError().has_value());
        EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::Formato);
        EXPECT_TRUE(c.UltimoError()->Descripcion().contains(archivo)) << c.UltimoError()->Descripcion().toStdString();
        EXPECT_TRUE(c.CargaFallida());
        EXPECT_FALSE(c.Cargado());
        EXPECT_EQ(c.Descripcion(), QStringLiteral("lo que tenía antes"));
        EXPECT_TRUE(c.Carpetas().isEmpty());
        // The object that could not read the catalogue never writes over it.
        c.AgregarRuta(arbol);
        EXPECT_FALSE(c.Guardar(QString(), false));
        EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::CargaFallida);
        c.setRutaArchivo(archivo);
        EXPECT_FALSE(c.Guardar(QString(), false));
        EXPECT_EQ(salvix::test::LeerArchivo(archivo), danado);
    }
}

// The service keeps the authoritative copy: a damaged local file gives way
// to it and is rewritten from it; without the service's copy the load fails
// and says why, for both.
TEST_F(GuardadoTest, ArchivoDanadoSeRecuperaDeLaCopiaDelServicio)
{
    CatalogoCopia original;
    Llenar(original, QStringLiteral("Frágil"));
    original.setCliente(ClienteLocal());
    original.setRutaCatalogos(catalogos);
    ASSERT_TRUE(original.Guardar(QString(), true)) << original.UltimoError()->Descripcion().toStdString();
    const QString archivo = catalogos + QStringLiteral("/Frágil.bqc");
    const QByteArray bueno = salvix::test::LeerArchivo(archivo);
    salvix::test::EscribirArchivo(archivo, bueno.left(bueno.size() / 2));

    CatalogoCopia sinServicio;
    sinServicio.setNombre(QStringLiteral("Frágil"));
    sinServicio.setRutaCatalogos(catalogos);
    EXPECT_FALSE(sinServicio.Cargar());
    EXPECT_EQ(salvix::test::LeerArchivo(archivo), bueno.left(bueno.size() / 2));

    CatalogoCopia recuperado;
    recuperado.setNombre(QStringLiteral("Frágil"));
    recuperado.setCliente(ClienteLocal());
    recuperado.setRutaCatalogos(catalogos);
    ASSERT_TRUE(recuperado.Cargar()) << recuperado.UltimoError()->Descripcion().toStdString();
    EXPECT_FALSE(recuperado.UltimoError().has_value());
    MismaSeleccion(original, recuperado);
    EXPECT_EQ(salvix::test::LeerArchivo(archivo), bueno) << "the local file is rewritten from the service's copy";
    ASSERT_TRUE(recuperado.Guardar(QString(), false));

    // Only on this workstation, and damaged: nothing to fall back on.
    CatalogoCopia soloLocal;
    Llenar(soloLocal, QStringLiteral("Local"));
    soloLocal.setRutaCatalogos(catalogos);
    ASSERT_TRUE(soloLocal.Guardar(QString(), true));
    const QString otro = catalogos + QStringLiteral("/Local.bqc");
    salvix::test::EscribirArchivo(otro, "roto");
    CatalogoCopia perdido;
    perdido.setNombre(QStringLiteral("Local"));
    perdido.setCliente(ClienteLocal());
    perdido.setRutaCatalogos(catalogos);
    EXPECT_FALSE(perdido.Cargar());
    ASSERT_TRUE(perdido.UltimoError().has_value());
    EXPECT_EQ(perdido.UltimoError()->Numero(), ErroresCatalogo::Formato);
    EXPECT_TRUE(perdido.UltimoError()->Descripcion().contains(otro));
    EXPECT_TRUE(perdido.UltimoError()->Descripcion().contains(QStringLiteral("tampoco se pudo obtener del servicio")));
    EXPECT_TRUE(perdido.CargaFallida());
    EXPECT_FALSE(perdido.Guardar(QString(), false));
    EXPECT_EQ(salvix::test::LeerArchivo(otro), QByteArray("roto"));
}

TEST_F(GuardadoTest, UnaCargaFallidaNoSobrescribeElCatalogoBueno)
{
    CatalogoCopia bueno;
    Llenar(bueno, QStringLiteral("Nóminas"));
    bueno.setRutaCatalogos(catalogos);
    ASSERT_TRUE(bueno.Guardar(QString(), true));
    const QString archivo = catalogos + QStringLiteral("/Nóminas.bqc");
    const QByteArray original = salvix::test::LeerArchivo(archivo);

    // The object reads a damaged copy elsewhere, fails, and is then pointed
    // at the good file: it refuses to save there (as a caller that ignores
    // Cargar's answer would try), and the good file stays whole.
    const QString roto = temporal.ruta(QStringLiteral("roto.bqc"));
    salvix::test::EscribirArchivo(roto, original.left(40));
    CatalogoCopia c;
    c.setRutaArchivo(roto);
    EXPECT_FALSE(c.Cargar());
    c.setNombre(QStringLiteral("Nóminas"));
    c.setRutaArchivo(archivo);
    EXPECT_FALSE(c.Guardar(QString(), false));
    c.setRutaArchivo(QString());
    c.setRutaCatalogos(catalogos);
    EXPECT_FALSE(c.Guardar(QString(), false));
    EXPECT_EQ(salvix::test::LeerArchivo(archivo), original);

    // A successful load makes the object whole again.
    c.setRutaArchivo(archivo);
    ASSERT_TRUE(c.Cargar());
    EXPECT_TRUE(c.Guardar(QString(), false));
    EXPECT_EQ(salvix::test::LeerArchivo(archivo), original);
}

TEST_F(GuardadoTest, LosNombresRechazadosNuncaSonRutas)
{
    // A file a "../" name would reach, and one "/" would.
    salvix::test::EscribirArchivo(temporal.ruta(QStringLiteral("datos/secreto.bqc")), QByteArray("no tocar"));
    const QString largo(260, QLatin1Char('x'));
    const QString nombres[] = {
        QString(),
        QStringLiteral("."),
        QStringLiteral(".."),
        QStringLiteral("../secreto"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a:b"),
        QStringLiteral("a*b"),
        QStringLiteral("a?b"),
        QStringLiteral("a\"b"),
        QStringLiteral("a<b"),
        QStringLiteral("a>b"),
        QStringLiteral("a|b"),
        QStringLiteral("tab\tulador"),
        QStringLiteral("línea\nnueva"),
        QStringLiteral(" delante"),
        QStringLiteral("detrás "),
        largo,
        // The service's length rule: 201 characters; 126 of two bytes each.
        QString(201, QLatin1Char('x')),
        QString(126, QChar(0xF1)),
    };
    auto cliente = ClienteLocal();
    for (const QString &nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        EXPECT_FALSE(CatalogoCopia::EsNombreValido(nombre));
        CatalogoCopia c;
        c.setNombre(nombre);
        c.setRutaCatalogos(catalogos);
        c.setCliente(cliente);
        EXPECT_FALSE(c.Guardar(QString(), true));
        EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::NombreNoValido);
        EXPECT_FALSE(c.Guardar(QString(), false));
        EXPECT_FALSE(c.Cargar());
        EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::NombreNoValido);
        // Without a client, and with a file named by the caller, alike.
        CatalogoCopia solo;
        solo.setNombre(nombre);
        solo.setRutaCatalogos(catalogos);
        EXPECT_FALSE(solo.Guardar(QString(), true));
        EXPECT_EQ(solo.UltimoError()->Numero(), ErroresCatalogo::NombreNoValido);
        EXPECT_FALSE(solo.Guardar(catalogos + QStringLiteral("/explicito.bqc"), false));
        EXPECT_EQ(solo.UltimoError()->Numero(), ErroresCatalogo::NombreNoValido);
    }
    // A name too long is said so, in the service's words.
    CatalogoCopia largoDeMas;
    largoDeMas.setNombre(QString(201, QLatin1Char('x')));
    largoDeMas.setRutaCatalogos(catalogos);
    EXPECT_FALSE(largoDeMas.Guardar(QString(), false));
    EXPECT_EQ(largoDeMas.UltimoError()->Descripcion(),
        QStringLiteral("El nombre del catálogo es demasiado largo: como mucho 200 caracteres y 251 bytes"));
    // Nothing was written anywhere, nothing reached the service.
    QStringList archivos;
    QDirIterator it(temporal.ruta(QStringLiteral("datos")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        archivos << it.next();
    EXPECT_EQ(archivos, QStringList {temporal.ruta(QStringLiteral("datos/secreto.bqc"))});
    EXPECT_EQ(salvix::test::LeerArchivo(temporal.ruta(QStringLiteral("datos/secreto.bqc"))), QByteArray("no tocar"));
    EXPECT_TRUE(CatalogosDelServicio().isEmpty());

    for (const QString &nombre :
        {QStringLiteral("Copia diaria"), QStringLiteral("ñandú 2024 (2)"), QStringLiteral(".oculto"),
            QStringLiteral("a.b.c"), QString(200, QLatin1Char('x')), QString(125, QChar(0xF1))}) {
        SCOPED_TRACE(nombre.toStdString());
        EXPECT_TRUE(CatalogoCopia::EsNombreValido(nombre));
    }
}

TEST_F(GuardadoTest, SinDestinoNoSeGuarda)
{
    // No client, no file path and no catalogue folder anywhere (the program
    // folder of the tests has no slave.ini naming an installation).
    CatalogoCopia c;
    c.setNombre(QStringLiteral("Huérfano"));
    if (!c.RutaCatalogosEfectiva().isEmpty())
        GTEST_SKIP() << "the test programs' folder belongs to an installation";
    EXPECT_FALSE(c.Guardar(QString(), false));
    EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::SinDestino);
    EXPECT_FALSE(c.Cargar());
    EXPECT_EQ(c.UltimoError()->Numero(), ErroresCatalogo::NoEncontrado);
}

TEST_F(GuardadoTest, CarpetaDeCatalogosDeLaInstalacion)
{
    const QString programas = temporal.ruta(QStringLiteral("programas"));
    EXPECT_EQ(CatalogoCopia::RutaCatalogosInstalacion(programas), QString());
    salvix::test::EscribirArchivo(programas + QStringLiteral("/slave.ini"), "[BACKUPQZ]\nRutaMaster=../datos\n");
    EXPECT_EQ(CatalogoCopia::RutaCatalogosInstalacion(programas), QString());
    salvix::test::EscribirArchivo(
        temporal.ruta(QStringLiteral("datos/master.ini")), ("[GUI]\nRutaCatalogos=" + catalogos + "\n").toUtf8());
    EXPECT_EQ(CatalogoCopia::RutaCatalogosInstalacion(programas), catalogos);
}

} // namespace

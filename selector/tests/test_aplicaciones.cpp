// The integrated applications in the live selector: the branch built from
// registered applications and their templates, the "ED://" entries a check
// writes, and applications that share a program folder.
#include "nuvex/aplicaciones/AplicacionIntegrada.h"
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "selector/NucleoSelector.h"
#include "selector/RellenoAplicaciones.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/time.h>

#include <memory>

using namespace archpick;

namespace {

// The parent folders are created first, so a caller can name a nested path that does not exist
// yet, and an existing file is replaced. A failed open ends this helper, not the test that called
// it: the failure is recorded and the test goes on.
void Escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

// The braces in "{datos}" are replaced by the application's data folder, so the first resource
// leads to the files that Aplicacion() writes. The second leads to "nohay", which no test creates,
// and it does not ask to be shown when missing.
const QByteArray Plantilla = R"({
  "formato": 1,
  "nombre": "Contabilidad",
  "recursos": [
    {"nombre": "datos", "descripcion": "Datos de empresa", "carpeta": "{datos}",
     "profundidad": 1, "lista_documentos": true, "excluir": ["*.lck"]},
    {"nombre": "faltante", "descripcion": "No existe", "carpeta": "{datos}/nohay"}
  ]
})";

// The cases share one catalogue with its templates and one selector core loaded from it. A case
// builds an application with Aplicacion(), hands it over with Agregar(), and then compares what
// the tree and the list show with what the catalogue holds.
struct Aplicaciones : ::testing::Test
{
    // Declared first and so destroyed last: the folder on disk outlives the catalogue and the core
    // that refer to it.
    salvix::test::CarpetaTemporal tmp;
    nuvex::CatalogoCopiaPtr catalogo = std::make_shared<nuvex::CatalogoCopia>();
    NucleoSelector nucleo;

    // The template manager goes into the catalogue before the core loads it, because adding an
    // application later needs its template. A fatal failure here keeps the test body from running.
    void SetUp() override
    {
        Escribir(tmp.ruta("plantillas/contabilidad.json"), Plantilla);
        auto gestor = std::make_shared<nuvex::GestorPlantillas>();
        gestor->setRutaPlantillas(tmp.ruta("plantillas"));
        catalogo->setPlantillas(gestor);
        ASSERT_TRUE(nucleo.CargarCatalogo(catalogo));
    }

    // An application of program folder /prog with its data in `datos`.
    nuvex::AplicacionIntegradaPtr Aplicacion(const QString &datos)
    {
        // The files cover the cases of the listing: a plain file, the item's own database, a name
        // that is the tail of that database's name, a file the template excludes, and a sub-folder
        // with something in it.
        Escribir(tmp.ruta(datos + "/diario.dat"), "1234");
        Escribir(tmp.ruta(datos + "/empresa.mdb"), "base");
        Escribir(tmp.ruta(datos + "/presa.mdb"), "otra");
        Escribir(tmp.ruta(datos + "/bloqueo.lck"), "");
        Escribir(tmp.ruta(datos + "/anual/2023.dat"), "x");
        auto a = std::make_shared<nuvex::AplicacionIntegrada>();
        a->setNombre("Contabilidad");
        a->setNombreClave("conta");
        // The program folder is the same for every application built here, which is what lets two
        // of them compete for the key "@QZ@/prog". The data folder is what tells them apart.
        a->setRuta("/prog");
        a->setRutaDatos(tmp.ruta(datos));
        auto base = std::make_shared<nuvex::ElementoAplicacion>();
        base->setNombre("Empresa");
        // Upper case on purpose against "empresa.mdb" on disk: the file has to be recognised as
        // the item's although the letter case differs.
        base->setArchivo("EMPRESA.MDB");
        base->setClave("[:.ACCESS.:]empresa.mdb");
        base->setOcultarRuta(true);
        base->setTamano(4);
        a->setElementos({base});
        return a;
    }

    // Returns the node of the application just added, taken as the last child of the branch's
    // root, or null when there is no such root. It expects success, so a case about a failing load
    // has to call CargarAplicaInt itself.
    NodoSelector *Agregar(const nuvex::AplicacionIntegradaPtr &a)
    {
        // A separate pointer is passed so that the comparison after the call would show it being
        // exchanged for another object.
        nuvex::AplicacionIntegradaPtr arg = a;
        EXPECT_TRUE(nucleo.CargarAplicaInt(arg));
        EXPECT_EQ(arg, a);
        NodoSelector *raiz = nucleo.Arbol()->PorClave(RellenoAplicaciones::ClaveRaiz);
        return raiz ? raiz->hijos.back().get() : nullptr;
    }

    // Looks only at the rows of the node listed now, so the node has to be selected first. The
    // comparison is exact, and -1 has to be ruled out before the result is used as a row.
    int FilaDe(const QString &texto)
    {
        for (int i = 0; i < nucleo.Lista()->NumFilas(); ++i)
            if (nucleo.Lista()->Fila(i).texto == texto)
                return i;
        return -1;
    }

    // Every row of the list that stands for a file or an item shows checked
    // exactly when the catalogue takes it.
    void FilasCoinciden()
    {
        for (const FilaSelector &f : nucleo.Lista()->Filas()) {
            if (f.esCarpeta)
                continue;
            EXPECT_TRUE(f.ruta.startsWith("ED://")) << f.ruta.toStdString();
            // Rows carry a number, 4 for checked and 2 for unchecked, while tree nodes carry the
            // Marca constants.
            EXPECT_EQ(f.estado == 4, catalogo->ArchivoIncluido(f.ruta)) << f.ruta.toStdString();
        }
    }
};

TEST_F(Aplicaciones, UnaAplicacionMuestraSusRecursosExistentes)
{
    // The branch does not exist until a first application is added.
    EXPECT_EQ(nucleo.Arbol()->PorClave(RellenoAplicaciones::ClaveRaiz), nullptr);
    NodoSelector *app = Agregar(Aplicacion("datos"));
    ASSERT_NE(app, nullptr);
    NodoSelector *raiz = nucleo.Arbol()->PorClave(RellenoAplicaciones::ClaveRaiz);
    EXPECT_EQ(nucleo.Arbol()->Superior(0), raiz);
    EXPECT_EQ(raiz->texto, "Aplicaciones Integradas");
    EXPECT_EQ(raiz->estado, MarcaSinCasilla);
    EXPECT_EQ(app->clave, "@QZ@/prog");
    EXPECT_EQ(app->estado, MarcaNo);
    // The missing folder is not shown: the template does not ask for it.
    ASSERT_EQ(app->hijos.size(), 1u);
    const NodoSelector &recurso = *app->hijos.front();
    // The key is the application's key, then "@" and the resource's "nombre" from the template.
    // The text comes from "descripcion" instead.
    EXPECT_EQ(recurso.clave, "@QZ@/prog@datos");
    EXPECT_EQ(recurso.texto, "Datos de empresa");
    EXPECT_EQ(recurso.etiqueta, "ED://" + tmp.ruta("datos"));
    EXPECT_EQ(recurso.estado, MarcaNo);
    // The root stays selected, listing the application; the holder is the
    // catalogue's.
    EXPECT_EQ(nucleo.NodoListado(), raiz);
    ASSERT_EQ(nucleo.Lista()->NumFilas(), 1);
    EXPECT_EQ(nucleo.Lista()->Fila(0).clave, "@QZ@/prog");
    ASSERT_TRUE(catalogo->AplicasInt());
    EXPECT_EQ(catalogo->AplicasInt()->ObtenerAplicacion("/prog")->RutaDatos(), tmp.ruta("datos"));
}

TEST_F(Aplicaciones, ElContenidoDelRecursoListaElementoYArchivosPorNombreCompleto)
{
    NodoSelector *app = Agregar(Aplicacion("datos"));
    nucleo.SeleccionarNodo(app->hijos.front().get());
    struct Caso
    {
        const char *texto;
        bool listado;
    };
    // Each entry pairs a name with whether a row must carry it, so names that have to stay out are
    // checked as well as those that have to appear.
    const Caso casos[] = {
        {"Empresa", true}, // the item
        {"empresa.mdb", false}, // its database file, listed as the item only
        {"presa.mdb", true}, // a name found inside the item's file name
        {"diario.dat", true}, {"bloqueo.lck", false}, // refused by the template's filter
        {"anual", true}, // a sub-folder, since the depth is above 0
    };
    for (const Caso &c : casos)
        EXPECT_EQ(FilaDe(c.texto) >= 0, c.listado) << c.texto;
    const int item = FilaDe("Empresa");
    ASSERT_GE(item, 0);
    EXPECT_EQ(nucleo.Lista()->Fila(item).ruta, "ED://" + tmp.ruta("datos") + "/[:.ACCESS.:]empresa.mdb");
    EXPECT_EQ(nucleo.Lista()->Fila(FilaDe("anual")).ruta, "ED://" + tmp.ruta("datos/anual"));
}

// A resource's files, sub-folders and data items show their dates as the live
// list shows a file's, whatever the system's own format.
TEST_F(Aplicaciones, LasFechasDelRecursoTienenElFormatoDeLaListaViva)
{
    NodoSelector *app = Agregar(Aplicacion("datos"));
    // The seconds are there to be dropped: the expected text is "05/04/2023 06:07".
    const QDateTime momento(QDate(2023, 4, 5), QTime(6, 7, 8));
    for (const char *nombre : {"datos/diario.dat", "datos/anual"}) {
        // utimes takes the access time first and the modification time second. The times are set
        // before the resource is selected, since the list has to be filled with them, and after
        // the folder's content is written, since creating a file in "anual" would change its date
        // again.
        const timeval veces[2] = {{momento.toSecsSinceEpoch(), 0}, {momento.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(utimes(QFile::encodeName(tmp.ruta(nombre)).constData(), veces), 0) << nombre;
    }
    nucleo.SeleccionarNodo(app->hijos.front().get());
    const QString esperada = momento.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    for (const char *texto : {"diario.dat", "anual"}) {
        const int fila = FilaDe(texto);
        ASSERT_GE(fila, 0) << texto;
        EXPECT_EQ(nucleo.Lista()->Texto(fila, 3), esperada) << texto;
    }
}

TEST_F(Aplicaciones, MarcarRecursoYFilasEscribeEntradasED)
{
    NodoSelector *app = Agregar(Aplicacion("datos"));
    NodoSelector *recurso = app->hijos.front().get();
    const QString entrada = "ED://" + tmp.ruta("datos");

    ASSERT_TRUE(nucleo.PulsarCasillaNodo(recurso));
    EXPECT_TRUE(catalogo->EsEntrada(entrada));
    // Checked and partial both pass here; what matters is that the node no longer shows unchecked.
    EXPECT_NE(recurso->estado, MarcaNo);
    EXPECT_EQ(nucleo.NodoListado(), recurso);
    EXPECT_TRUE(catalogo->ArchivoIncluido(entrada + "/diario.dat"));
    FilasCoinciden();

    // A file unchecked from the list leaves the catalogue, and a fresh
    // listing agrees.
    const int fila = FilaDe("diario.dat");
    ASSERT_GE(fila, 0);
    ASSERT_TRUE(nucleo.PulsarCasillaFila(fila));
    EXPECT_FALSE(catalogo->ArchivoIncluido(entrada + "/diario.dat"));
    nucleo.SeleccionarNodo(app);
    nucleo.SeleccionarNodo(recurso);
    EXPECT_EQ(nucleo.Lista()->Fila(FilaDe("diario.dat")).estado, 2);
    FilasCoinciden();

    // Unchecking the resource removes its entry.
    nucleo.SeleccionarNodo(recurso);
    // With one file taken out, the number of clicks needed to get back to unchecked is not fixed,
    // so the loop goes by the node's state. A click that is refused ends the test.
    while (recurso->estado != MarcaNo)
        ASSERT_TRUE(nucleo.PulsarCasillaNodo(recurso));
    EXPECT_FALSE(catalogo->EsEntrada(entrada));
    FilasCoinciden();
}

TEST_F(Aplicaciones, MarcarAplicacionLaIncluyeYPasaASusRecursos)
{
    NodoSelector *app = Agregar(Aplicacion("datos"));
    const QString entrada = "ED://" + tmp.ruta("datos");
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(app));
    EXPECT_TRUE(catalogo->AplicacionIncluida("Contabilidad"));
    EXPECT_TRUE(catalogo->EsEntrada(entrada));
    EXPECT_EQ(app->hijos.front()->estado, MarcaSi);
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(app));
    EXPECT_FALSE(catalogo->AplicacionIncluida("Contabilidad"));
    EXPECT_FALSE(catalogo->EsEntrada(entrada));
}

TEST_F(Aplicaciones, DosAplicacionesEnLaMismaCarpetaTienenClavesDistintas)
{
    auto primera = Aplicacion("datos1");
    auto segunda = Aplicacion("datos2");
    NodoSelector *a = Agregar(primera);
    NodoSelector *b = Agregar(segunda);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(a, b);
    EXPECT_NE(a->clave, b->clave);
    // Looking each key up again shows that the second application did not take the first one's
    // place in the tree's index.
    EXPECT_EQ(nucleo.Arbol()->PorClave(a->clave), a);
    EXPECT_EQ(nucleo.Arbol()->PorClave(b->clave), b);
    ASSERT_EQ(b->hijos.size(), 1u);
    EXPECT_NE(a->hijos.front()->clave, b->hijos.front()->clave);
    // Each resource node stands for its own application's data.
    EXPECT_EQ(b->hijos.front()->etiqueta, "ED://" + tmp.ruta("datos2"));
    nucleo.SeleccionarNodo(b->hijos.front().get());
    const int fila = FilaDe("diario.dat");
    ASSERT_GE(fila, 0);
    EXPECT_EQ(nucleo.Lista()->Fila(fila).ruta, "ED://" + tmp.ruta("datos2") + "/diario.dat");
    // Checking the second one's resource leaves the first one's alone.
    ASSERT_TRUE(nucleo.PulsarCasillaNodo(b->hijos.front().get()));
    EXPECT_TRUE(catalogo->EsEntrada("ED://" + tmp.ruta("datos2")));
    EXPECT_FALSE(catalogo->EsEntrada("ED://" + tmp.ruta("datos1")));
    // The root lists both, each under its own key.
    nucleo.SeleccionarNodo(nucleo.Arbol()->PorClave(RellenoAplicaciones::ClaveRaiz));
    ASSERT_EQ(nucleo.Lista()->NumFilas(), 2);
    EXPECT_EQ(nucleo.Lista()->Fila(0).clave, a->clave);
    EXPECT_EQ(nucleo.Lista()->Fila(1).clave, b->clave);
}

// The name has no template, so the load throws after the application has reached both the tree and
// the catalogue, and neither is rolled back.
TEST_F(Aplicaciones, UnaPlantillaQueNoVuelveEsErrorYConservaLoAgregado)
{
    auto a = Aplicacion("datos");
    a->setNombre("Sin plantilla");
    nuvex::AplicacionIntegradaPtr arg = a;
    EXPECT_THROW(nucleo.CargarAplicaInt(arg), nuvex::Error);
    EXPECT_NE(nucleo.Arbol()->PorClave("@QZ@/prog"), nullptr);
    EXPECT_EQ(catalogo->AplicasInt()->ObtenerAplicacion("/prog"), a);
}

TEST_F(Aplicaciones, UnRecursoSinCarpetaSeMuestraSoloSiLaPlantillaLoPide)
{
    // Written after SetUp, so templates have to be found when an application is loaded and not
    // just when the manager gets its folder. The relative "historico" is taken below the data
    // folder, giving "datos/historico".
    Escribir(tmp.ruta("plantillas/nominas.json"), R"({"nombre": "Nominas", "recursos": [
        {"nombre": "hist", "descripcion": "Historico", "carpeta": "historico", "mostrar_si_no_existe": true}]})");
    auto a = Aplicacion("datos");
    a->setNombre("Nominas");
    NodoSelector *app = Agregar(a);
    ASSERT_EQ(app->hijos.size(), 1u);
    NodoSelector *recurso = app->hijos.front().get();
    EXPECT_EQ(recurso->etiqueta, "ED://" + tmp.ruta("datos/historico"));
    nucleo.SeleccionarNodo(recurso);
    EXPECT_EQ(nucleo.NodoListado(), recurso);
    // A folder that is not on disk lists as empty, yet the four columns are set up all the same.
    EXPECT_EQ(nucleo.Lista()->NumFilas(), 0);
    EXPECT_EQ(nucleo.Lista()->Columnas().size(), 4);
}

} // namespace

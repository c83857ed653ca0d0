/*
 * Checks that template files are read, bound to an application, filtered and refused as the format
 * demands. The fixture writes one sound template into a temporary folder and points the manager at
 * it; tests add further files beside it and ask again, which works because the manager reads the
 * folder on each call. Error cases go through NumeroError, which turns an exception into a number
 * and keeps its description.
 */
#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/aplicaciones/GestorPlantillas.h"
#include "nuvex/base/Error.h"

#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

using namespace nuvex;
using salvix::test::EscribirArchivo;

namespace {

// The three resources cover the three kinds of folder pattern: data marker, plain relative path
// and program marker. The last two leave out optional keys, so their defaults are tested too.
const QByteArray kContabilidad = R"({
  "formato": 1,
  "nombre": "Contabilidad",
  "recursos": [
    {"nombre": "datos", "descripcion": "Bases de datos", "carpeta": "{datos}", "icono": "database.ico",
     "lista_documentos": true, "incluir": ["*.dat", "*.idx"], "excluir": ["tmp*"]},
    {"nombre": "listados", "descripcion": "Listados", "carpeta": "listados/impresos",
     "mostrar_si_no_existe": true, "profundidad": 255},
    {"nombre": "config", "descripcion": "Configuración", "carpeta": "{programa}/cfg/"}
  ]
})";

class Plantillas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.valida());
        EscribirArchivo(m_dir.ruta(QStringLiteral("contabilidad.json")), kContabilidad);
        m_gestor.setRutaPlantillas(m_dir.ruta());
    }

    // Answers 0 when nothing was raised, which equals none of the error numbers. The description
    // is replaced only on an error, so m_ultimo is worth reading only after a non-zero answer.
    int NumeroError(const QString &nombre)
    {
        try {
            m_gestor.Plantilla(nombre, true, QString());
        } catch (const Error &e) {
            m_ultimo = e.Descripcion();
            return e.Numero();
        }
        return 0;
    }

    salvix::test::CarpetaTemporal m_dir;
    GestorPlantillas m_gestor;
    QString m_ultimo;
};

// Compares each resource with a table in file order, so a changed order fails as surely as a wrong
// value.
TEST_F(Plantillas, FixtureLoadsWithItsResourcesInOrder)
{
    PlantillaAplicacionPtr p = m_gestor.Plantilla(QStringLiteral("Contabilidad"), true, QString());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Nombre(), QStringLiteral("Contabilidad"));
    ASSERT_EQ(p->Recursos().size(), 3);

    auto app = std::make_shared<AplicacionIntegrada>();
    app->setRuta(QStringLiteral("/opt/conta"));
    // The final "/" is there to be removed: the paths expected below have neither a double nor a
    // trailing separator.
    app->setRutaDatos(QStringLiteral("/srv/conta/"));

    const struct
    {
        QString nombre;
        QString descripcion;
        QString ruta;
        bool mostrar;
        // An int, so that the 255 of the second resource is compared as a number and not as a
        // character.
        int profundidad;
        bool documentos;
    } esperados[] = {
        {QStringLiteral("datos"), QStringLiteral("Bases de datos"), QStringLiteral("/srv/conta"), false, 0, true},
        {QStringLiteral("listados"), QStringLiteral("Listados"), QStringLiteral("/srv/conta/listados/impresos"), true,
            255, false},
        {QStringLiteral("config"), QStringLiteral("Configuración"), QStringLiteral("/opt/conta/cfg"), false, 0, false},
    };
    for (int i = 0; i < 3; ++i) {
        const auto &e = esperados[i];
        SCOPED_TRACE(e.nombre.toStdString());
        RecursoPlantillaPtr r = p->Recursos().at(i);
        EXPECT_EQ(p->Recurso(e.nombre), r);
        // The resource refers to its template weakly; this holds because the test keeps the
        // template alive.
        EXPECT_EQ(r->Plantilla(), p);
        // Ruta raises until an application is bound, so this has to come before the path is
        // compared.
        r->setAplicacion(app);
        EXPECT_EQ(r->Nombre(), e.nombre);
        EXPECT_EQ(r->Descripcion(), e.descripcion);
        EXPECT_EQ(r->Ruta(), e.ruta);
        EXPECT_EQ(r->MostrarSiNoExiste(), e.mostrar);
        EXPECT_EQ(r->Profundidad(), e.profundidad);
        EXPECT_EQ(r->ListaDocumentos(), e.documentos);
    }
    EXPECT_EQ(p->Recursos().at(0)->Icono(), QStringLiteral("database.ico"));
    EXPECT_THROW(p->Recurso(QStringLiteral("otro")), Error);
}

// The first half reads a folder with nothing bound; the second binds one copy and shows that a
// newly read one is still unbound.
TEST_F(Plantillas, ResourceFolderNeedsABoundApplication)
{
    PlantillaAplicacionPtr p = m_gestor.Plantilla(QStringLiteral("Contabilidad"));
    try {
        (void)p->Recursos().at(0)->Ruta();
        ADD_FAILURE() << "folder read without application";
    } catch (const Error &e) {
        EXPECT_EQ(e.Numero(), ErroresAplicaciones::RecursoSinAplicacion);
    }
    // Every call gives fresh objects: binding one never binds another's.
    p->Recursos().at(0)->setAplicacion(std::make_shared<AplicacionIntegrada>());
    EXPECT_EQ(m_gestor.Plantilla(QStringLiteral("Contabilidad"))->Recursos().at(0)->Aplicacion(), nullptr);
}

TEST_F(Plantillas, FileFilter)
{
    // The template is a temporary that goes at the end of the statement; the resource lives on
    // through its own shared pointer, and the filter does not need the template.
    RecursoPlantillaPtr datos = m_gestor.Plantilla(QStringLiteral("Contabilidad"))->Recurso(QStringLiteral("datos"));
    RecursoPlantillaPtr todo = m_gestor.Plantilla(QStringLiteral("Contabilidad"))->Recurso(QStringLiteral("listados"));
    const struct
    {
        QString archivo;
        bool datos;
        bool todo;
    } casos[] = {
        {QStringLiteral("empresa.dat"), true, true},
        {QStringLiteral("EMPRESA.IDX"), true, true},
        {QStringLiteral("tmp1.dat"), false, true},
        {QStringLiteral("empresa.dat.bak"), false, true},
        {QStringLiteral("notas.txt"), false, true},
    };
    // "tmp1.dat" matches "*.dat" but is dropped by "tmp*"; "empresa.dat.bak" fails because
    // patterns cover the whole name; "EMPRESA.IDX" passes because case is ignored. The resource
    // without patterns takes every name.
    for (const auto &c : casos) {
        EXPECT_EQ(datos->IncluyeArchivo(c.archivo), c.datos) << c.archivo.toStdString();
        EXPECT_EQ(todo->IncluyeArchivo(c.archivo), c.todo) << c.archivo.toStdString();
    }
}

// Covers both ways to PlantillaDanada. The truncated and binary files give no JSON object, so
// their template name is unknown and the error comes after the whole folder was read; the others
// can be recognised as the template asked for and raise at once.
TEST_F(Plantillas, DamagedTemplateIsAClearError)
{
    const struct
    {
        const char *caso;
        QByteArray contenido;
        // A fragment the description must contain, so that a file refused for another reason does
        // not pass.
        const char *detalle;
    } casos[] = {
        {"truncated", kContabilidad.left(60), "JSON"},
        {"no resources", R"({"nombre": "Nóminas"})", "recursos"},
        {"depth out of range",
            R"({"nombre": "Nóminas", "recursos": [{"nombre": "a", "descripcion": "", "carpeta": "", "profundidad": 300}]})",
            "profundidad"},
        {"escaping folder",
            R"({"nombre": "Nóminas", "recursos": [{"nombre": "a", "descripcion": "", "carpeta": "{datos}/../../etc"}]})",
            ".."},
        {"absolute folder",
            R"({"nombre": "Nóminas", "recursos": [{"nombre": "a", "descripcion": "", "carpeta": "/etc"}]})",
            "absoluta"},
        {"resource name with key marker",
            R"({"nombre": "Nóminas", "recursos": [{"nombre": "a@b", "descripcion": "", "carpeta": ""}]})", "nombre"},
        {"duplicate resource",
            R"({"nombre": "Nóminas", "recursos": [{"nombre": "a", "descripcion": "", "carpeta": ""},
                                                 {"nombre": "a", "descripcion": "", "carpeta": "x"}]})",
            "dos recursos"},
        {"wrong type", R"({"nombre": "Nóminas", "recursos": [{"nombre": "a", "descripcion": 3, "carpeta": ""}]})",
            "descripcion"},
        {"unknown format", R"({"formato": 2, "nombre": "Nóminas", "recursos": []})", "formato"},
        {"binary", QByteArray("\x00\xff\xfe{", 4), "JSON"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        // Each case overwrites the same file, so the folder holds just one damaged template at a
        // time.
        EscribirArchivo(m_dir.ruta(QStringLiteral("nominas.json")), c.contenido);
        EXPECT_EQ(NumeroError(QStringLiteral("Nóminas")), ErroresAplicaciones::PlantillaDanada);
        // The file name is expected, not the template name, because both forms of the error cite
        // the file.
        EXPECT_TRUE(m_ultimo.contains(QStringLiteral("nominas.json"))) << m_ultimo.toStdString();
        EXPECT_TRUE(m_ultimo.contains(QString::fromUtf8(c.detalle))) << m_ultimo.toStdString();
        // A damaged neighbour never hides a sound template.
        EXPECT_EQ(m_gestor.Plantilla(QStringLiteral("Contabilidad"))->Recursos().size(), 3);
    }
}

// An unknown name, a name in another letter case and a name found twice must give different
// outcomes from the same folder.
TEST_F(Plantillas, MissingAndDuplicateTemplates)
{
    EXPECT_EQ(NumeroError(QStringLiteral("Almacén")), ErroresAplicaciones::PlantillaInexistente);
    // Names match exactly: the catalogue finds an included application by it.
    EXPECT_EQ(NumeroError(QStringLiteral("contabilidad")), ErroresAplicaciones::PlantillaInexistente);
    // Uniqueness goes by the name inside the JSON, so a copy under another file name is enough to
    // clash.
    EscribirArchivo(m_dir.ruta(QStringLiteral("copia.json")), kContabilidad);
    EXPECT_EQ(NumeroError(QStringLiteral("Contabilidad")), ErroresAplicaciones::ClaveDuplicada);

    // A manager with no folder set must report a missing template and not search the current
    // directory.
    GestorPlantillas sinCarpeta;
    try {
        sinCarpeta.Plantilla(QStringLiteral("Contabilidad"));
        ADD_FAILURE() << "a template came back from no folder";
    } catch (const Error &e) {
        EXPECT_EQ(e.Numero(), ErroresAplicaciones::PlantillaInexistente);
    }
}

} // namespace

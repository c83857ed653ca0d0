// Keyed collections and records.
#include "common/Utilidades.h"

#include "dao/Database.h"
#include "dao/Recordset.h"

#include "testsupport/CarpetaTemporal.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

using namespace Utilidades;

// The same template is tried on a hash, an ordered map and a standard map, which differ in how
// they look up a key and reach a value.
TEST(ComunColecciones, UnaClaveExisteCuandoLaColeccionDaAlgoParaElla)
{
    const QHash<QString, std::shared_ptr<QObject>> objetos {{QStringLiteral("/srv/app/datos"), nullptr}};
    const QMap<QString, int> numeros {{QStringLiteral("uno"), 1}};
    const std::map<QString, QString> textos {{QStringLiteral("a"), QStringLiteral("x")}};
    // An empty reference under the key counts: the key is there.
    EXPECT_TRUE(ExisteObjetoEnColeccion(objetos, QStringLiteral("/srv/app/datos")));
    // The trailing slash makes this another key: paths are compared as plain text and not
    // normalized.
    EXPECT_FALSE(ExisteObjetoEnColeccion(objetos, QStringLiteral("/srv/app/datos/")));
    EXPECT_TRUE(ExisteObjetoEnColeccion(numeros, QStringLiteral("uno")));
    // Keys compare exactly.
    EXPECT_FALSE(ExisteObjetoEnColeccion(numeros, QStringLiteral("UNO")));
    EXPECT_TRUE(ExisteObjetoEnColeccion(textos, QStringLiteral("a")));
    EXPECT_FALSE(ExisteObjetoEnColeccion(textos, QStringLiteral("b")));
}

// A value counts when it can be read as text, not only when it is stored as text, so numbers and
// dates qualify. Null values, lists, object pointers and missing keys do not, nor does a null
// QString, although its type is text.
TEST(ComunColecciones, SoloLoQueSeLeeComoTextoCuentaComoTexto)
{
    QObject objeto;
    const QVariantMap valores {
        {QStringLiteral("texto"), QStringLiteral("hola")},
        {QStringLiteral("numero"), 42},
        {QStringLiteral("real"), 1.5},
        {QStringLiteral("fecha"), QDate(2024, 1, 2)},
        {QStringLiteral("nulo"), QVariant()},
        {QStringLiteral("textoNulo"), QVariant(QMetaType::fromType<QString>())},
        {QStringLiteral("lista"), QVariantList {1, 2}},
        {QStringLiteral("objeto"), QVariant::fromValue(&objeto)},
    };
    struct Caso
    {
        const char *clave;
        bool texto;
    };
    for (const Caso &c :
        {Caso {"texto", true}, Caso {"numero", true}, Caso {"real", true}, Caso {"fecha", true}, Caso {"nulo", false},
            Caso {"textoNulo", false}, Caso {"lista", false}, Caso {"objeto", false}, Caso {"falta", false}}) {
        EXPECT_EQ(ExisteTextoEnColeccion(valores, QString::fromLatin1(c.clave)), c.texto) << c.clave;
    }
    // Keys need not be strings, and the values may be plain QString instead of QVariant.
    const std::map<int, QString> porNumero {{1, QStringLiteral("a")}};
    EXPECT_TRUE(ExisteTextoEnColeccion(porNumero, 1));
    EXPECT_FALSE(ExisteTextoEnColeccion(porNumero, 2));
    // The key is present, but a pointer never reads as text, so the answer differs from that of
    // ExisteObjetoEnColeccion.
    const QHash<QString, std::shared_ptr<QObject>> objetos {{QStringLiteral("x"), nullptr}};
    EXPECT_FALSE(ExisteTextoEnColeccion(objetos, QStringLiteral("x")));
}

class ComunRegistros : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_carpeta.valida());
        const QString ruta = m_carpeta.ruta(QStringLiteral("bqz.mdb"));
        // The file has to exist before Abrir, so the template is written first.
        dao::Database::CrearPlantilla(ruta);
        m_bd = dao::Database::Abrir(ruta);
    }
    salvix::test::CarpetaTemporal m_carpeta;
    // Declared after the folder and therefore destroyed before it, so this reference to the
    // database is released first.
    std::shared_ptr<dao::Database> m_bd;
};

TEST_F(ComunRegistros, HayRegistrosSoloCuandoLaConsultaDaFilas)
{
    // A table of the new template, expected to hold no rows.
    const auto vacia = m_bd->AbrirRecordset(QStringLiteral("aplica_qz"));
    EXPECT_FALSE(HayRegistros(vacia.get()));
    // The value bound to the placeholder makes a query that yields exactly one row without needing
    // any table data.
    const auto una = m_bd->AbrirRecordset(QStringLiteral("SELECT ? AS x"), {1});
    EXPECT_TRUE(HayRegistros(una.get()));
    // Read to its end, a recordset still has its records.
    una->MoverSiguiente();
    EXPECT_TRUE(HayRegistros(una.get()));
    // A null recordset is accepted and counts as having no records.
    EXPECT_FALSE(HayRegistros(nullptr));
}

// Field lists are searched by name with letter case ignored, unlike the maps above, where "UNO"
// does not find "uno".
TEST_F(ComunRegistros, LosCamposDeUnaTablaSeBuscanSinDistinguirMayusculas)
{
    const QList<dao::DefinicionCampo> campos = m_bd->Campos(QStringLiteral("fichero_version"));
    EXPECT_TRUE(ExisteObjetoEnColeccion(campos, QStringLiteral("contador")));
    EXPECT_TRUE(ExisteObjetoEnColeccion(campos, QStringLiteral("CONTADOR")));
    EXPECT_FALSE(ExisteObjetoEnColeccion(campos, QStringLiteral("contadores")));
    EXPECT_FALSE(ExisteObjetoEnColeccion(QList<dao::DefinicionCampo>(), QStringLiteral("contador")));
}

} // namespace

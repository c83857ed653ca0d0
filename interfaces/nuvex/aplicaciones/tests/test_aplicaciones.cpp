/*
 * Checks how application records are stored in table aplica_qz and how the in-memory collections
 * are searched. The table tests share a fixture that builds a new database in a temporary folder
 * for each test, so no rows pass from one to another; the collection tests need no database.
 * Failures are checked by error number, not by message text.
 */
#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

#include "dao/Database.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

using namespace nuvex;

namespace {

// Nueva only fills an object in memory; a row exists once the test calls Insertar.
class TablaAplicaciones : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion: without the folder, creating the database below would fail for a
        // reason that has nothing to do with the test.
        ASSERT_TRUE(m_dir.valida());
        dao::Database::CrearPlantilla(m_dir.ruta(QStringLiteral("bqz.mdb")));
        m_bd = dao::Database::Abrir(m_dir.ruta(QStringLiteral("bqz.mdb")));
    }

    AplicacionIntegradaPtr Nueva(const QString &nombre, const QString &datos)
    {
        auto a = std::make_shared<AplicacionIntegrada>();
        a->setBD(m_bd);
        a->setNombre(nombre);
        // The apostrophe is deliberate: every record made here carries a quote through the SQL.
        a->setEquipo(QStringLiteral("puesto'1"));
        a->setNombreClave(QStringLiteral("conta"));
        a->setRuta(QStringLiteral("/opt/conta"));
        a->setRutaDatos(datos);
        a->setVerAlIntegrar(QStringLiteral("1.2.3.4"));
        return a;
    }

    // Declared before the database pointer, so it is destroyed after it and the fixture lets go of
    // the database before the folder goes.
    salvix::test::CarpetaTemporal m_dir;
    std::shared_ptr<dao::Database> m_bd;
};

// The values hold both kinds of quote, SQL text and accented letters, and must come back
// unchanged. Each case inserts, reads and removes its own row, so the next one starts from an
// empty table.
TEST_F(TablaAplicaciones, InsertarExisteEliminarConComillas)
{
    const struct
    {
        QString nombre;
        QString datos;
    } casos[] = {
        {QStringLiteral("O'Brien \"Contabilidad\""), QStringLiteral("/srv/datos/o'brien")},
        {QStringLiteral("x'); drop table aplica_qz; --"), QStringLiteral("/srv/\"datos\" 2")},
        {QStringLiteral("Nóminas"), QStringLiteral("/srv/nóminas")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre.toStdString());
        auto a = Nueva(c.nombre, c.datos);
        EXPECT_FALSE(a->Existe());
        a->Insertar();
        EXPECT_TRUE(a->Existe());

        // The row is read directly with a bound parameter, so the check does not depend on the
        // record class that wrote it.
        auto rs = m_bd->AbrirRecordset(QStringLiteral("select * from aplica_qz where datos_dir = ?"), {c.datos});
        ASSERT_FALSE(rs->Fin());
        EXPECT_EQ(rs->Campo(QStringLiteral("nombre")).toString(), c.nombre);
        EXPECT_EQ(rs->Campo(QStringLiteral("equipo")).toString(), QStringLiteral("puesto'1"));
        EXPECT_EQ(rs->Campo(QStringLiteral("ver_al_integrar")).toString(), QStringLiteral("1.2.3.4"));

        // The removal knows only the database and the data folder.
        auto quitar = std::make_shared<AplicacionIntegrada>();
        quitar->setBD(m_bd);
        // The row was stored without the final "/", so finding it here shows that the key ignores
        // that separator.
        quitar->setRutaDatos(c.datos + QLatin1Char('/'));
        EXPECT_TRUE(quitar->Existe());
        quitar->Eliminar();
        // Asked of the first object, which took no part in the removal: its answer has to come
        // from the table.
        EXPECT_FALSE(a->Existe());
    }
    // The second case carries a drop statement in its name; the table must outlast it as plain
    // data.
    EXPECT_TRUE(m_bd->Tablas().contains(QStringLiteral("aplica_qz")));
}

// Only the database and the key are set, so the five other text columns get whatever an untouched
// member holds. The null test is needed as well as the comparison, because a null QVariant also
// converts to an empty text.
TEST_F(TablaAplicaciones, EmptyMembersAreStoredAsEmptyTextNotNull)
{
    auto a = std::make_shared<AplicacionIntegrada>();
    a->setBD(m_bd);
    a->setRutaDatos(QStringLiteral("/srv/d"));
    a->Insertar();
    auto rs = m_bd->AbrirRecordset(QStringLiteral("aplica_qz"));
    ASSERT_FALSE(rs->Fin());
    for (const char *campo : {"nombre", "equipo", "nombre_clave", "ruta", "ver_al_integrar"}) {
        const QVariant v = rs->Campo(QString::fromLatin1(campo));
        EXPECT_FALSE(v.isNull()) << campo;
        EXPECT_EQ(v.toString(), QString()) << campo;
    }
}

TEST_F(TablaAplicaciones, DuplicateDataFolderIsRefusedAndFirstRowKept)
{
    Nueva(QStringLiteral("Primera"), QStringLiteral("/srv/d"))->Insertar();
    // Both spellings name the same folder, so the final "/" must not get a second row in.
    for (const QString &otra : {QStringLiteral("/srv/d"), QStringLiteral("/srv/d/")}) {
        try {
            Nueva(QStringLiteral("Segunda"), otra)->Insertar();
            ADD_FAILURE() << "a second row for the same data folder was inserted";
        } catch (const Error &e) {
            EXPECT_EQ(e.Numero(), ErroresAplicaciones::ClaveDuplicada);
        }
    }
    auto rs = m_bd->AbrirRecordset(QStringLiteral("aplica_qz"));
    // The count has to be exactly 1 before the name is read: it shows that neither attempt left a
    // row.
    ASSERT_EQ(rs->NumeroRegistros(), 1);
    EXPECT_EQ(rs->Campo(QStringLiteral("nombre")).toString(), QStringLiteral("Primera"));
}

// Each record lacks one thing only, the database or the data folder, so the number raised tells
// which check refused it. Both methods run against both records, four calls in all.
TEST_F(TablaAplicaciones, CallsWithoutDatabaseOrKeyRaise)
{
    auto sinBd = Nueva(QStringLiteral("a"), QStringLiteral("/srv/a"));
    sinBd->setBD(nullptr);
    auto sinClave = Nueva(QStringLiteral("a"), QString());
    const struct
    {
        AplicacionIntegradaPtr app;
        int numero;
    } casos[] = {{sinBd, ErroresAplicaciones::SinBaseDatos}, {sinClave, ErroresAplicaciones::SinRutaDatos}};
    for (const auto &c : casos) {
        for (auto llamada : {&AplicacionIntegrada::Insertar, &AplicacionIntegrada::Eliminar}) {
            try {
                (c.app.get()->*llamada)();
                ADD_FAILURE() << "no error raised";
            } catch (const Error &e) {
                EXPECT_EQ(e.Numero(), c.numero);
            }
        }
    }
}

// One program folder is stored with a final "/" and asked for without it, the other the opposite
// way, so both sides of the comparison must drop it. The data folder look-up raises on a missing
// key, while the program folder look-up answers nullptr.
TEST(ColeccionAplicaciones, KeyedLookupsFailOnMissingAndDuplicateKeys)
{
    AplicacionesIntegradas holder;
    auto a = std::make_shared<AplicacionIntegrada>();
    a->setRuta(QStringLiteral("/opt/a/"));
    a->setRutaDatos(QStringLiteral("/srv/a"));
    auto b = std::make_shared<AplicacionIntegrada>();
    b->setRuta(QStringLiteral("/opt/b"));
    b->setRutaDatos(QStringLiteral("/srv/b"));
    // The second application goes in first, so that insertion order and alphabetical order differ.
    holder.Aplicaciones()->Agregar(b, b->RutaDatos());
    holder.Aplicaciones()->Agregar(a, a->RutaDatos());

    // Insertion order, not key order.
    ASSERT_EQ(holder.Aplicaciones()->Cantidad(), 2);
    EXPECT_EQ(holder.Aplicaciones()->En(0), b);
    EXPECT_EQ(holder.Aplicacion(QStringLiteral("/srv/a/")), a);
    EXPECT_EQ(holder.ObtenerAplicacion(QStringLiteral("/opt/a")), a);
    EXPECT_EQ(holder.ObtenerAplicacion(QStringLiteral("/opt/b/")), b);
    EXPECT_EQ(holder.ObtenerAplicacion(QStringLiteral("/opt/c")), nullptr);

    try {
        holder.Aplicaciones()->Agregar(b, QStringLiteral("/srv/a"));
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const Error &e) {
        EXPECT_EQ(e.Numero(), ErroresAplicaciones::ClaveDuplicada);
    }
    // The refused call must not have added an entry or replaced the old one's place.
    EXPECT_EQ(holder.Aplicaciones()->Cantidad(), 2);
    // The second key differs from a stored one in letter case alone and must still count as
    // missing.
    for (const QString &falta : {QStringLiteral("/srv/c"), QStringLiteral("/SRV/A")}) {
        try {
            holder.Aplicacion(falta);
            ADD_FAILURE() << "missing key answered";
        } catch (const Error &e) {
            EXPECT_EQ(e.Numero(), ErroresAplicaciones::ClaveInexistente);
        }
    }
}

// The item has only its catalogue key set, so a look-up by display name or file name could not
// find it.
TEST(ColeccionAplicaciones, ItemLookupByCatalogueName)
{
    AplicacionIntegrada a;
    auto e = std::make_shared<ElementoAplicacion>();
    e->setClave(QStringLiteral("empresa1.mdb[:.ACCESS.:]"));
    a.setElementos({e});
    EXPECT_EQ(a.Elemento(QStringLiteral("empresa1.mdb[:.ACCESS.:]")), e);
    EXPECT_THROW(a.Elemento(QStringLiteral("otra")), Error);
}

} // namespace

// A restore writes only where it was told to: stored paths come from the
// service, and a path with "..", a relative or oddly built path, or a
// symbolic link in the target tree must never lead a file elsewhere.
#include "nuvex/motor/tests/CopiaFabricada.h"
#include "nuvex/motor/tests/EntornoMotor.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace nuvex::prueba;

namespace {

// Records a stored copy on the service as a hostile or broken engine could:
// the given paths, each with a small content of its own, enciphered under
// the account's key so that only the path is wrong.
qint64 CopiaConRutas(const EntornoMotor &e, const QString &catalogo, const QStringList &rutas)
{
    CopiaFabricada copia(e, catalogo);
    for (const QString &ruta : rutas) {
        const QByteArray plano = "contenido de " + ruta.toUtf8();
        copia.Anadir(ruta, plano, copia.Subir(plano));
    }
    return copia.Cerrar();
}

struct Hostil
{
    const char *nombre;
    QString ruta; // below the base folder's own tree ("/datos/...")
};

class MotorConfinamiento : public testing::Test
{
protected:
    void SetUp() override
    {
        base = e.Ruta(QStringLiteral("base"));
        fuera = e.Ruta(QStringLiteral("fuera"));
        QDir().mkpath(base + QStringLiteral("/datos"));
        Escribir(fuera + QStringLiteral("/victima.txt"), "no me toques");
        // Links inside the target tree that lead out of it.
        ASSERT_EQ(::symlink(QFile::encodeName(fuera).constData(),
                      QFile::encodeName(base + QStringLiteral("/datos/enlace")).constData()),
            0);
        ASSERT_EQ(::symlink(QFile::encodeName(fuera + QStringLiteral("/victima.txt")).constData(),
                      QFile::encodeName(base + QStringLiteral("/datos/destino.txt")).constData()),
            0);
        antes = Arbol(fuera);
    }

    EntornoMotor e;
    QString base;
    QString fuera;
    QMap<QString, EstadoArchivo> antes;
};

TEST_F(MotorConfinamiento, BajoLaCarpetaBaseNadaSale)
{
    const Hostil hostiles[] = {
        {"dos_puntos", QStringLiteral("/datos/../../fuera/a.txt")},
        {"dos_puntos_al_final", QStringLiteral("/datos/..")},
        {"relativa", QStringLiteral("datos/c.txt")},
        {"punto", QStringLiteral("/datos/./d.txt")},
        {"componente_vacio", QStringLiteral("/datos//e.txt")},
        {"ed_con_dos_puntos", QStringLiteral("ED:///datos/../../f.txt")},
        {"red_con_dos_puntos", QStringLiteral("//servidor/../../g.txt")},
        {"a_traves_de_enlace", QStringLiteral("/datos/enlace/h.txt")},
        {"sobre_enlace", QStringLiteral("/datos/destino.txt")},
        {"escape_roto", QStringLiteral("/datos/i\\q.txt")},
    };
    QStringList rutas {QStringLiteral("/datos/bien.txt")};
    for (const Hostil &h : hostiles)
        rutas << h.ruta;
    const qint64 id = CopiaConRutas(e, QStringLiteral("Hostil"), rutas);
    // Past the listing's reader, which would leave most of them out: the
    // restore itself must keep everything below the base folder.
    const Relato r = e.Restaurar(id, e.ContenidoSinFiltrar(id, QStringLiteral("Hostil")), base);
    EXPECT_FALSE(r.resultado);
    EXPECT_EQ(r.Con(16), int(std::size(hostiles))) << r.Errores();
    for (const Hostil &h : hostiles)
        EXPECT_TRUE(r.Dice(16, h.ruta.section(QLatin1Char('/'), -1))) << h.nombre;
    // The only file written is the good one; outside, nothing changed.
    EXPECT_EQ(Arbol(fuera), antes);
    EXPECT_FALSE(QFileInfo::exists(e.Ruta(QStringLiteral("a.txt"))));
    EXPECT_FALSE(QFileInfo::exists(e.Ruta(QStringLiteral("f.txt"))));
    const QMap<QString, EstadoArchivo> dentro = Arbol(base);
    EXPECT_EQ(dentro.keys(), QStringList({QStringLiteral("datos/bien.txt")}));
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/datos/destino.txt")).isSymLink());
}

// Back in the original places, a recorded folder that is now a link out of
// the tree is not written through.
TEST_F(MotorConfinamiento, EnLasUbicacionesOriginalesNoSeSigueUnEnlace)
{
    const QString enlace = base + QStringLiteral("/datos/enlace/original.txt");
    const QString directo = base + QStringLiteral("/datos/directo.txt");
    const qint64 id = CopiaConRutas(e, QStringLiteral("Originales"), {enlace, directo});
    const Relato r = e.Restaurar(id, e.Contenido(id, QStringLiteral("Originales")), QString());
    EXPECT_FALSE(r.resultado);
    EXPECT_EQ(r.Con(16), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("enlace simbólico"))) << r.Errores();
    EXPECT_EQ(Arbol(fuera), antes);
    EXPECT_TRUE(QFileInfo::exists(directo));
}

} // namespace

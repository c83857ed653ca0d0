// The files of a backup's walk: each path once, in the order the stored copy
// lists them, each with what the walk read of it.
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PuenteLlamante.h"
#include "nuvex/motor/RecorridoCopia.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

namespace {

TEST(RecorridoCopia, CadaRutaUnaVezEnElOrdenDeLasRutas)
{
    salvix::test::CarpetaTemporal carpeta;
    // Names whose order a folder-by-folder order would get wrong: a file
    // beside a folder of the same stem ("b.txt" < "b/…" < "b0"), case, and
    // a name beyond ASCII.
    const QStringList relativas {QStringLiteral("b/c"), QStringLiteral("b.txt"), QStringLiteral("b0"),
        QStringLiteral("b-x"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("é"), QStringLiteral("b/a/z"),
        QStringLiteral("b/a.z")};
    for (qsizetype i = 0; i < relativas.size(); ++i) {
        const QString ruta = carpeta.ruta(relativas[i]);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).path()));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(i + 1, 'x'));
    }
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    ASSERT_TRUE(catalogo->AgregarRuta(carpeta.ruta()));
    // An entry inside the first one takes none of its files twice.
    catalogo->AgregarRuta(carpeta.ruta(QStringLiteral("b")));

    nuvex::PuenteLlamante puente;
    std::atomic<bool> cancelar {false};
    nuvex::InformeMotor informe(
        puente, [](const nuvex::EntradaRegistroPtr &, double) {}, cancelar);
    nuvex::RecorridoCopia recorrido(catalogo, nullptr, informe);
    recorrido.Recorrer();

    QStringList esperadas;
    for (const QString &r : relativas)
        esperadas << carpeta.ruta(r);
    std::sort(esperadas.begin(), esperadas.end());
    QStringList vistas;
    for (const nuvex::RecorridoCopia::Archivo &a : std::as_const(recorrido.archivos))
        vistas << a.ruta;
    EXPECT_EQ(vistas, esperadas);
    // What was read of each file stays with it.
    ASSERT_EQ(recorrido.previos.size(), std::size_t(recorrido.archivos.size()));
    for (qsizetype i = 0; i < recorrido.archivos.size(); ++i) {
        const qsizetype origen = relativas.indexOf(QDir(carpeta.ruta()).relativeFilePath(recorrido.archivos[i].ruta));
        EXPECT_EQ(recorrido.previos[std::size_t(i)].tamano, origen + 1) << recorrido.archivos[i].ruta.toStdString();
    }
}

} // namespace

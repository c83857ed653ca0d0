// Backups and restores against the embedded service, compared byte by byte
// with the files they came from, modification moments and modes included.
#include "motor/EntornoMotor.h"
#include "support/DatosAleatorios.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace nuvex::prueba;

namespace {

TEST(MotorIdaVuelta, ArbolSencillo)
{
    EntornoMotor e;
    Escribir(e.Datos() + QStringLiteral("/a.txt"), "hola");
    Escribir(e.Datos() + QStringLiteral("/sub/b.bin"), BytesAleatorios(3 * MiB, 1));
    Escribir(e.Datos() + QStringLiteral("/grande.bin"), BytesAleatorios(9 * MiB + 17, 2));
    Escribir(e.Datos() + QStringLiteral("/vacio"), QByteArray());
    const auto catalogo = e.Catalogo(QStringLiteral("Sencillo"), {e.Datos()});
    const Relato copia = e.Copiar(catalogo);
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const qint64 id = e.UltimaCopia(QStringLiteral("Sencillo"));
    ASSERT_GT(id, 0);
    const QString base = e.Ruta(QStringLiteral("restaurado"));
    QDir().mkpath(base);
    const Relato restauracion = e.Restaurar(id, e.Contenido(id, QStringLiteral("Sencillo")), base);
    ASSERT_TRUE(restauracion.resultado) << restauracion.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(base)), Arbol(e.Datos()));
}

} // namespace

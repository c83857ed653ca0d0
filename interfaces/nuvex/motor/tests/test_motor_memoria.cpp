// What a restore holds in memory is bounded by bytes, not by counts of
// files: 300 files of a piece each (4 MiB) come back within 256 MB of peak
// resident memory, the service's included.
#include "nuvex/motor/tests/EntornoMotor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace nuvex::prueba;

namespace {

// The process's peak resident size in bytes since the last reset.
qint64 Pico()
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : estado.readAll().split('\n')) {
        if (linea.startsWith("VmHWM:"))
            return linea.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

bool ReiniciarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

TEST(MotorMemoria, TrescientosArchivosDeUnaPiezaCabenEnPocaMemoria)
{
    EntornoMotor e;
    // Each file its own piece, each different; sparse, so the tree costs no
    // disk and its pieces compress to almost nothing: what is measured is
    // the 4 MiB each piece takes once deciphered.
    constexpr qint64 kTamano = qint64(4) * 1024 * 1024;
    QDir().mkpath(e.Datos());
    for (int i = 0; i < 300; ++i) {
        const QByteArray ruta
            = QFile::encodeName(e.Datos() + QStringLiteral("/f%1.bin").arg(i, 3, 10, QLatin1Char('0')));
        const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray cabecera = QByteArray::number(i).rightJustified(16, '0');
        ASSERT_EQ(::write(fd, cabecera.constData(), size_t(cabecera.size())), cabecera.size());
        ASSERT_EQ(::ftruncate(fd, kTamano), 0);
        ::close(fd);
    }
    ASSERT_TRUE(e.Copiar(e.Catalogo(QStringLiteral("Memoria"), {e.Datos()})).resultado);
    const qint64 id = e.UltimaCopia(QStringLiteral("Memoria"));
    const auto contenido = e.Contenido(id, QStringLiteral("Memoria"));
    const QString base = e.Ruta(QStringLiteral("r"));
    QDir().mkpath(base);

    if (!ReiniciarPico())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    const Relato r = e.Restaurar(id, contenido, base);
    const qint64 pico = Pico();
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(r.Con(128), 300);
    EXPECT_GT(pico, 0);
    EXPECT_LT(pico, qint64(256) * 1000 * 1000) << "peak resident bytes during the restore: " << pico;
}

} // namespace

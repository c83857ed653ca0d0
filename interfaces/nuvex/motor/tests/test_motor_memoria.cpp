// What a restore holds in memory is bounded by bytes, not by counts of
// files: 300 files of a piece each (4 MiB) come back within 256 MB of peak
// resident memory, the service's included, and thousands of files whose
// paths alone make tens of megabytes add little to what the process held.
#include "nuvex/motor/tests/EntornoMotor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace nuvex::prueba;

namespace {

// A size of /proc/self/status in bytes ("VmHWM": the process's peak
// resident size since the last reset; "VmRSS": its resident size now).
qint64 Estado(const QByteArray &campo)
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &linea : estado.readAll().split('\n')) {
        if (linea.startsWith(campo + ':'))
            return linea.mid(campo.size() + 1).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

qint64 Pico()
{
    return Estado("VmHWM");
}

bool ReiniciarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

// The data folder backed up as `catalogo` and that copy restored, with the
// process's resident size when the restore began and its peak meanwhile.
struct Medida
{
    Relato relato;
    qint64 antes = -1;
    qint64 pico = -1;
};

void CopiarYRestaurar(EntornoMotor &e, const QString &catalogo, const QString &carpeta, Medida *medida)
{
    const Relato copia = e.Copiar(e.Catalogo(catalogo, {carpeta}));
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const qint64 id = e.UltimaCopia(catalogo);
    const auto contenido = e.Contenido(id, catalogo);
    const QString base = e.Ruta(QStringLiteral("r-") + catalogo);
    QDir().mkpath(base);
    if (!ReiniciarPico())
        GTEST_SKIP() << "the peak resident size cannot be reset here";
    medida->antes = Estado("VmRSS");
    medida->relato = e.Restaurar(id, contenido, base);
    medida->pico = Pico();
    ASSERT_TRUE(medida->relato.resultado) << medida->relato.Errores();
    ASSERT_GT(medida->antes, 0);
    ASSERT_GT(medida->pico, 0);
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
    Medida m;
    CopiarYRestaurar(e, QStringLiteral("Memoria"), e.Datos(), &m);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(m.relato.Con(128), 300);
    EXPECT_LT(m.pico, qint64(256) * 1000 * 1000) << "peak resident bytes during the restore: " << m.pico;
}

TEST(MotorMemoria, MilesDeRutasLargasNoPesanComoMilesDeArchivos)
{
    EntornoMotor e;
    // Long paths (2 KB each, 6 MB for the lot; half the longest a path may
    // be, so that the backup's own requests stay within their size): the
    // versions asked for at once and the files planned while their one
    // shared piece is on its way weigh by their bytes, and a bound by counts
    // of files would let them grow with the paths. What the restore adds is
    // compared with what the same number of files with short paths adds (the
    // memory the process holds before a restore depends on how the C library
    // kept what the backup freed, the difference does not), and must stay
    // under what every path takes once as text.
    constexpr int kArchivos = 3000;
    const QString cortas = e.Datos() + QStringLiteral("/cortas");
    QString largas = e.Datos() + QStringLiteral("/largas");
    for (int i = 0; largas.size() < 1800; ++i)
        largas += QLatin1Char('/') + QString(240, QChar(u'a' + i));
    for (const QString &carpeta : {cortas, largas}) {
        ASSERT_TRUE(QDir().mkpath(carpeta));
        const QString nombre = carpeta == cortas ? QString() : QString(150, QLatin1Char('n'));
        for (int i = 0; i < kArchivos; ++i)
            Escribir(
                carpeta + QStringLiteral("/%1%2").arg(nombre).arg(i, 5, 10, QLatin1Char('0')), QByteArray::number(i));
    }
    Medida corta;
    CopiarYRestaurar(e, QStringLiteral("Cortas"), cortas, &corta);
    if (HasFatalFailure() || IsSkipped())
        return;
    Medida larga;
    CopiarYRestaurar(e, QStringLiteral("Largas"), largas, &larga);
    if (HasFatalFailure() || IsSkipped())
        return;
    EXPECT_EQ(corta.relato.Con(128), kArchivos);
    EXPECT_EQ(larga.relato.Con(128), kArchivos);
    const qint64 anadidoCorta = corta.pico - corta.antes, anadidoLarga = larga.pico - larga.antes;
    EXPECT_LT(anadidoLarga - anadidoCorta, qint64(12) * 1000 * 1000)
        << "resident bytes the restore added at its peak: " << anadidoLarga << " with long paths, " << anadidoCorta
        << " with short ones";
}

} // namespace

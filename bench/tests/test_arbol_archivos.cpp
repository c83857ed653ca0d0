// The bench's check of a restore: whatever is dropped or changed in the
// restored tree (an empty folder, a link, a mode, a name as bytes, content)
// makes it answer a difference.
#include "bench/ArbolArchivos.h"

#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using salvix::banco::ArbolArchivos;

namespace {

// Gives the system calls a path as bytes. Raw names such as "/mal\xff.txt" are appended after the
// conversion, because a lone 0xff is not valid UTF-8 and may not survive a QString.
QByteArray B(const QString &ruta)
{
    return QFile::encodeName(ruta);
}

// Two calls give equal trees, the starting point each case needs before its one change.
void Arbol(const QString &raiz)
{
    QDir().mkpath(raiz + QStringLiteral("/vacia"));
    QDir().mkpath(raiz + QStringLiteral("/sub"));
    for (const char *nombre : {"/sub/a.txt", "/mal\xff.txt"}) {
        // Whatever the umask, 0640 never grants others the read bit, so the later chmod to 0644 is
        // a real change.
        const int fd = ::open((B(raiz) + nombre).constData(), O_WRONLY | O_CREAT, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "abcd", 4), 4);
        ::close(fd);
    }
    // A relative target keeps the link's text the same in both trees.
    ASSERT_EQ(::symlink("sub/a.txt", B(raiz + QStringLiteral("/enlace")).constData()), 0);
    // A fixed modification time, set after the writes because writing moves it; otherwise two
    // trees built one after the other would differ in it.
    const struct timespec tiempos[2] = {{0, UTIME_NOW}, {1700000000, 123456789}};
    for (const char *nombre : {"/sub/a.txt", "/mal\xff.txt"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (B(raiz) + nombre).constData(), tiempos, 0), 0);
}

struct Cambio
{
    const char *nombre;
    std::function<void(const QString &copia)> aplicar;
    // Start of the expected difference; null when the trees must compare equal.
    const char *diferencia;
};

TEST(BancoArbol, CualquierCambioEsUnaDiferencia)
{
    const Cambio cambios[] = {
        {"nada", [](const QString &) {}, nullptr},
        {"carpeta_vacia_perdida", [](const QString &c) { ::rmdir(B(c + QStringLiteral("/vacia")).constData()); },
            "falta vacia"},
        {"enlace_a_otro_sitio",
            [](const QString &c) {
                ::unlink(B(c + QStringLiteral("/enlace")).constData());
                ::symlink("otro", B(c + QStringLiteral("/enlace")).constData());
            },
            "destino distinto"},
        {"enlace_seguido",
            [](const QString &c) {
                ::unlink(B(c + QStringLiteral("/enlace")).constData());
                // QFile::copy refuses an existing target, hence the unlink first. It leaves a
                // regular file with the bytes the link led to, so the kind of entry is what
                // differs.
                QFile::copy(c + QStringLiteral("/sub/a.txt"), c + QStringLiteral("/enlace"));
            },
            "tipo distinto"},
        {"permisos", [](const QString &c) { ::chmod(B(c + QStringLiteral("/sub/a.txt")).constData(), 0644); },
            "permisos distintos"},
        {"nombre_como_texto",
            [](const QString &c) {
                ::rename((B(c) + "/mal\xff.txt").constData(), (B(c) + "/mal\xef\xbf\xbd.txt").constData());
            },
            "falta mal\\xff.txt"},
        {"contenido",
            [](const QString &c) {
                const struct stat antes = [&] {
                    struct stat st
                    {
                    };
                    ::stat(B(c + QStringLiteral("/sub/a.txt")).constData(), &st);
                    return st;
                }();
                // Without O_TRUNC, "ABCD" overwrites the four bytes of "abcd" and the size stays
                // 4.
                const int fd = ::open(B(c + QStringLiteral("/sub/a.txt")).constData(), O_WRONLY);
                (void)::write(fd, "ABCD", 4);
                ::close(fd);
                // The times read before the write go back, so a check of size and modification
                // time alone would see no change.
                const struct timespec tiempos[2] = {antes.st_atim, antes.st_mtim};
                ::utimensat(AT_FDCWD, B(c + QStringLiteral("/sub/a.txt")).constData(), tiempos, 0);
            },
            "contenido distinto"},
    };
    for (const Cambio &cambio : cambios) {
        SCOPED_TRACE(cambio.nombre);
        // A new folder for each case, so no change carries over into the next.
        salvix::test::CarpetaTemporal t;
        const QString original = t.ruta(QStringLiteral("o"));
        const QString copia = t.ruta(QStringLiteral("c"));
        Arbol(original);
        Arbol(copia);
        cambio.aplicar(copia);
        const ArbolArchivos::Comparacion c = ArbolArchivos::Comparar(original, copia);
        const std::string vistas = c.diferencias.join(QStringLiteral("; ")).toStdString();
        EXPECT_EQ(c.iguales, cambio.diferencia == nullptr) << vistas;
        // One matching entry is enough, since a change can bring others: a rename also leaves a
        // name the original lacks.
        if (cambio.diferencia)
            EXPECT_TRUE(std::any_of(c.diferencias.cbegin(), c.diferencias.cend(), [&](const QString &d) {
                return d.startsWith(QLatin1String(cambio.diferencia));
            })) << vistas;
        else
            EXPECT_EQ(c.carpetas + c.archivos + c.enlaces, 5); // vacia, sub, sub/a.txt, the odd name and the link
        // Both raw names are tried in both trees; unlink just fails for a name that is not there.
        for (const QString &raiz : {original, copia}) {
            ::unlink((B(raiz) + "/mal\xff.txt").constData());
            ::unlink((B(raiz) + "/mal\xef\xbf\xbd.txt").constData());
        }
    }
}

} // namespace

// The writes of large restored files, shared out among threads.
#include "nuvex/motor/EscrituraParalela.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using nuvex::EscrituraParalela;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;

namespace {

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Pieces handed out in any order, on more threads than the bound of bytes
// lets run at once, each land at their place; a file whose writes fail
// answers why, and another file's writes are not taken for its own.
TEST(MotorEscritura, CadaPiezaEnSuLugarYLosFallosSeDicen)
{
    salvix::test::CarpetaTemporal carpeta;
    const QByteArray contenido = BytesAleatorios(10 * MiB + 17, 3);
    const Descriptor bueno {::open(QFile::encodeName(carpeta.ruta("bueno")).constData(), O_RDWR | O_CREAT, 0600)};
    salvix::test::EscribirArchivo(carpeta.ruta("solo_lectura"), "x");
    const Descriptor malo {::open(QFile::encodeName(carpeta.ruta("solo_lectura")).constData(), O_RDONLY)};
    ASSERT_GE(bueno.fd, 0);
    ASSERT_GE(malo.fd, 0);
    const int duenoBueno = 0;
    const int duenoMalo = 0;
    {
        EscrituraParalela escritura(3, 2 * MiB);
        for (const qint64 desde : {qint64(8 * MiB), qint64(0), qint64(4 * MiB), qint64(2 * MiB), qint64(6 * MiB)}) {
            const qint64 largo
                = std::min<qint64>(desde == 8 * MiB ? contenido.size() - desde : 2 * MiB, contenido.size() - desde);
            escritura.Entregar(&duenoBueno, bueno.fd, contenido, desde, largo, desde);
        }
        escritura.Entregar(&duenoMalo, malo.fd, contenido, 0, 1000, 0);
        EXPECT_FALSE(escritura.Esperar(&duenoMalo).isEmpty());
        EXPECT_TRUE(escritura.Esperar(&duenoBueno).isEmpty());
        EXPECT_TRUE(escritura.Esperar(&duenoBueno).isEmpty()) << "a file with no writes waits for nothing";
    }
    EXPECT_TRUE(salvix::test::LeerArchivo(carpeta.ruta("bueno")) == contenido);
}

} // namespace

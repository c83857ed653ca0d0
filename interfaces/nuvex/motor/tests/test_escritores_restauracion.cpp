#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/EscritoresRestauracion.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

using nuvex::DestinoRestauracion;
using nuvex::EscritoresRestauracion;

namespace {

EscritoresRestauracion::Trabajo Trabajo(int n, const QByteArray &datos)
{
    EscritoresRestauracion::Trabajo t;
    t.dueno = reinterpret_cast<const void *>(quintptr(n + 1));
    t.nombre = QStringLiteral("archivo-%1").arg(n);
    t.datos = datos;
    t.largo = datos.size();
    t.hash = nuvex::ResumenContenido::De(datos);
    return t;
}

QByteArray Leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no se abre)");
}

// The writers are woken for a few queued works at a time, not for each; work
// handed out must still end whatever the handing thread does next: wait for
// all of it, hand more than the bounds let in, or only ask for a wake. (A
// missing wake hangs a case only where the writers do not look for work
// before they sleep, on fewer than four processors: CI has two.)
TEST(EscritoresRestauracion, QueuedWorkIsWrittenWhateverTheHandingThreadDoesNext)
{
    struct Caso
    {
        const char *nombre;
        int trabajos;
        int maximo;
        qint64 maximoBytes;
        bool soloAvisar;
    };
    const Caso casos[] = {
        {"menos que un aviso, luego esperar", 3, 256, 1 << 20, false},
        {"menos que un aviso, luego avisar", 3, 256, 1 << 20, true},
        {"tope de trabajos bajo el aviso", 20, 2, 1 << 20, false},
        {"tope de bytes de un trabajo", 20, 256, 10, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        salvix::test::CarpetaTemporal carpeta;
        ASSERT_TRUE(carpeta.valida());
        const DestinoRestauracion destino(carpeta.ruta());
        EscritoresRestauracion escritores(destino, 4, c.maximo, c.maximoBytes);
        for (int i = 0; i < c.trabajos; ++i)
            escritores.Entregar(Trabajo(i, QByteArray(8, char('a' + i))));
        std::vector<EscritoresRestauracion::Hecho> hechos;
        if (c.soloAvisar) {
            escritores.Avisar();
            // No Esperar: the wake alone must get every queued work done.
            while (int(hechos.size()) < c.trabajos) {
                for (EscritoresRestauracion::Hecho &h : escritores.Recoger())
                    hechos.push_back(std::move(h));
                std::this_thread::yield();
            }
        } else {
            escritores.Esperar();
            hechos = escritores.Recoger();
        }
        ASSERT_EQ(int(hechos.size()), c.trabajos);
        for (const EscritoresRestauracion::Hecho &h : hechos)
            EXPECT_TRUE(h.ok) << qPrintable(h.motivo);
        for (int i = 0; i < c.trabajos; ++i)
            EXPECT_EQ(Leer(carpeta.ruta(QStringLiteral("archivo-%1").arg(i))), QByteArray(8, char('a' + i))) << i;
        EXPECT_EQ(escritores.EnCurso(), 0);
    }
}

} // namespace

namespace {

// What lies in a folder, hidden entries included: no temporary file may be
// left behind.
QStringList Entradas(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A work that names its piece has the writer fetch it; whatever is wrong with
// what comes back (no piece, another size, another content) fails that work
// and leaves nothing under its name, and a name already taken is replaced as
// a whole, a link included, never written through.
TEST(EscritoresRestauracion, UnTrabajoQueNombraSuPiezaLaTraeElEscritor)
{
    const QByteArray contenido = QByteArrayLiteral("contenido restaurado\n");
    enum class Previo { Nada, Archivo, Enlace };
    struct Caso
    {
        const char *nombre;
        Previo previo;
        bool llega;
        QByteArray servido;
        int numero;
        const char *motivo; // empty: the work succeeds
    };
    const Caso casos[] = {
        {"nombre libre", Previo::Nada, true, contenido, 0, ""},
        {"archivo previo", Previo::Archivo, true, contenido, 0, ""},
        {"enlace previo", Previo::Enlace, true, contenido, 0, ""},
        {"la pieza falta", Previo::Nada, false, {}, 40, "falta la pieza"},
        {"otro tamaño", Previo::Nada, true, contenido + 'x', 0, "tamaño registrado"},
        {"otro contenido", Previo::Nada, true, QByteArrayLiteral("contenido RESTAURADO\n"), 0, "no coinciden"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        salvix::test::CarpetaTemporal carpeta;
        salvix::test::CarpetaTemporal fuera;
        ASSERT_TRUE(carpeta.valida() && fuera.valida());
        const QString ruta = carpeta.ruta(QStringLiteral("archivo"));
        const QString ajeno = fuera.ruta(QStringLiteral("ajeno"));
        if (c.previo == Previo::Archivo) {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("lo que había");
        } else if (c.previo == Previo::Enlace) {
            ASSERT_TRUE(QFile::link(ajeno, ruta));
        }
        const std::thread::id llamante = std::this_thread::get_id();
        std::atomic<bool> enOtroHilo {false};
        const DestinoRestauracion destino(carpeta.ruta());
        EscritoresRestauracion escritores(
            destino, 2, 8, 1 << 20, [&](const QString &id, QByteArray *datos, int *numero, QString *motivo) {
                enOtroHilo = std::this_thread::get_id() != llamante;
                if (!c.llega) {
                    *numero = c.numero;
                    *motivo = QStringLiteral("falta la pieza %1 en el servicio").arg(id);
                    return false;
                }
                *datos = c.servido;
                return true;
            });
        EscritoresRestauracion::Trabajo t;
        t.dueno = &c;
        t.nombre = QStringLiteral("archivo");
        t.pieza = QString(64, QLatin1Char('a'));
        t.largo = contenido.size();
        t.hash = nuvex::ResumenContenido::De(contenido);
        t.modo = 0640;
        t.instanteNs = qint64(1700000000) * 1000000000 + 123456789;
        escritores.Entregar(t);
        escritores.Esperar();
        const std::vector<EscritoresRestauracion::Hecho> hechos = escritores.Recoger();
        ASSERT_EQ(hechos.size(), 1U);
        const EscritoresRestauracion::Hecho &h = hechos.front();
        EXPECT_EQ(h.dueno, &c);
        EXPECT_TRUE(enOtroHilo);
        EXPECT_FALSE(QFileInfo::exists(ajeno)) << "written through the link";
        const QString motivo = QString::fromUtf8(c.motivo);
        if (motivo.isEmpty()) {
            EXPECT_TRUE(h.ok) << qPrintable(h.motivo);
            EXPECT_EQ(Entradas(carpeta.ruta()), QStringList {QStringLiteral("archivo")});
            const QFileInfo info(ruta);
            EXPECT_FALSE(info.isSymLink());
            EXPECT_EQ(Leer(ruta), contenido);
            struct stat st
            {
            };
            ASSERT_EQ(::lstat(QFile::encodeName(ruta).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640U);
            EXPECT_EQ(info.lastModified().toMSecsSinceEpoch(), qint64(1700000000123));
        } else {
            EXPECT_FALSE(h.ok);
            EXPECT_EQ(h.numero, c.numero);
            EXPECT_TRUE(h.motivo.contains(motivo)) << qPrintable(h.motivo);
            EXPECT_EQ(Entradas(carpeta.ruta()), QStringList()) << "a failed work leaves nothing";
        }
    }
}

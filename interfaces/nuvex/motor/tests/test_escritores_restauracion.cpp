#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/EscritoresRestauracion.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>

#include <thread>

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

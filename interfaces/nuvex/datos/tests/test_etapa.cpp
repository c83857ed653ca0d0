#include "nuvex/base/Error.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/LectorPiezas.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

using nuvex::EtapaParalela;
using nuvex::LectorPiezas;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;
using Resultado = nuvex::EtapaParalela<>::Resultado;

namespace {

// --- Reading a file in pieces ------------------------------------------------

TEST(LectorPiezas, CortaEnPiezasLlenasSalvoLaUltima)
{
    const struct
    {
        qsizetype tamano;
        qsizetype pieza;
        std::vector<qsizetype> piezas;
    } casos[] = {
        {0, 4 * MiB, {}},
        {1, 4 * MiB, {1}},
        {4 * MiB - 1, 4 * MiB, {4 * MiB - 1}},
        {4 * MiB, 4 * MiB, {4 * MiB}},
        {4 * MiB + 1, 4 * MiB, {4 * MiB, 1}},
        {3 * 4 * MiB + 5, 4 * MiB, {4 * MiB, 4 * MiB, 4 * MiB, 5}},
        {2500, 1000, {1000, 1000, 500}},
    };
    salvix::test::CarpetaTemporal carpeta;
    for (const auto &c : casos) {
        const QString ruta = carpeta.ruta(QStringLiteral("archivo-%1").arg(c.tamano));
        const QByteArray contenido = BytesAleatorios(c.tamano, quint64(c.tamano));
        salvix::test::EscribirArchivo(ruta, contenido);

        LectorPiezas lector(ruta, c.pieza);
        EXPECT_EQ(lector.Tamano(), c.tamano);
        std::vector<qsizetype> vistas;
        QByteArray junto;
        QByteArray pieza;
        while (lector.Siguiente(pieza)) {
            vistas.push_back(pieza.size());
            junto.append(pieza);
        }
        EXPECT_EQ(vistas, c.piezas) << c.tamano;
        EXPECT_TRUE(junto == contenido) << c.tamano;
        EXPECT_EQ(lector.Leidos(), c.tamano);
        EXPECT_FALSE(lector.Siguiente(pieza)) << "el final se repite";
    }
}

TEST(LectorPiezas, ArchivoQueFaltaOTamanoNoValido)
{
    salvix::test::CarpetaTemporal carpeta;
    salvix::test::EscribirArchivo(carpeta.ruta("a"), "x");
    const struct
    {
        QString ruta;
        qsizetype pieza;
    } casos[] = {{carpeta.ruta("no-existe"), 4 * MiB}, {carpeta.ruta("a"), 0}, {carpeta.ruta("a"), 4 * MiB + 1}};
    for (const auto &c : casos) {
        try {
            LectorPiezas lector(c.ruta, c.pieza);
            ADD_FAILURE() << c.ruta.toStdString() << " " << c.pieza;
        } catch (const nuvex::Error &e) {
            EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Archivo);
        }
    }
}

// --- The parallel stage ---------------------------------------------------------

// A gate the test opens when it chooses, and a count workers report to: the
// stage's interleavings are forced by these, never by waiting for time.
struct Control
{
    std::mutex m;
    std::condition_variable cv;
    bool abierta = false;
    int terminados = 0;

    void Abrir()
    {
        std::lock_guard l(m);
        abierta = true;
        cv.notify_all();
    }
    void EsperarAbierta()
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return abierta; });
    }
    void Terminado()
    {
        std::lock_guard l(m);
        ++terminados;
        cv.notify_all();
    }
    void EsperarTerminados(int n)
    {
        std::unique_lock l(m);
        cv.wait(l, [&] { return terminados >= n; });
    }
};

QByteArray Pieza(qint64 i)
{
    return QByteArray::number(i).repeated(3);
}

// A source of `total` pieces Pieza(0), Pieza(1), ..., counting them in `leidas`.
EtapaParalela<>::Fuente Piezas(qint64 &leidas, qint64 total)
{
    return [&leidas, total](QByteArray &p) {
        if (leidas == total)
            return false;
        p = Pieza(leidas++);
        return true;
    };
}

// Pieces 1..7 finish before piece 0 (held until they are done): the results
// still come out 0, 1, 2, ... with each piece's own data and what its worker
// made of it (a stage's own result type).
TEST(EtapaParalela, EntregaEnOrdenAunqueTerminenDesordenadas)
{
    struct Hecho
    {
        qint64 pieza = -1;
        std::thread::id hilo;
        QStringList notas;
    };
    using Etapa = EtapaParalela<Hecho>;
    Control control;
    constexpr int Total = 40;
    constexpr int Maximo = 8;
    Etapa etapa(
        [&](qint64 i, QByteArray entrada) {
            if (i == 0)
                control.EsperarTerminados(Maximo - 1);
            Etapa::Resultado r;
            r.identificador = QString::number(i);
            r.datos = entrada + "!";
            r.tamanoEntrada = entrada.size();
            r.extra.pieza = i;
            r.extra.hilo = std::this_thread::get_id();
            r.extra.notas = {QString::fromLatin1(entrada)};
            if (i != 0)
                control.Terminado();
            return r;
        },
        4, Maximo);
    qint64 leidas = 0;
    qint64 esperado = 0;
    std::set<std::thread::id> hilos;
    etapa.Procesar(Piezas(leidas, Total), [&](Etapa::Resultado &&r) {
        EXPECT_EQ(r.indice, esperado);
        EXPECT_EQ(r.identificador, QString::number(esperado));
        EXPECT_EQ(r.datos, Pieza(esperado) + "!");
        EXPECT_EQ(r.extra.pieza, esperado);
        EXPECT_EQ(r.extra.notas, QStringList {QString::fromLatin1(Pieza(esperado))});
        hilos.insert(r.extra.hilo);
        ++esperado;
    });
    EXPECT_EQ(esperado, Total);
    // Piece 0 waited for others to finish: more than one worker took part.
    EXPECT_GT(hilos.size(), 1u);
}

// With the wake of sleeping workers put off until a few pieces wait, every
// piece is still worked and delivered in order, whether the producer waits
// for room (Procesar, Entregar) or never does (IntentarEntregar, then
// Siguiente), and whether fewer pieces than the wake's count are ever queued.
// (A missing wake hangs a case only where the workers do not look for work
// before they sleep, on fewer than four processors: CI has two.)
TEST(EtapaParalela, ConElAvisoAplazadoTodasLasPiezasSalenEnOrden)
{
    struct Caso
    {
        const char *nombre;
        int avisoTras;
        int maximo;
        int total;
        bool sinEsperar;
    };
    const Caso casos[] = {
        {"aviso por pieza", 1, 8, 300, false},
        {"aviso tras cuatro", 4, 8, 300, false},
        {"aviso tras cuatro sin esperar", 4, 8, 300, true},
        {"aviso mayor que la ventana", 100, 8, 300, false},
        {"aviso mayor que la ventana sin esperar", 100, 8, 300, true},
        {"menos piezas que el aviso", 4, 8, 3, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EtapaParalela<> etapa(
            [](qint64 i, QByteArray entrada) {
                Resultado r;
                r.identificador = QString::number(i);
                r.datos = entrada + "!";
                return r;
            },
            4, c.maximo);
        etapa.setAvisoTras(c.avisoTras);
        qint64 leidas = 0;
        qint64 esperado = 0;
        auto comprobar = [&](const Resultado &r) {
            EXPECT_EQ(r.indice, esperado);
            EXPECT_EQ(r.datos, Pieza(esperado) + "!");
            ++esperado;
        };
        if (c.sinEsperar) {
            QByteArray pendiente;
            for (;;) {
                while (leidas < c.total || !pendiente.isEmpty()) {
                    if (pendiente.isEmpty())
                        pendiente = Pieza(leidas++);
                    if (!etapa.IntentarEntregar(pendiente))
                        break;
                }
                if (leidas == c.total && pendiente.isEmpty())
                    etapa.Cerrar();
                std::optional<Resultado> r = etapa.Siguiente();
                if (!r)
                    break;
                comprobar(*r);
            }
        } else {
            etapa.Procesar(Piezas(leidas, c.total), comprobar);
        }
        EXPECT_EQ(esperado, c.total);
    }
}

// The head piece is held: the pieces behind it finish, but their results
// still count against the bound until they are taken, so nothing piles up.
TEST(EtapaParalela, UnaPiezaLentaNoDejaAcumularResultados)
{
    Control control;
    constexpr int Maximo = 4;
    EtapaParalela<> etapa(
        [&](qint64 i, QByteArray entrada) {
            if (i == 0)
                control.EsperarAbierta();
            else
                control.Terminado();
            Resultado r;
            r.datos = entrada;
            return r;
        },
        3, Maximo);

    int aceptadas = 0;
    for (int i = 0; i < 20; ++i) {
        QByteArray p = Pieza(i);
        if (!etapa.IntentarEntregar(p))
            break;
        EXPECT_TRUE(p.isEmpty());
        ++aceptadas;
    }
    EXPECT_EQ(aceptadas, Maximo);
    control.EsperarTerminados(Maximo - 1);
    QByteArray otra = Pieza(99);
    EXPECT_FALSE(etapa.IntentarEntregar(otra)) << "resultados terminados pero no recogidos siguen en vuelo";
    EXPECT_EQ(otra, Pieza(99)) << "una pieza no admitida se queda con quien la entrega";
    EXPECT_EQ(etapa.EnVuelo(), Maximo);

    control.Abrir();
    const auto primero = etapa.Siguiente();
    ASSERT_TRUE(primero);
    EXPECT_EQ(primero->indice, 0);
    EXPECT_TRUE(etapa.IntentarEntregar(otra)) << "al recoger uno queda un hueco";
    EXPECT_FALSE(etapa.IntentarEntregar(otra = Pieza(100))) << "y solo uno";

    etapa.Cerrar();
    EXPECT_FALSE(etapa.Entregar(Pieza(101))) << "cerrada no admite más";
    std::vector<QByteArray> resto;
    while (auto r = etapa.Siguiente())
        resto.push_back(r->datos);
    EXPECT_EQ(resto, (std::vector<QByteArray> {Pieza(1), Pieza(2), Pieza(3), Pieza(99)}));
    EXPECT_LE(etapa.PicoEnVuelo(), Maximo);
}

// A wide window with a short queue: while the head piece is held, the
// producer still feeds the other workers (the head waits for nine of them),
// and pieces never wait for a worker beyond the queue's bound.
TEST(EtapaParalela, ConColaCortaLosDemasSiguenTrasUnaPiezaLenta)
{
    Control control;
    constexpr int Hilos = 3;
    constexpr int Ventana = 12;
    constexpr int Cola = 1;
    constexpr qint64 Total = 30;
    std::atomic<qint64> iniciadas {0};
    EtapaParalela<> etapa(
        [&](qint64 i, QByteArray entrada) {
            ++iniciadas;
            if (i == 0)
                control.EsperarTerminados(9);
            else
                control.Terminado();
            Resultado r;
            r.tamanoEntrada = entrada.size();
            return r;
        },
        Hilos, Ventana, Cola);
    qint64 leidas = 0;
    qint64 entregadas = 0;
    etapa.Procesar(
        [&](QByteArray &p) {
            if (leidas == Total)
                return false;
            // Taken by a worker but not yet counted: at most one per worker.
            EXPECT_LE(leidas - iniciadas.load(), Cola + Hilos);
            p = Pieza(leidas++);
            return true;
        },
        [&](Resultado &&r) { EXPECT_EQ(r.indice, entregadas++); });
    EXPECT_EQ(entregadas, Total);
    EXPECT_LE(etapa.PicoEnVuelo(), Ventana);
}

// With a window wider than the stream, the results already in are delivered
// between pieces, not once the window is full or the stream has ended: the
// backup records the files a lote completes while it reads the next ones.
TEST(EtapaParalela, LosResultadosListosSalenAntesDeLeerMas)
{
    Control control;
    constexpr qint64 Total = 10;
    // One worker: it stores a result before it starts on the next piece.
    EtapaParalela<> etapa(
        [&](qint64, QByteArray entrada) {
            Resultado r;
            r.tamanoEntrada = entrada.size();
            control.Terminado();
            return r;
        },
        1, 32);
    qint64 leidas = 0;
    qint64 entregadas = 0;
    etapa.Procesar(
        [&](QByteArray &p) {
            if (leidas == Total)
                return false;
            // Piece leidas - 1 is worked, so leidas - 2 was stored before it
            // began and went out after a piece was handed in since.
            if (leidas > 0)
                control.EsperarTerminados(int(leidas));
            if (leidas >= 2) {
                EXPECT_GE(entregadas, leidas - 2) << "pieza " << leidas;
            }
            p = Pieza(leidas++);
            return true;
        },
        [&](Resultado &&r) { EXPECT_EQ(r.indice, entregadas++); });
    EXPECT_EQ(entregadas, Total);
}

// A stream of any length: the pieces read but not yet delivered never exceed the bound.
TEST(EtapaParalela, UnFlujoLargoNoAcumulaPiezas)
{
    constexpr int Maximo = 5;
    constexpr qint64 Total = 300; // 1.2 GB of pieces through the stage
    EtapaParalela<> etapa(
        [](qint64, QByteArray entrada) {
            Resultado r;
            r.tamanoEntrada = entrada.size();
            r.datos = entrada.left(8);
            return r;
        },
        4, Maximo);
    qint64 leidas = 0;
    qint64 entregadas = 0;
    qint64 picoPropio = 0;
    etapa.Procesar(
        [&](QByteArray &p) {
            if (leidas == Total)
                return false;
            EXPECT_LT(leidas - entregadas, Maximo) << "se lee otra pieza con la etapa llena";
            p = QByteArray(4 * MiB, char(leidas));
            ++leidas;
            picoPropio = std::max(picoPropio, leidas - entregadas);
            return true;
        },
        [&](Resultado &&r) {
            EXPECT_EQ(r.indice, entregadas);
            EXPECT_EQ(r.tamanoEntrada, 4 * MiB);
            EXPECT_EQ(r.datos, QByteArray(8, char(entregadas)));
            ++entregadas;
        });
    EXPECT_EQ(entregadas, Total);
    EXPECT_LE(picoPropio, Maximo);
    EXPECT_LE(etapa.PicoEnVuelo(), Maximo);
}

TEST(EtapaParalela, ElErrorDeUnaPiezaLlegaEnSuLugar)
{
    EtapaParalela<> etapa(
        [](qint64 i, QByteArray entrada) {
            if (i == 5)
                throw nuvex::Error(nuvex::ErroresDatos::Integridad, QStringLiteral("pieza 5 dañada"));
            Resultado r;
            r.datos = entrada;
            return r;
        },
        3, 6);
    qint64 leidas = 0;
    std::vector<qint64> entregadas;
    try {
        etapa.Procesar(
            [&](QByteArray &p) {
                if (leidas == 20)
                    return false;
                p = Pieza(leidas++);
                return true;
            },
            [&](Resultado &&r) { entregadas.push_back(r.indice); });
        ADD_FAILURE() << "el error no llegó";
    } catch (const nuvex::Error &e) {
        EXPECT_EQ(e.Numero(), nuvex::ErroresDatos::Integridad);
        EXPECT_EQ(e.Descripcion(), QStringLiteral("pieza 5 dañada"));
    }
    EXPECT_EQ(entregadas, (std::vector<qint64> {0, 1, 2, 3, 4}));
    EXPECT_THROW(etapa.Siguiente(), nuvex::Error) << "el error se sigue respondiendo";
}

// Cancelling from the consumer (the engine's cancel comes from an event
// handler there): nothing more is delivered and no more is read.
TEST(EtapaParalela, CancelarDesdeElDestinoParaEnSeco)
{
    constexpr int Maximo = 4;
    EtapaParalela<> etapa(
        [](qint64, QByteArray entrada) {
            Resultado r;
            r.datos = entrada;
            return r;
        },
        2, Maximo);
    qint64 leidas = 0;
    qint64 leidasAlCancelar = -1;
    std::vector<qint64> entregadas;
    etapa.Procesar(
        [&](QByteArray &p) {
            p = Pieza(leidas++);
            return true; // endless: only the cancel stops it
        },
        [&](Resultado &&r) {
            entregadas.push_back(r.indice);
            if (r.indice == 3) {
                etapa.Cancelar();
                leidasAlCancelar = leidas;
            }
        });
    EXPECT_EQ(entregadas, (std::vector<qint64> {0, 1, 2, 3}));
    EXPECT_TRUE(etapa.Cancelada());
    EXPECT_EQ(leidas, leidasAlCancelar);
    EXPECT_FALSE(etapa.Siguiente().has_value());
}

// A producer waiting for room in another thread returns as soon as the stage is cancelled.
TEST(EtapaParalela, CancelarLiberaAlProductorQueEspera)
{
    constexpr int Maximo = 3;
    EtapaParalela<> etapa(
        [](qint64, QByteArray entrada) {
            Resultado r;
            r.datos = entrada;
            return r;
        },
        2, Maximo);
    Control control;
    std::atomic<int> aceptadas = 0;
    std::thread productor([&] {
        for (int i = 0;; ++i) {
            if (!etapa.Entregar(Pieza(i)))
                break;
            ++aceptadas;
            control.Terminado();
        }
    });
    control.EsperarTerminados(Maximo); // the next Entregar has no room: it waits
    etapa.Cancelar();
    productor.join();
    EXPECT_EQ(aceptadas.load(), Maximo);
    EXPECT_FALSE(etapa.Siguiente().has_value());
}

// The stage with the piece codec, as the engine uses it: every result decodes
// to its piece of the file and carries that piece's identifier.
TEST(EtapaParalela, ConElCodecDevuelveLasPiezasDelArchivo)
{
    salvix::test::CarpetaTemporal carpeta;
    const QString ruta = carpeta.ruta("datos");
    const QByteArray contenido = BytesAleatorios(3 * 4 * MiB + 12345, 5);
    salvix::test::EscribirArchivo(ruta, contenido);

    const auto clave = std::make_shared<const nuvex::ClaveDerivada>(
        QByteArray("clave"), QByteArray("sal-de-la-cuenta-0001"), nuvex::ParametrosScrypt {.N = 256, .r = 8, .p = 1});
    const nuvex::CodecPiezas codec(clave, nuvex::CodecPiezas::Algoritmo::Aes256Gcm);
    EtapaParalela<> etapa([&](qint64, QByteArray plano) {
        Resultado r;
        r.identificador = codec.Identificador(plano);
        r.datos = codec.Codificar(plano);
        r.tamanoEntrada = plano.size();
        return r;
    });
    LectorPiezas lector(ruta);
    QByteArray junto;
    std::vector<qint64> tamanos;
    etapa.Procesar([&](QByteArray &p) { return lector.Siguiente(p); },
        [&](Resultado &&r) {
            const QByteArray plano = codec.DecodificarVerificada(r.datos, r.identificador);
            EXPECT_EQ(plano.size(), r.tamanoEntrada);
            tamanos.push_back(r.tamanoEntrada);
            junto.append(plano);
        });
    EXPECT_EQ(tamanos, (std::vector<qint64> {4 * MiB, 4 * MiB, 4 * MiB, 12345}));
    EXPECT_TRUE(junto == contenido);
}

} // namespace

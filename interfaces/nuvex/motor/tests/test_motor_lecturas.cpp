// A restore of many small files reads their pieces many at a time, and
// still brings every file back exactly, failing only a file whose piece the
// service lost.
#include "nuvex/canal/PuertoServicioLocal.h"
#include "nuvex/canal/ServicioEmbebido.h"
#include "nuvex/motor/LecturaPiezas.h"
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>

using namespace nuvex::prueba;
using nuvex::PuertoServicioLocal;
using nuvex::ServicioEmbebido;

namespace {

struct Contadores
{
    std::atomic<int> sueltas {0}; // GET of one piece
    std::atomic<int> lecturas {0}; // reads of many
    std::atomic<int> mayorLectura {0}; // ids in the largest read
    // Reads of many answered before the service is gone (every piece read
    // after them fails as a lost connection); -1: never gone.
    std::atomic<int> perderTras {-1};
    // The next read of many comes back with its last byte changed.
    std::atomic<bool> danarUna {false};
};

// The embedded service, counting the piece reads it is asked for.
class ServicioContado : public ServicioEmbebido
{
public:
    ServicioContado(std::shared_ptr<ServicioEmbebido> real, Contadores &contadores)
        : m_real(std::move(real))
        , m_contadores(contadores)
    {
    }

    QByteArray AtenderPeticion(const QByteArray &cuerpo) override { return m_real->AtenderPeticion(cuerpo); }
    Resultado PonerPieza(const QString &sesion, const QString &id, const QByteArray &datos) override
    {
        return m_real->PonerPieza(sesion, id, datos);
    }
    Resultado ObtenerPieza(const QString &sesion, const QString &id) override
    {
        ++m_contadores.sueltas;
        if (const int tras = m_contadores.perderTras; tras >= 0 && m_contadores.lecturas >= tras)
            throw std::runtime_error("servicio perdido");
        return m_real->ObtenerPieza(sesion, id);
    }
    Resultado ExistePieza(const QString &sesion, const QString &id) override { return m_real->ExistePieza(sesion, id); }
    Resultado PonerLote(const QString &sesion, const QByteArray &cuerpo) override
    {
        return m_real->PonerLote(sesion, cuerpo);
    }
    Resultado ObtenerPiezas(const QString &sesion, const QByteArray &cuerpo) override
    {
        ++m_contadores.lecturas;
        const int ids = int(cuerpo.count('\n'));
        for (int mayor = m_contadores.mayorLectura;
             ids > mayor && !m_contadores.mayorLectura.compare_exchange_weak(mayor, ids);)
            ;
        if (const int tras = m_contadores.perderTras; tras >= 0 && m_contadores.lecturas > tras)
            throw std::runtime_error("servicio perdido");
        Resultado r = m_real->ObtenerPiezas(sesion, cuerpo);
        if (!r.cuerpo.isEmpty() && m_contadores.danarUna.exchange(false))
            r.cuerpo.back() = char(r.cuerpo.back() ^ 0x01);
        return r;
    }

private:
    std::shared_ptr<ServicioEmbebido> m_real;
    Contadores &m_contadores;
};

class MotorLecturas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_anterior = PuertoServicioLocal::Instalada();
        PuertoServicioLocal::Instalar([this](const QString &carpeta, const QString &app) {
            return std::make_shared<ServicioContado>(m_anterior(carpeta, app), contadores);
        });
    }
    void TearDown() override { PuertoServicioLocal::Instalar(m_anterior); }

    // `cuantos` small files of different contents and sizes (1 to 16 KiB).
    void Escribirlos(int cuantos)
    {
        for (int i = 0; i < cuantos; ++i) {
            const qsizetype tamano = 1024 + (i * 977) % (15 * 1024);
            Escribir(e.Datos() + QStringLiteral("/c%1/f%2.dat").arg(i % 7).arg(i),
                i % 2 ? BytesAleatorios(tamano, quint64(i) + 1) : TextoRepetido(tamano) + QByteArray::number(i));
        }
    }

    // The copy of `cuantos` of them in catalogue `catalogo`; 0 when the
    // backup failed.
    qint64 Copiarlos(int cuantos, const QString &catalogo)
    {
        Escribirlos(cuantos);
        if (!e.Copiar(e.Catalogo(catalogo, {e.Datos()})).resultado)
            return 0;
        return e.UltimaCopia(catalogo);
    }

    EntornoMotor e;
    Contadores contadores;

private:
    PuertoServicioLocal::Apertura m_anterior;
};

TEST_F(MotorLecturas, LosArchivosPequenosVuelvenExactosLeidosPorLotes)
{
    const qint64 id = Copiarlos(400, QStringLiteral("Pequenos"));
    ASSERT_GT(id, 0);
    contadores.sueltas = 0;
    contadores.lecturas = 0;

    const Relato r = e.RestaurarTodo(id, QStringLiteral("Pequenos"), QStringLiteral("r"));
    ASSERT_TRUE(r.resultado) << r.Errores();
    EXPECT_EQ(Arbol(e.BajoBase(e.Ruta(QStringLiteral("r")))), Arbol(e.Datos()));
    EXPECT_EQ(contadores.sueltas, 0);
    EXPECT_GE(contadores.lecturas, 1);
    EXPECT_LE(contadores.lecturas, 4);
}

TEST_F(MotorLecturas, UnaPiezaQueFaltaSoloHaceFallarSuArchivo)
{
    const qint64 id = Copiarlos(60, QStringLiteral("Falta"));
    ASSERT_GT(id, 0);
    const QString victima = e.Datos() + QStringLiteral("/c3/f10.dat");
    auto cliente = e.NuevoCliente();
    cliente->setComando(QStringLiteral("DAR"));
    cliente->AgregarParametro(QStringLiteral("id_backup"), QString::number(id));
    cliente->AgregarParametro(QStringLiteral("ruta"), victima);
    ASSERT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
    const QString pieza = cliente->Respuesta()->Valor(QStringLiteral("piezas_1")).section(QLatin1Char(' '), 0, 0);
    ASSERT_EQ(pieza.size(), 64);
    {
        auto bd = dao::Database::Abrir(
            e.Repositorio() + QStringLiteral("/repositorio.db"), false, dao::Database::Diario::Wal);
        // The account no longer holds it: the service answers it as missing.
        ASSERT_EQ(
            bd->Ejecutar(
                QStringLiteral("UPDATE piezas SET id_cuenta = id_cuenta + 1000 WHERE id_pieza = unhex(?)"), {pieza}),
            1);
    }

    const Relato r = e.RestaurarTodo(id, QStringLiteral("Falta"), QStringLiteral("r"));
    EXPECT_FALSE(r.resultado);
    ASSERT_EQ(r.Con(16), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("Error en ") + victima)) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("falta la pieza"))) << r.Errores();
    QMap<QString, EstadoArchivo> esperado = Arbol(e.Datos());
    esperado.remove(QStringLiteral("c3/f10.dat"));
    EXPECT_EQ(Arbol(e.BajoBase(e.Ruta(QStringLiteral("r")))), esperado);
    EXPECT_GE(contadores.lecturas, 1);
}

TEST_F(MotorLecturas, LaLecturaAnticipadaGuardaPocosBytesYNoEsperaPorLasQueNadiePide)
{
    constexpr int kPiezas = 40;
    constexpr qint64 kTamano = 100 * 1024;
    auto cliente = e.NuevoCliente();
    QList<QByteArray> datos;
    QList<std::pair<QString, qint64>> anunciadas;
    QByteArray lote;
    for (int i = 0; i < kPiezas; ++i) {
        datos << BytesAleatorios(kTamano, quint64(i) + 7);
        const QString id
            = QString::fromLatin1(QCryptographicHash::hash(datos.last(), QCryptographicHash::Sha256).toHex());
        anunciadas.append({id, kTamano});
        lote += id.toLatin1() + ' ' + QByteArray::number(kTamano) + '\n' + datos.last();
    }
    nuvex::ErrorComunicacion error;
    ASSERT_TRUE(cliente->PonerLote(lote, error)) << error.Descripcion().toStdString();
    const QString perdida(64, QLatin1Char('f'));
    anunciadas.append({perdida, 10});

    nuvex::LecturaPiezas lectura(*cliente, 10 * kTamano, 64);
    lectura.Anunciar(anunciadas);
    // Every third piece is never asked for, as the files a restore lets go:
    // the reader must neither wait for them nor keep them.
    for (int i = 0; i < kPiezas; ++i) {
        if (i % 3 == 1)
            continue;
        QByteArray leida;
        ASSERT_EQ(lectura.Tomar(anunciadas[i].first, leida), nuvex::LecturaPiezas::Respuesta::Tenida) << i;
        EXPECT_TRUE(leida == datos[i]) << i;
    }
    QByteArray nada;
    EXPECT_EQ(lectura.Tomar(perdida, nada), nuvex::LecturaPiezas::Respuesta::Falta);
    EXPECT_EQ(lectura.Tomar(QString(64, QLatin1Char('0')), nada), nuvex::LecturaPiezas::Respuesta::NoLeida);
    EXPECT_LE(contadores.mayorLectura, 10);
    EXPECT_GE(contadores.lecturas, kPiezas / 10);
    EXPECT_EQ(contadores.sueltas, 0);
}

} // namespace

// A small file goes from the service to its place on one writer thread; a
// piece that comes back damaged there fails its own file alone, and leaves
// nothing in its place.
TEST_F(MotorLecturas, UnaPiezaPequenaDanadaSoloHaceFallarSuArchivo)
{
    const qint64 id = Copiarlos(60, QStringLiteral("Danada"));
    ASSERT_GT(id, 0);
    contadores.danarUna = true;

    const Relato r = e.RestaurarTodo(id, QStringLiteral("Danada"), QStringLiteral("r"));
    EXPECT_FALSE(r.resultado);
    ASSERT_EQ(r.Con(16), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("dañada"))) << r.Errores();
    const QMap<QString, EstadoArchivo> origen = Arbol(e.Datos());
    QMap<QString, EstadoArchivo> vuelto = Arbol(e.BajoBase(e.Ruta(QStringLiteral("r"))));
    int faltan = 0;
    for (auto it = origen.cbegin(); it != origen.cend(); ++it) {
        if (!vuelto.contains(it.key())) {
            ++faltan;
            EXPECT_TRUE(r.Dice(16, QStringLiteral("Error en ") + e.Datos() + QLatin1Char('/') + it.key()))
                << qPrintable(it.key()) << r.Errores();
            continue;
        }
        EXPECT_EQ(vuelto.take(it.key()), it.value()) << qPrintable(it.key());
    }
    EXPECT_EQ(faltan, 1);
    EXPECT_TRUE(vuelto.isEmpty()) << "nothing but the copied files, no temporary one";
}

// The service gone while small files are restored stops the run at once,
// with one error that says so instead of one per file; the files already in
// place are whole and each was reported.
TEST_F(MotorLecturas, ElServicioPerdidoDetieneLaRestauracionYLoHechoSeDice)
{
    const qint64 id = Copiarlos(1500, QStringLiteral("Perdido"));
    ASSERT_GT(id, 0);
    contadores.lecturas = 0;
    contadores.perderTras = 1;

    const Relato r = e.RestaurarTodo(id, QStringLiteral("Perdido"), QStringLiteral("r"));
    EXPECT_FALSE(r.resultado);
    EXPECT_EQ(r.Con(16), 1) << r.Errores();
    EXPECT_TRUE(r.Dice(16, QStringLiteral("Se perdió la comunicación con el servicio"))) << r.Errores();
    const QMap<QString, EstadoArchivo> origen = Arbol(e.Datos());
    const QMap<QString, EstadoArchivo> vuelto = Arbol(e.BajoBase(e.Ruta(QStringLiteral("r"))));
    int archivos = 0;
    for (auto it = vuelto.cbegin(); it != vuelto.cend(); ++it) {
        ASSERT_TRUE(origen.contains(it.key())) << qPrintable(it.key());
        EXPECT_EQ(it.value(), origen.value(it.key())) << qPrintable(it.key());
        ++archivos;
        EXPECT_TRUE(r.Dice(128,
            QStringLiteral("Restaurado: ") + e.BajoBase(e.Ruta(QStringLiteral("r"))) + QLatin1Char('/') + it.key()))
            << qPrintable(it.key());
    }
    EXPECT_GT(archivos, 0) << "the pieces of the first read came back";
    EXPECT_LT(archivos, 1500);
}

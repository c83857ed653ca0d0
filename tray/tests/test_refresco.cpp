// The list of the monitor on a fixture installation: states, order, dates,
// columns, and what a refresh must never do to the database or the program.
#include "InstalacionMonitor.h"

#include "testsupport/Archivos.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <sqlite3.h>

using prueba::MonitorPrueba;

namespace {

const QDateTime Ayer(QDate(2026, 3, 3), QTime(10, 15, 2));

struct CasoEstado
{
    const char *cat;
    const char *porcen;
    const char *estado;
};

TEST(TrayRefresco, EstadoSegunCatYPorcen)
{
    const CasoEstado casos[] = {
        {"DIARIO", "", "En ejecución"},
        {"diario", "0", "En ejecución"},
        {"Diario", "37,5", "37,5 %"},
        {"Diario", " 0 ", "En ejecución"},
        {"", "37,5", "Esperando"},
        {"Otro", "", "Esperando"},
    };
    MonitorPrueba m;
    m.inst.AgregarTarea(QStringLiteral("Diario"), true, Ayer);
    m.inst.AgregarTarea(QStringLiteral("Otro más"), true);
    ASSERT_TRUE(m.ventana->Cargar());
    m.ventana->AbrirVentana();
    for (const CasoEstado &c : casos) {
        SCOPED_TRACE(std::string(c.cat) + " / " + c.porcen);
        m.inst.EscribirProgramador(QStringLiteral("Cat"), QString::fromUtf8(c.cat));
        m.inst.EscribirProgramador(QStringLiteral("Porcen"), QString::fromUtf8(c.porcen));
        QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
        EXPECT_EQ(m.Fila(QStringLiteral("Diario")).value(1), QString::fromUtf8(c.estado));
        EXPECT_EQ(m.Fila(QStringLiteral("Otro más")).value(1), QStringLiteral("Esperando"));
    }
}

TEST(TrayRefresco, TareasActivasDeLaUltimaCopiaALaMasAntigua)
{
    MonitorPrueba m;
    // Stored in an order of their own; the dates cross a month and a year.
    m.inst.AgregarTarea(QStringLiteral("Diciembre"), true, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)));
    m.inst.AgregarTarea(QStringLiteral("Nunca"), true);
    m.inst.AgregarTarea(QStringLiteral("Febrero"), true, QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
    m.inst.AgregarTarea(QStringLiteral("Inactiva"), false, QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    m.inst.AgregarTarea(QStringLiteral("2024"), true, QDateTime(QDate(2025, 11, 30), QTime(7, 5, 9)));
    m.inst.AgregarTarea(QStringLiteral("Enero"), true, QDateTime(QDate(2026, 1, 2), QTime(10, 0)));
    ASSERT_TRUE(m.ventana->Cargar());

    const QString proxima = QStringLiteral("04/03/2026 10:15");
    const QString espera = QStringLiteral("Esperando");
    EXPECT_EQ(m.Filas(),
        (QList<QStringList> {
            {QStringLiteral("Febrero"), espera, QStringLiteral("01/02/2026 08:00:00"), proxima},
            {QStringLiteral("Enero"), espera, QStringLiteral("02/01/2026 10:00:00"), proxima},
            {QStringLiteral("Diciembre"), espera, QStringLiteral("31/12/2025 23:59:59"), proxima},
            {QStringLiteral("2024"), espera, QStringLiteral("30/11/2025 07:05:09"), proxima},
            {QStringLiteral("Nunca"), espera, QStringLiteral("-"), proxima},
        }));

    // Dates and states are shown whole, and the list needs no scrolling
    // sideways.
    m.ventana->AbrirVentana();
    QTreeWidget *lista = m.Lista();
    const QAbstractItemView *vista = lista;
    for (int c = 1; c < 4; ++c)
        EXPECT_GE(lista->header()->sectionSize(c), vista->sizeHintForColumn(c)) << c;
    EXPECT_EQ(lista->horizontalScrollBar()->maximum(), 0);
}

TEST(TrayRefresco, SinTareasActivasCuatroColumnasYNingunaFila)
{
    MonitorPrueba m;
    m.inst.AgregarTarea(QStringLiteral("Apagada"), false, Ayer);
    ASSERT_TRUE(m.ventana->Cargar());
    const QTreeWidget *lista = m.Lista();
    EXPECT_EQ(lista->topLevelItemCount(), 0);
    ASSERT_EQ(lista->columnCount(), 4);
    const QStringList titulos {QStringLiteral("Catálogo"), QStringLiteral("Estado actual"),
        QStringLiteral("Última copia"), QStringLiteral("Próxima copia")};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(lista->headerItem()->text(c), titulos.at(c));
    // The name column takes the width the others leave.
    m.ventana->AbrirVentana();
    EXPECT_EQ(lista->header()->sectionSize(1), 113);
    EXPECT_EQ(lista->header()->sectionSize(2), 100);
    EXPECT_EQ(lista->header()->sectionSize(3), 100);
    EXPECT_GE(lista->header()->sectionSize(0), 167);
    EXPECT_EQ(lista->selectionBehavior(), QAbstractItemView::SelectRows);
}

// A refresh that fails leaves the list as it was, and the program running;
// the next one that can read the table shows it again.
TEST(TrayRefresco, UnRefrescoQueFallaSeOmite)
{
    MonitorPrueba m;
    m.inst.AgregarTarea(QStringLiteral("Diario"), true, Ayer);
    ASSERT_TRUE(m.ventana->Cargar());
    const QList<QStringList> antes = m.Filas();
    ASSERT_EQ(antes.size(), 1);
    QSignalSpy fin(m.ventana.get(), &frmMonitor::Terminado);

    const auto bd = dao::Database::Abrir(m.inst.RutaBD());
    bd->Ejecutar(QStringLiteral("ALTER TABLE tareas RENAME TO tareas_aparte"));
    m.ventana->AbrirVentana();
    QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
    EXPECT_EQ(m.Filas(), antes);
    EXPECT_TRUE(m.ventana->isVisible());
    EXPECT_EQ(fin.count(), 0);

    bd->Ejecutar(QStringLiteral("ALTER TABLE tareas_aparte RENAME TO tareas"));
    m.inst.AgregarTarea(QStringLiteral("Nueva"), true);
    QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
    EXPECT_EQ(m.Filas().size(), 2);
}

QByteArray Huella(const QString &ruta)
{
    return QCryptographicHash::hash(salvix::test::LeerArchivo(ruta), QCryptographicHash::Sha256);
}

// The monitor only reads: the file stays byte for byte, and between two
// refreshes no lock of its own stands in a writer's way.
TEST(TrayRefresco, LaBaseSoloSeLeeYNoDetieneAQuienEscribe)
{
    MonitorPrueba m;
    m.inst.AgregarTarea(QStringLiteral("Diario"), true, Ayer);
    m.inst.EscribirProgramador(QStringLiteral("Cat"), QStringLiteral("Diario"));
    const QByteArray antes = Huella(m.inst.RutaBD());
    const QByteArray masterAntes = salvix::test::LeerArchivo(m.inst.MasterComun());
    ASSERT_TRUE(m.ventana->Cargar());
    m.ventana->AbrirVentana();
    QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
    ASSERT_EQ(m.Filas().size(), 1);
    EXPECT_EQ(Huella(m.inst.RutaBD()), antes);
    EXPECT_EQ(salvix::test::LeerArchivo(m.inst.MasterComun()), masterAntes);
    EXPECT_FALSE(QFile::exists(m.inst.RutaBD() + QStringLiteral("-journal")));

    // A writer that would not wait a moment for a lock.
    sqlite3 *escritor = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(m.inst.RutaBD()).constData(), &escritor, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    sqlite3_busy_timeout(escritor, 0);
    EXPECT_EQ(sqlite3_exec(escritor, "BEGIN EXCLUSIVE; UPDATE tareas SET hora_inicio = '11:00'; COMMIT;", nullptr,
                  nullptr, nullptr),
        SQLITE_OK)
        << sqlite3_errmsg(escritor);
    sqlite3_close(escritor);
}

// True while another connection holds the file's lock: a read that will not
// wait fails.
bool BaseRetenida(const QString &ruta)
{
    sqlite3 *lector = nullptr;
    sqlite3_open_v2(QFile::encodeName(ruta).constData(), &lector, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_busy_timeout(lector, 0);
    const int rc = sqlite3_exec(lector, "SELECT count(*) FROM tareas", nullptr, nullptr, nullptr);
    sqlite3_close(lector);
    return rc == SQLITE_BUSY;
}

// Another program holds the database for a span (8 s, shorter than the wait
// a statement would give a lock): the refresh gives up at once and keeps the
// rows, the window's timers tick, a click and typing are handled while the
// lock still stands, and the first refresh after it shows the table again.
TEST(TrayRefresco, UnaBaseRetenidaPorOtroProgramaNoDetieneLaVentana)
{
    MonitorPrueba m;
    m.inst.AgregarTarea(QStringLiteral("Diario"), true, Ayer);
    ASSERT_TRUE(m.ventana->Cargar());
    m.ventana->AbrirVentana();
    const QList<QStringList> antes = m.Filas();
    ASSERT_EQ(antes.size(), 1);

    QProcess retenedor;
    retenedor.start(QStringLiteral(SALVIX_RETENER_BD), {m.inst.RutaBD(), QStringLiteral("8000")});
    ASSERT_TRUE(retenedor.waitForReadyRead(60000)) << retenedor.readAllStandardError().toStdString();
    ASSERT_EQ(retenedor.readLine().trimmed(), QByteArray("bloqueada"));
    ASSERT_TRUE(BaseRetenida(m.inst.RutaBD()));

    int tics = 0;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] { ++tics; });
    sonda.start(1);
    m.Segundos()->setFocus();
    m.Segundos()->selectAll();
    QTimer::singleShot(0, m.ventana.get(), [&] {
        QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
        QTest::keyClicks(m.Segundos(), QStringLiteral("7"));
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return tics >= 5 && m.Segundos()->text() == QStringLiteral("7"); }, 60000));
    EXPECT_TRUE(BaseRetenida(m.inst.RutaBD())) << "the window waited for the other program";
    EXPECT_EQ(m.Filas(), antes);
    EXPECT_TRUE(m.ventana->isVisible());

    retenedor.write("\n");
    ASSERT_TRUE(retenedor.waitForFinished(60000));
    m.inst.AgregarTarea(QStringLiteral("Nueva"), true);
    QTest::mouseClick(m.Boton("Command2"), Qt::LeftButton);
    EXPECT_EQ(m.Filas().size(), 2);
}

} // namespace

// A load that fails: the error window with its text for the (short,
// injected) delay, then the end, and never a database made or written.
#include "InstalacionMonitor.h"

#include "testsupport/Archivos.h"
#include "tray/frmErrorDiscreto.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

using prueba::MonitorPrueba;

namespace {

// One way to break the installation before the load, with a fragment the error text must contain.
struct CasoCarga
{
    const char *nombre;
    std::function<void(const prueba::InstalacionMonitor &)> preparar;
    const char *causa; // part of the text
};

// Each case gets its own installation, damaged after the window is built but before Cargar reads
// anything from it.
TEST(TrayCarga, FalloAlCargarMuestraElErrorYTermina)
{
    const CasoCarga casos[] = {
        {"SinBase", [](const auto &i) { QFile::remove(i.RutaBD()); }, "bqz.mdb"},
        {"BaseQueNoEsBase",
            [](const auto &i) {
                // The file exists but holds 4096 bytes of "x", so it is the content that fails and
                // not the path.
                QFile::remove(i.RutaBD());
                salvix::test::EscribirArchivo(i.RutaBD(), QByteArray(4096, 'x'));
            },
            "bqz.mdb"},
        {"SinSlave", [](const auto &i) { QFile::remove(i.Programas() + QStringLiteral("/slave.ini")); }, "slave.ini"},
    };
    for (const CasoCarga &c : casos) {
        SCOPED_TRACE(c.nombre);
        MonitorPrueba m;
        c.preparar(m.inst);
        // Taken after the damage, so the checks at the end compare with what the load really
        // found.
        const bool habia = QFile::exists(m.inst.RutaBD());
        const QByteArray contenido = salvix::test::LeerArchivo(m.inst.RutaBD());

        // Seen from inside the wait: the error window is up with its text.
        QString visto;
        bool visible = false;
        // Queued before Cargar, which blocks until the error wait is over; the timer fires while
        // that wait runs events. Afterwards the window is hidden again, so its visibility could
        // not be checked then.
        QTimer::singleShot(0, m.ventana.get(), [&] {
            const auto *error = m.ventana->findChild<frmErrorDiscreto *>(QStringLiteral("frmErrorDiscreto"));
            visible = error && error->isVisible();
            visto = error ? error->Texto() : QString();
        });
        EXPECT_FALSE(m.ventana->Cargar());
        EXPECT_TRUE(visible);
        EXPECT_TRUE(visto.startsWith(QStringLiteral("Monitor de Salvix: "))) << visto.toStdString();
        EXPECT_TRUE(visto.contains(QLatin1String(c.causa))) << visto.toStdString();
        EXPECT_FALSE(m.ventana->isVisible());
        EXPECT_FALSE(m.bandeja->visible);
        // A missing database must still be missing, and a damaged one must keep its bytes.
        EXPECT_EQ(QFile::exists(m.inst.RutaBD()), habia);
        EXPECT_EQ(salvix::test::LeerArchivo(m.inst.RutaBD()), contenido);
    }
}

// A first refresh that fails is a failed load as well.
TEST(TrayCarga, PrimerRefrescoQueFallaEsUnaCargaFallida)
{
    MonitorPrueba m;
    // The file still opens, so the load gets as far as showing the tray icon; only the query of
    // the first refresh fails.
    dao::Database::Abrir(m.inst.RutaBD())->Ejecutar(QStringLiteral("DROP TABLE tareas"));
    EXPECT_FALSE(m.ventana->Cargar());
    // Hidden by now, but still a child of the monitor window and still holding its text.
    const auto *error = m.ventana->findChild<frmErrorDiscreto *>(QStringLiteral("frmErrorDiscreto"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->Texto().startsWith(QStringLiteral("Monitor de Salvix: "))) << error->Texto().toStdString();
    // Here the icon had already been shown, so this checks that the failure takes it away again.
    EXPECT_FALSE(m.bandeja->visible);
}

TEST(TrayCarga, VentanaDeErrorDiscreta)
{
    frmErrorDiscreto error;
    error.Mostrar(QStringLiteral("Monitor de Salvix: algo"));
    EXPECT_TRUE(error.isVisible());
    // 6810 / 15 = 454 and 1065 / 15 = 71.
    EXPECT_EQ(error.size(), QSize(454, 71));
    EXPECT_TRUE(error.windowFlags().testFlag(Qt::FramelessWindowHint));
    const auto *texto = error.findChild<QPlainTextEdit *>(QStringLiteral("Text1"));
    ASSERT_NE(texto, nullptr);
    EXPECT_TRUE(texto->isReadOnly());
    EXPECT_EQ(texto->toPlainText(), QStringLiteral("Monitor de Salvix: algo"));
    EXPECT_EQ(texto->palette().color(QPalette::Text), QColor(0xC0, 0, 0));
    EXPECT_EQ(texto->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
    // family() returns the family asked for, so this holds even where Verdana is not installed.
    EXPECT_EQ(texto->font().family(), QStringLiteral("Verdana"));
    EXPECT_DOUBLE_EQ(texto->font().pointSizeF(), 8.25);
    // Both centres round the same way, so an even width such as 454 still compares equal.
    EXPECT_EQ(error.geometry().center(), error.screen()->availableGeometry().center());
}

} // namespace

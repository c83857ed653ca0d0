/*
 * Tests the replaceable services for the clock, message boxes, power-off, opening addresses and
 * files, and file dialogs. The fixture puts a recording launcher in place before each test, so the
 * programs that the code would start are noted in its inicios list, and the tests check that list.
 * A test that needs another fake installs it through Establecer, and the fixture resets its seams
 * afterwards. The file-dialog test stands outside the fixture and resets its own seam.
 */
#include "plataforma/AbridorUrl.h"
#include "plataforma/Apagado.h"
#include "plataforma/ApagadoSistema.h"
#include "plataforma/DialogosArchivo.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/Mensajes.h"
#include "plataforma/Reloj.h"
#include "plataforma/RelojFijo.h"

#include "ImpresionQt.h"
#include "testsupport/AbridorGrabado.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/DialogosArchivoGrabados.h"
#include "testsupport/LanzadorGrabado.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace plataforma;
using salvix::test::AbridorGrabado;
using salvix::test::CarpetaTemporal;
using salvix::test::DialogosArchivoGrabados;
using salvix::test::EscribirArchivo;
using salvix::test::LanzadorGrabado;

namespace {

class PlataformaCosturas : public testing::Test
{
protected:
    void SetUp() override { LanzadorProcesos::Establecer(m_lanzador); }
    // The seams are process-wide and outlive a test. Resetting them here rather than in the test
    // bodies also covers a test that an ASSERT ends early; a fake left behind would answer in the
    // next test.
    void TearDown() override
    {
        LanzadorProcesos::Establecer(nullptr);
        AbridorUrl::Establecer(nullptr);
        Apagado::Establecer(nullptr);
        Reloj::Establecer(nullptr);
        Mensajes::Establecer(nullptr);
    }
    // gtest builds a new fixture object for each test, so inicios starts empty and the counts
    // below begin at zero.
    std::shared_ptr<LanzadorGrabado> m_lanzador = std::make_shared<LanzadorGrabado>();
};

TEST_F(PlataformaCosturas, RelojFijoMandaHastaQueSeRetira)
{
    // Ten seconds before the end of a leap day: moving on by 15 crosses midnight and the month, to
    // 00:00:05 on 1 March.
    const QDateTime momento(QDate(2024, 2, 29), QTime(23, 59, 50));
    auto fijo = std::make_shared<RelojFijo>(momento);
    // The test keeps its own pointer to the clock, since Avanzar is not part of the Reloj
    // interface.
    Reloj::Establecer(fijo);
    EXPECT_EQ(Reloj::Actual()->Ahora(), momento);
    fijo->Avanzar(15);
    EXPECT_EQ(Reloj::Actual()->Ahora(), QDateTime(QDate(2024, 3, 1), QTime(0, 0, 5)));
    Reloj::Establecer(nullptr);
    // Two separate readings can differ a little, hence the margin of 5 seconds; the fixed moment
    // in 2024 lies far outside it, so a clock still in place would fail.
    EXPECT_LE(qAbs(Reloj::Actual()->Ahora().secsTo(QDateTime::currentDateTime())), 5);
}

struct CasoIndicadores
{
    quint32 indicadores;
    Mensajes::Botones botones;
    Mensajes::Icono icono;
    Mensajes::Respuesta porDefecto;
};

TEST_F(PlataformaCosturas, IndicadoresDeMensaje)
{
    using B = Mensajes::Botones;
    using I = Mensajes::Icono;
    using R = Mensajes::Respuesta;
    // Each word combines a button set in the lowest hex digit, an icon in the next and the default
    // button in the third. 0x3 | 0x30 | 0x200 gives yes, no and cancel, the warning icon and the
    // third button, so the default is Cancelar.
    const CasoIndicadores casos[] = {
        {0x0, B::Aceptar, I::Ninguno, R::Aceptar}, {0x10, B::Aceptar, I::Error, R::Aceptar},
        {0x1 | 0x40, B::AceptarCancelar, I::Informacion, R::Aceptar},
        {0x1 | 0x100, B::AceptarCancelar, I::Ninguno, R::Cancelar}, {0x4 | 0x20, B::SiNo, I::Pregunta, R::Si},
        {0x4 | 0x20 | 0x100, B::SiNo, I::Pregunta, R::No}, {0x3 | 0x30 | 0x200, B::SiNoCancelar, I::Aviso, R::Cancelar},
        {0x2 | 0x200, B::AnularReintentarOmitir, I::Ninguno, R::Omitir},
        {0x5, B::ReintentarCancelar, I::Ninguno, R::Reintentar},
        {0x4 | 0x200, B::SiNo, I::Ninguno, R::Si}, // no third button: the first is the default
        {0x6, B::Aceptar, I::Ninguno, R::Aceptar}, // unknown button set
        {0x80 | 0x3, B::SiNoCancelar, I::Ninguno, R::Si}, // unknown icon
    };
    for (const CasoIndicadores &c : casos) {
        const Mensajes::Mensaje m = Mensajes::DesdeIndicadores(QStringLiteral("t"), c.indicadores, QStringLiteral("T"));
        // The word is printed in hex, so that a failure can be matched to its row.
        EXPECT_EQ(m.botones, c.botones) << std::hex << c.indicadores;
        EXPECT_EQ(m.icono, c.icono) << std::hex << c.indicadores;
        EXPECT_EQ(Mensajes::RespuestaPorDefecto(m), c.porDefecto) << std::hex << c.indicadores;
    }
}

TEST_F(PlataformaCosturas, MensajeSinPantallaVaAStderrYTomaElBotonPorDefecto)
{
    // Capturing has to begin before Mostrar writes. The flag 0x100 picks the second of yes, no and
    // cancel, which is why the answer expected is No.
    testing::internal::CaptureStderr();
    const Mensajes::Respuesta r = Mensajes::Actual()->Mostrar(
        Mensajes::DesdeIndicadores(QStringLiteral("¿Desea salir?"), 0x3 | 0x20 | 0x100, QStringLiteral("Salvix")));
    const std::string salida = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r, Mensajes::Respuesta::No);
    EXPECT_NE(salida.find("[Salvix] ¿Desea salir?"), std::string::npos) << salida;
}

TEST_F(PlataformaCosturas, ApagadoPorRutaAbsolutaYSinEsperar)
{
    EXPECT_NE(dynamic_cast<ApagadoSistema *>(Apagado::Actual().get()), nullptr) << "the system's own by default";
    EXPECT_TRUE(Apagado::Actual()->Apagar());
    // An ASSERT rather than an EXPECT, because the next lines index the list and must not run when
    // it is empty.
    ASSERT_EQ(m_lanzador->inicios.size(), 1);
    EXPECT_EQ(m_lanzador->inicios[0].programa, QStringLiteral("/usr/bin/systemctl"));
    EXPECT_EQ(m_lanzador->inicios[0].argumentos, QStringList({"poweroff"}));

    // Used directly, not through the seam, but it still starts its program through the recording
    // launcher, which now holds two starts.
    ApagadoSistema otro(QStringLiteral("/sbin/poweroff"), {});
    EXPECT_TRUE(otro.Apagar());
    EXPECT_EQ(m_lanzador->inicios.last().programa, QStringLiteral("/sbin/poweroff"));

    ApagadoSistema relativo(QStringLiteral("shutdown"), {QStringLiteral("-h"), QStringLiteral("now")});
    EXPECT_FALSE(relativo.Apagar()) << "a program from the search path could be a planted one";
    // Still the two earlier starts: the relative name was refused before it reached the launcher.
    EXPECT_EQ(m_lanzador->inicios.size(), 2);

    // From here the fake launcher refuses to start anything, and Apagar has to pass that failure
    // on.
    m_lanzador->acepta = false;
    EXPECT_FALSE(Apagado::Actual()->Apagar()) << "a failed start is not reported as a power-off";
}

struct CasoUrl
{
    const char *url;
    bool permitida;
};

// The rows cover more than the scheme: capitals are accepted, while an allowed scheme without a
// recipient or a server, an address without a scheme and an empty text are refused.
const CasoUrl kUrls[] = {
    {"https://ayuda.example/manual/tareas_programadas", true},
    {"http://ayuda.example", true},
    {"HTTPS://AYUDA.EXAMPLE/", true},
    {"mailto:soporte@example.com?subject=Salvix", true},
    {"mailto:", false},
    {"https:///sin-servidor", false},
    {"file:///etc/passwd", false},
    {"FILE:///home/u/informe.txt", false},
    {"javascript:alert(1)", false},
    {"JavaScript:alert(document.cookie)", false},
    {"vbscript:msgbox(1)", false},
    {"data:text/html,<script>alert(1)</script>", false},
    {"ftp://ayuda.example/x", false},
    {"smb://servidor/recurso", false},
    {"ssh://servidor", false},
    {"apt:salvix", false},
    {"//ayuda.example/manual", false},
    {"/etc/passwd", false},
    {"", false},
};

TEST_F(PlataformaCosturas, SoloDireccionesHttpHttpsYMailtoLleganAlEscritorio)
{
    auto abridor = std::make_shared<AbridorGrabado>();
    AbridorUrl::Establecer(abridor);
    QList<QUrl> esperadas;
    for (const CasoUrl &c : kUrls) {
        const QUrl url(QString::fromUtf8(c.url));
        EXPECT_EQ(AbridorUrl::EsUrlPermitida(url), c.permitida) << c.url;
        // The check and the opening are tested on the same address, so that the two cannot drift
        // apart.
        EXPECT_EQ(AbridorUrl::AbrirUrl(url), c.permitida) << c.url;
        if (c.permitida)
            esperadas.append(url);
    }
    // Compares contents and order: the four permitted addresses and nothing else were handed over.
    EXPECT_EQ(abridor->entregadas, esperadas);
}

TEST_F(PlataformaCosturas, SinPantallaLaDireccionVaAXdgOpen)
{
    // No opener is installed in this test, so the default one runs and its start lands in the
    // fixture's launcher.
    ASSERT_TRUE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("https://ayuda.example/manual/a b"))));
    EXPECT_FALSE(AbridorUrl::AbrirUrl(QUrl(QStringLiteral("javascript:alert(1)"))));
    // One start for two calls shows that the refused address launched nothing.
    ASSERT_EQ(m_lanzador->inicios.size(), 1);
    EXPECT_EQ(m_lanzador->inicios[0].programa, QStringLiteral("/usr/bin/xdg-open"));
    // The blank in the address arrives encoded as "%20", and the whole address is a single
    // argument.
    EXPECT_EQ(m_lanzador->inicios[0].argumentos, QStringList({"https://ayuda.example/manual/a%20b"}));
}

TEST_F(PlataformaCosturas, SoloArchivosQueElEscritorioMuestraSinEjecutar)
{
    auto abridor = std::make_shared<AbridorGrabado>();
    AbridorUrl::Establecer(abridor);
    CarpetaTemporal dir;
    const QString informe = dir.ruta(QStringLiteral("registro copia.txt"));
    EscribirArchivo(informe, "registro\n");
    const QString programa = dir.ruta(QStringLiteral("programa.sh"));
    EscribirArchivo(programa, "#!/bin/sh\n");
    // The execute bits are added to the existing permissions; they are what makes this file a
    // program for the check.
    QFile::setPermissions(programa, QFile::permissions(programa) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    const QString entrada = dir.ruta(QStringLiteral("lanzador.desktop"));
    EscribirArchivo(entrada, "[Desktop Entry]\nExec=/bin/sh\n");
    const QString disfraz = dir.ruta(QStringLiteral("leeme.txt"));
    // The link has a harmless ".txt" name but leads to the executable, so the refusal expected
    // below has to come from the target. The second link does the same with the desktop entry.
    ASSERT_TRUE(QFile::link(programa, disfraz));
    const QString disfrazEntrada = dir.ruta(QStringLiteral("otro.txt"));
    ASSERT_TRUE(QFile::link(entrada, disfrazEntrada));

    // Only the plain text file may pass. The other rows are the program, the desktop entry, the
    // two links, a folder, a missing file and the bare name of the permitted file without its
    // folder.
    const struct
    {
        QString ruta;
        bool permitido;
    } casos[] = {
        {informe, true},
        {programa, false},
        {entrada, false},
        {disfraz, false},
        {disfrazEntrada, false},
        {dir.ruta(), false},
        {dir.ruta(QStringLiteral("no-existe.txt")), false},
        {QStringLiteral("registro copia.txt"), false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(AbridorUrl::AbrirArchivo(c.ruta), c.permitido) << c.ruta.toStdString();
    ASSERT_EQ(abridor->entregadas.size(), 1);
    // The canonical path is compared because the temporary folder may itself be reached through a
    // link.
    EXPECT_EQ(abridor->entregadas[0], QUrl::fromLocalFile(QFileInfo(informe).canonicalFilePath()));
}

} // namespace

namespace {

TEST(PlataformaDialogosArchivo, CadaLlamadaLlegaConSuTipoYSinPantallaSeCancela)
{
    // Has to run before the fake is installed, since it tests the default dialogs.
    EXPECT_EQ(DialogosArchivo::AbrirArchivo(nullptr, QStringLiteral("t"), QString(), QString()), QString())
        << "without a display nobody chooses";

    auto grabados = std::make_shared<DialogosArchivoGrabados>();
    // Two choices tell the calls apart: those for a single file answer the first, AbrirArchivos
    // answers both.
    grabados->elegidos = {QStringLiteral("/tmp/a.ini"), QStringLiteral("/tmp/b.ini")};
    DialogosArchivo::Establecer(grabados);
    EXPECT_EQ(DialogosArchivo::AbrirArchivo(
                  nullptr, QStringLiteral("Abrir"), QStringLiteral("/srv"), QStringLiteral("INI (*.ini)")),
        QStringLiteral("/tmp/a.ini"));
    EXPECT_EQ(
        DialogosArchivo::AbrirArchivos(nullptr, QStringLiteral("Varios"), QString(), QString()), grabados->elegidos);
    EXPECT_EQ(DialogosArchivo::GuardarArchivo(
                  nullptr, QStringLiteral("Guardar"), QString(), QStringLiteral("TXT (*.txt)"), QStringLiteral("txt")),
        QStringLiteral("/tmp/a.ini"));
    // With nothing chosen the fake answers like a cancelled dialog, an empty path.
    grabados->elegidos.clear();
    EXPECT_EQ(DialogosArchivo::ElegirCarpeta(nullptr, QStringLiteral("Carpeta")), QString());

    // Four requests for five calls: the first was made before the fake was in place. The ASSERT
    // also protects the indexing below.
    ASSERT_EQ(grabados->peticiones.size(), 4);
    const QList<DialogosArchivo::Tipo> tipos {DialogosArchivo::Tipo::Abrir, DialogosArchivo::Tipo::AbrirVarios,
        DialogosArchivo::Tipo::Guardar, DialogosArchivo::Tipo::Carpeta};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(grabados->peticiones[i].tipo, tipos[i]) << i;
    EXPECT_EQ(grabados->peticiones[0].carpeta, QStringLiteral("/srv"));
    EXPECT_EQ(grabados->peticiones[0].filtro, QStringLiteral("INI (*.ini)"));
    EXPECT_EQ(grabados->peticiones[2].sufijo, QStringLiteral("txt"));
    EXPECT_EQ(grabados->peticiones[3].titulo, QStringLiteral("Carpeta"));
    // No fixture does this here, so the test restores the default dialogs itself.
    DialogosArchivo::Establecer(nullptr);
}

} // namespace

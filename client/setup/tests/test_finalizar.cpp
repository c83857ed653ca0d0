// The "&Finalizar" pass of the first-run wizard over temporary program, data,
// HOME and XDG folders, with a systemctl and scheduler programs that only
// record how they were called.
#include "AsistentePrueba.h"
#include "EsperaConVentanas.h"
#include "ServicioEnlatado.h"

#include "client/core/MainMod.h"
#include "client/core/TxtBoxPwd.h"
#include "client/core/UtilsGUIAsistente.h"
#include "client/setup/FinalizarAsistente.h"
#include "client/setup/VentanasPreparacion.h"
#include "client/setup/frmMiPrimeraVez.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "nuvex/sistema/GestorServicios.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using salvix::test::CarpetaTemporal;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

// Each recorder writes its own name before its arguments, so an expected call is this prefix plus
// the verb and the unit. Root is expected to address the system manager and other accounts their
// own, so the prefix follows the effective user and the tests hold under either.
const QString Systemctl = ::geteuid() == 0 ? QStringLiteral("systemctl ") : QStringLiteral("systemctl --user ");

// Fixture for the final pass. Each test gets a program folder holding the templates and an empty
// data folder, while environment variables direct the service code to small shell scripts. These
// scripts append one line per call to a text file, so the tests compare what was called, and in
// what order, with no real service manager involved.
class Finalizar : public salvix::test::AsistentePrueba
{
protected:
    void SetUp() override
    {
        // The base goes first because the template paths below are read from inst.
        AsistentePrueba::SetUp();
        // A program folder whose path holds a blank, with the templates.
        programas = raiz.ruta(QStringLiteral("programa de salvix"));
        datos = raiz.ruta(QStringLiteral("datos"));
        ASSERT_TRUE(QDir().mkpath(programas));
        ASSERT_TRUE(QDir().mkpath(datos));
        // In the program folder master.ini and bqz.mdb are templates; a first workstation's pass
        // turns them into the data folder's own files.
        ASSERT_TRUE(QFile::copy(inst->Plantilla(), programas + QStringLiteral("/master.ini")));
        ASSERT_TRUE(
            QFile::copy(inst->Programas() + QStringLiteral("/bqz.mdb"), programas + QStringLiteral("/bqz.mdb")));
        // The wizard and start-up tests hand over a session but no program folder, so the folder
        // is set for MainMod here.
        MainMod::EstablecerCarpetaProgramas(programas);
        llamadas = raiz.ruta(QStringLiteral("llamadas.txt"));
        // The tray writes to a record of its own. It is started as a separate process and may
        // write late, and in the shared record its line would upset the exact lists of service
        // calls.
        bandeja = raiz.ruta(QStringLiteral("bandeja.txt"));
        Programa(raiz.ruta(QStringLiteral("systemctl")), QStringLiteral("systemctl"), llamadas);
        Programa(raiz.ruta(QStringLiteral("loginctl")), QStringLiteral("loginctl"), llamadas);
        qputenv("SALVIX_LOGINCTL", raiz.ruta(QStringLiteral("loginctl")).toLocal8Bit());
        Programa(programas + QStringLiteral("/TrayBQZ"), QStringLiteral("TrayBQZ"), bandeja);
        qputenv("SALVIX_SYSTEMCTL", raiz.ruta(QStringLiteral("systemctl")).toLocal8Bit());
        // The folder is named but not created here; the tests look in it for
        // ProgramadorSALVIX.service.
        qputenv("SALVIX_UNIDADES_SYSTEMD", raiz.ruta(QStringLiteral("unidades")).toLocal8Bit());
        // A marker in the template. Finding it in the data folder's master.ini proves that the
        // file was copied from here, and its absence proves that an existing file was kept.
        Utilidades::EscribirIni(QStringLiteral("GUI"), QStringLiteral("Plantilla"), QStringLiteral("sí"),
            programas + QStringLiteral("/master.ini"));
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so the variables are cleared lest a later
        // test call scripts in this test's folder.
        qunsetenv("SALVIX_SYSTEMCTL");
        qunsetenv("SALVIX_LOGINCTL");
        qunsetenv("SALVIX_UNIDADES_SYSTEMD");
        AsistentePrueba::TearDown();
    }
    // A program that appends its name and arguments to `registro`.
    static void Programa(const QString &ruta, const QString &nombre, const QString &registro)
    {
        // The script joins its arguments with single blanks, so "systemctl stop X" is recorded as
        // exactly that line. The record's path stands in single quotes because a folder may hold a
        // blank, and the double arrow creates the file at the first call and appends afterwards.
        EscribirArchivo(ruta, QStringLiteral("#!/bin/sh\necho \"%1 $*\" >> '%2'\n").arg(nombre, registro).toUtf8());
        // Without the execute bit the script could not be started. A failed assertion here leaves
        // this helper alone, and the calling test runs on.
        ASSERT_TRUE(
            QFile::setPermissions(ruta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }
    QStringList Llamadas() const
    {
        // One entry per call, oldest first. Skipping empty parts drops the piece after the last
        // line break and makes an empty record an empty list.
        return QString::fromUtf8(LeerArchivo(llamadas)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The account of a validation whose servers are `central`.
    nuvex::ConfiguracionPtr Cuenta(const salvix::test::ServicioEnlatado &central)
    {
        // Stands for what the wizard has after validating an account. Server and port lead to the
        // canned service, which must stay alive while the pass runs; user, key and quota are the
        // values the tests later look for in master.ini.
        auto config = std::make_shared<nuvex::Configuracion>();
        config->setServidor(central.Ip());
        config->setPuerto(QString::number(central.Puerto()));
        config->setAppSufijo(QStringLiteral("salvix"));
        config->setPuertoAlt(QStringLiteral("0"));
        config->setUsuario(QStringLiteral("AB12"));
        config->ClaveServicio()->setValor(QStringLiteral("Clave1"));
        config->setCuotaTotal(QStringLiteral("10GB"));
        return config;
    }
    FinalizarAsistente::Datos PrimerPuesto() const
    {
        // Answers of a complete first workstation, chosen so that each conversion shows: the
        // options of group A give 2 + 4 = 6, those of group B give 1, and " 3 GB" becomes "3"
        // despite its leading blank. The scheduler is off, so a test that needs it turns it on.
        FinalizarAsistente::Datos d;
        d.primerPuesto = true;
        d.carpetaDatos = datos;
        d.claveCifrado = QStringLiteral("Clave_1");
        d.algoritmo = QStringLiteral("AES128");
        d.emailGrupoA = QStringLiteral("a@b.com");
        d.propNotiGrupoA = FinalizarAsistente::Propiedades(false, true, true);
        d.emailGrupoB = QStringLiteral("c@d.es");
        d.propNotiGrupoB = FinalizarAsistente::Propiedades(true, false, false);
        d.excesoCuota = FinalizarAsistente::ExcesoCuota(true, QStringLiteral(" 3 GB"));
        d.programador = false;
        return d;
    }

    // A first workstation's pass with the scheduler ticked and its program
    // in the program folder.
    void PasadaConProgramador()
    {
        // The recorder is put in place under the name Programador, which the pass changes to
        // ProgramadorSALVIX. A test that wants systemctl or loginctl to refuse must replace that
        // script before calling this helper.
        Programa(programas + "/Programador", QStringLiteral("Programador"), llamadas);
        salvix::test::ServicioEnlatado central;
        central.Aceptar(QJsonObject {});
        FinalizarAsistente::Datos d = PrimerPuesto();
        d.programador = true;
        FinalizarAsistente pasada(inst->sesion, programas, Cuenta(central));
        // The pass has to succeed even for the callers whose service cannot be installed: such
        // trouble is reported in messages and does not undo the installation.
        ASSERT_TRUE(pasada.Ejecutar(d));
    }

    CarpetaTemporal raiz;
    QString programas;
    QString datos;
    QString llamadas;
    QString bandeja;
};

TEST(FinalizarAsistente, PropiedadesYExceso)
{
    // The three options are added as 1, 2 and 4, so first and third give 1 + 4 = 5 and second and
    // third give 2 + 4 = 6.
    EXPECT_EQ(FinalizarAsistente::Propiedades(true, false, false), 1);
    EXPECT_EQ(FinalizarAsistente::Propiedades(true, false, true), 5);
    EXPECT_EQ(FinalizarAsistente::Propiedades(false, true, false), 2);
    EXPECT_EQ(FinalizarAsistente::Propiedades(false, true, true), 6);
    // An unticked box gives "0" whatever the text says. A ticked one keeps the number and drops
    // the unit and the blanks around it, so "12 GB " gives "12", and a null text falls back to
    // "0".
    EXPECT_EQ(FinalizarAsistente::ExcesoCuota(false, QStringLiteral("3 GB")), QStringLiteral("0"));
    EXPECT_EQ(FinalizarAsistente::ExcesoCuota(true, QStringLiteral("3 GB")), QStringLiteral("3"));
    EXPECT_EQ(FinalizarAsistente::ExcesoCuota(true, QStringLiteral("12 GB ")), QStringLiteral("12"));
    EXPECT_EQ(FinalizarAsistente::ExcesoCuota(true, QString()), QStringLiteral("0"));
}

TEST_F(Finalizar, PrimerPuestoNuevo)
{
    salvix::test::ServicioEnlatado central;
    // One reply is queued, for the single request that the pass is expected to send.
    central.Aceptar(QJsonObject {});
    const nuvex::ConfiguracionPtr config = Cuenta(central);
    FinalizarAsistente pasada(inst->sesion, programas, config);
    ASSERT_TRUE(pasada.Ejecutar(PrimerPuesto())) << mensajes->Textos().join(" | ").toStdString();
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();

    // slave.ini stays in the program folder and names the data folder, not the master.ini inside
    // it. It is the link through which a later start finds the installation.
    EXPECT_EQ(
        Utilidades::LeerIni(QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), programas + "/slave.ini"), datos);
    const QString master = datos + QStringLiteral("/master.ini");
    EXPECT_EQ(Utilidades::LeerIni(QStringLiteral("HOSTS"), QStringLiteral("MAX_HOSTS"), master), QStringLiteral("1"));
    EXPECT_EQ(Utilidades::LeerIni(QStringLiteral("GUI"), QStringLiteral("Plantilla"), master), QStringLiteral("sí"))
        << "the template was copied";
    const QByteArray texto = LeerArchivo(master);
    // The raw bytes are searched, in whatever section a key might be written. The reload below
    // then shows that both keys can still be recovered.
    EXPECT_FALSE(texto.contains("Clave_1")) << "no secret in the clear";
    EXPECT_FALSE(texto.contains("Clave1"));

    // A fresh object, so the values compared below come from the file and not from the account
    // object that the pass worked with.
    nuvex::Configuracion leida;
    leida.setArchivoMaster(master);
    ASSERT_TRUE(leida.Cargar()) << leida.ErrorCarga().toStdString();
    // Each value is kept with its name, so that a mismatch says which setting differs.
    const std::vector<std::pair<const char *, QVariant>> miembros = {{"Usuario", leida.Usuario()},
        {"ClaveServicio", leida.ClaveServicio()->Valor()}, {"ClavePaso", leida.ClavePaso()->Valor()},
        {"ClaveCifrado", leida.ClaveCifrado()->Valor()}, {"Algoritmo", leida.Algoritmo()},
        {"EmailGrupoA", leida.EmailGrupoA()}, {"PropNotiGrupoA", leida.PropNotiGrupoA()},
        {"EmailGrupoB", leida.EmailGrupoB()}, {"PropNotiGrupoB", leida.PropNotiGrupoB()},
        {"MetodoCopia", leida.MetodoCopia()}, {"PorcentajeDiferencial", leida.PorcentajeDiferencial()},
        {"PoliticaRetencion", leida.PoliticaRetencion()}, {"RetencionQuitadosGrupo", leida.RetencionQuitadosGrupo()},
        {"RetencionBorradosSistema", leida.RetencionBorradosSistema()}, {"CopiasRetencion", leida.CopiasRetencion()},
        {"MaximoCopias", leida.MaximoCopias()}, {"CopiasDiferenciales", leida.CopiasDiferenciales()},
        {"RutaCatalogos", leida.RutaCatalogos()}, {"RutaPlantillas", leida.RutaPlantillas()},
        {"RutaTmp", leida.RutaTmp()}, {"RutaCache", leida.RutaCache()}, {"ParametroA", leida.ParametroA()},
        {"ParametroB", leida.ParametroB()}, {"Servidor", leida.Servidor()}, {"CuotaTotal", leida.CuotaTotal()}};
    // User, service key, server and quota come from Cuenta, cipher and groups from PrimerPuesto,
    // and the four folders lie below the data folder. Neither helper sets the rest, such as the
    // incremental method or the 7 copies, so those are the values a first workstation gets
    // unasked.
    const std::map<std::string, QVariant> esperados = {{"Usuario", "AB12"}, {"ClaveServicio", "Clave1"},
        {"ClavePaso", ""}, {"ClaveCifrado", "Clave_1"}, {"Algoritmo", "AES128"}, {"EmailGrupoA", "a@b.com"},
        {"PropNotiGrupoA", 6}, {"EmailGrupoB", "c@d.es"}, {"PropNotiGrupoB", 1}, {"MetodoCopia", "incremental"},
        {"PorcentajeDiferencial", 40}, {"PoliticaRetencion", 3}, {"RetencionQuitadosGrupo", true},
        {"RetencionBorradosSistema", true}, {"CopiasRetencion", 7}, {"MaximoCopias", 7}, {"CopiasDiferenciales", 100},
        {"RutaCatalogos", datos + "/catalogos"}, {"RutaPlantillas", datos + "/plantillas"}, {"RutaTmp", datos + "/tmp"},
        {"RutaCache", datos + "/cache"}, {"ParametroA", 100.0}, {"ParametroB", 100.0}, {"Servidor", central.Ip()},
        {"CuotaTotal", "10GB"}};
    // Both sides are compared as text, so the number 6 matches "6" and 100.0 matches "100". A name
    // without an expected value makes at() throw and fails the test.
    for (const auto &[nombre, valor] : miembros)
        EXPECT_EQ(valor.toString(), esperados.at(nombre).toString()) << nombre;
    EXPECT_FALSE(leida.FechaClave().isEmpty());

    // The data folder had no database before, so it must now hold the template byte for byte.
    EXPECT_EQ(LeerArchivo(datos + "/bqz.mdb"), LeerArchivo(programas + "/bqz.mdb"));
    for (const char *sub : {"catalogos", "plantillas", "tmp", "cache"})
        EXPECT_TRUE(QFileInfo(datos + "/" + sub).isDir()) << sub;

    // GCSM after the validation's account, with the groups and the excess.
    const QList<QJsonObject> peticiones = central.Peticiones();
    // Exactly one request may have gone out. The assertion stops the test before the first entry
    // is read from an empty list.
    ASSERT_EQ(peticiones.size(), 1);
    EXPECT_EQ(peticiones[0].value("comando").toString(), QStringLiteral("GCSM"));
    EXPECT_EQ(peticiones[0].value("usuario").toString(), QStringLiteral("AB12"));
    const QJsonObject p = peticiones[0].value("parametros").toObject();
    // The whole object is compared, so an extra parameter fails as surely as a missing one. The
    // numbers travel as text: "6" and "1" for the groups, and "3" for an excess typed as " 3 GB".
    EXPECT_EQ(p,
        (QJsonObject {{"grupoa_email", "a@b.com"}, {"grupoa_prop_noti", "6"}, {"grupob_email", "c@d.es"},
            {"grupob_prop_noti", "1"}, {"exceso_cuota", "3"}}));

    // The tray monitor: an autostart entry with its path quoted, and started.
    const QString entrada = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/TrayBQZ.desktop");
    // The program folder's name holds blanks, so without the quotes the entry would be split at
    // the first one and start the wrong path.
    EXPECT_TRUE(LeerArchivo(entrada).contains(("Exec=\"" + programas + "/TrayBQZ\"").toUtf8()))
        << LeerArchivo(entrada).toStdString();
    // The tray is a process of its own and may write its line after the pass has returned, so the
    // test polls for the file for up to 10 seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(bandeja); }, 10000));
    // The box unticked: the service is stopped and removed, nothing installed.
    EXPECT_EQ(Llamadas(), QStringList({Systemctl + "stop ProgramadorSALVIX.service"}));
    // The data folder's master.ini names a scheduling computer when the box was ticked; here the
    // key must stay empty.
    EXPECT_TRUE(Utilidades::LeerIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"), master).isEmpty());
}

TEST_F(Finalizar, ServicioSegunLaCasillaYElProgramaPresente)
{
    // One row for each combination of the box and the name under which the scheduler's program is
    // found, with the full list of calls in order.
    struct Caso
    {
        const char *nombre;
        bool programador; // Check4
        bool original; // Programador present, else only ProgramadorSALVIX
        QStringList llamadas;
    };
    // The stop opens each list, even where a new service is about to be installed, so the program
    // is not called with /u or renamed while its service runs.
    const QString parar = Systemctl + "stop ProgramadorSALVIX.service";
    QStringList instalar = {Systemctl + "daemon-reload", Systemctl + "enable ProgramadorSALVIX.service",
        Systemctl + "start ProgramadorSALVIX.service"};
    // An ordinary user's unit outlives the session only when the account lingers.
    if (::geteuid() != 0)
        instalar.append("loginctl enable-linger " + nuvex::GestorServicios::CuentaActual());
    // In the first row the service is stopped, the program is called with /u while still named
    // Programador, and the unit is then loaded, enabled and started. The second row differs in the
    // name alone, because an earlier pass had already renamed the file. The unticked rows end
    // after /u.
    const QList<Caso> casos = {
        {"MarcadaConPrograma", true, true, QStringList {parar, "Programador /u"} + instalar},
        {"MarcadaYaRenombrado", true, false, QStringList {parar, "ProgramadorSALVIX /u"} + instalar},
        {"SinMarcarConPrograma", false, true, {parar, "Programador /u"}},
        {"SinMarcarYaRenombrado", false, false, {parar, "ProgramadorSALVIX /u"}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        inst->sesion.objCom.reset(); // each pass is a process of its own
        // The call record, slave.ini, both names of the program and master.ini go, so each row is
        // again a first installation and its list of calls starts empty.
        QFile::remove(llamadas);
        QFile::remove(programas + "/slave.ini");
        QFile::remove(programas + "/Programador");
        QFile::remove(programas + "/ProgramadorSALVIX");
        QFile::remove(datos + "/master.ini");
        // The script records the name it was created with, so the list shows which of the two
        // files was run with /u.
        Programa(programas + (c.original ? "/Programador" : "/ProgramadorSALVIX"),
            c.original ? QStringLiteral("Programador") : QStringLiteral("ProgramadorSALVIX"), llamadas);
        salvix::test::ServicioEnlatado central;
        central.Aceptar(QJsonObject {});
        FinalizarAsistente::Datos d = PrimerPuesto();
        d.programador = c.programador;
        FinalizarAsistente pasada(inst->sesion, programas, Cuenta(central));
        ASSERT_TRUE(pasada.Ejecutar(d));
        EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
        // The service tools and the scheduler write to the same record, so this comparison checks
        // their order among each other as well as the calls.
        EXPECT_EQ(Llamadas(), c.llamadas);
        const QString equipo
            = Utilidades::LeerIni(QStringLiteral("PROGRAMADOR"), QStringLiteral("Equipo"), datos + "/master.ini");
        // A ticked box enters this machine's host name as the computer that runs the schedule.
        EXPECT_EQ(equipo, c.programador ? QSysInfo::machineHostName() : QString());
        // A ticked box renames the program: Programador disappears and ProgramadorSALVIX appears.
        // Unticked, the file keeps the name it had. After each pass exactly one of the two names
        // exists.
        EXPECT_EQ(QFile::exists(programas + "/Programador"), c.original && !c.programador);
        EXPECT_EQ(QFile::exists(programas + "/ProgramadorSALVIX"), !c.original || c.programador);
        if (c.programador) {
            // The unit starts the renamed program, and its path is quoted because of the blanks in
            // the folder's name.
            const QString unidad = LeerArchivo(raiz.ruta("unidades/ProgramadorSALVIX.service"));
            EXPECT_TRUE(unidad.contains("ExecStart=\"" + programas + "/ProgramadorSALVIX\"")) << unidad.toStdString();
        }
    }
}

TEST_F(Finalizar, NoSeInstalaUnServicioQueOtroUsuarioPuedeCambiar)
{
    Programa(programas + "/Programador", QStringLiteral("Programador"), llamadas);
    // This replaces the whole set of permissions: the folder becomes writable by other users, who
    // could then exchange the program that the service would start.
    ASSERT_TRUE(QFile::setPermissions(programas,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::WriteOther
            | QFileDevice::ExeOther | QFileDevice::ReadOther));
    salvix::test::ServicioEnlatado central;
    central.Aceptar(QJsonObject {});
    FinalizarAsistente::Datos d = PrimerPuesto();
    d.programador = true;
    FinalizarAsistente pasada(inst->sesion, programas, Cuenta(central));
    // The refusal concerns the service alone; the rest of the installation must still succeed.
    EXPECT_TRUE(pasada.Ejecutar(d));
    // The permissions are put back before the first assertion that can leave the test, so the
    // folder does not stay open to others when a check fails.
    QFile::setPermissions(programas, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_GE(mensajes->mostrados.size(), 1);
    // The message names the folder, since that is what others can write to, and ends with the
    // order for running the renamed program by hand.
    EXPECT_EQ(mensajes->mostrados[0].texto,
        QStringLiteral("Ha ocurrido un error tratando de instalar el programador de tareas: \"%1\" puede modificarlo "
                       "otro usuario: el servicio no se instala desde ahí.\r\n\r\n")
                .arg(programas)
            + FinalizarAsistente::TextoAMano(programas + "/ProgramadorSALVIX"));
    // Neither trace of an installation may exist: no unit file written and no call to enable one.
    EXPECT_FALSE(QFile::exists(raiz.ruta("unidades/ProgramadorSALVIX.service")));
    EXPECT_FALSE(Llamadas().contains(Systemctl + "enable ProgramadorSALVIX.service"));
}

// Where systemctl refuses (no systemd running, no session bus), each message
// keeps its text, gives what systemctl said and how to run the scheduler by
// hand, and no unit is left behind.
TEST_F(Finalizar, ServicioRechazadoDiceElMotivoYNoDejaLaUnidad)
{
    // The script below prints this reason on two lines; the message must show them joined by a
    // blank.
    const QString motivo
        = QStringLiteral("System has not been booted with systemd as init system (PID 1). Can't operate.");
    // This systemctl still records each call but refuses them all. A stop ends with 5 and says the
    // unit is not loaded, as on a machine that never had the service; other verbs end with 1 and
    // the reason.
    EscribirArchivo(raiz.ruta(QStringLiteral("systemctl")),
        QStringLiteral("#!/bin/sh\necho \"systemctl $*\" >> '%1'\n"
                       "case \"$*\" in *stop*) echo 'Unit ProgramadorSALVIX.service not loaded.' >&2; exit 5;; esac\n"
                       "echo 'System has not been booted with systemd as init system (PID 1).' >&2\n"
                       "echo \"Can't operate.\" >&2\nexit 1\n")
            .arg(llamadas)
            .toUtf8());
    PasadaConProgramador();

    const QString programa = programas + "/ProgramadorSALVIX";
    const QString aMano = QStringLiteral(
        "Mientras tanto, puede ejecutar el programador a mano con la orden \"%1\", que queda en marcha hasta que se "
        "detenga.")
                              .arg(programa);
    // Exactly two messages: one for daemon-reload and one for start, which is still tried after
    // the first failure. The failed stop is not reported, since a service that was never loaded
    // needs no stopping. The order is quoted without --user, so the text is the same for root and
    // for other accounts.
    EXPECT_EQ(mensajes->Textos(),
        (QStringList {
            QStringLiteral("Ha ocurrido un error tratando de instalar el servicio programador de tareas. Este "
                           "servicio es necesario para la ejecución de copias programadas.\r\nPor favor, "
                           "tenga en cuenta que esta operación requiere privilegios de administrador.\r\n\r\n"
                           "Motivo: systemctl daemon-reload falló: ")
                + motivo + QStringLiteral("\r\n") + aMano,
            QStringLiteral("Ha ocurrido un error tratando de iniciar el servicio programador de tareas. Este "
                           "servicio es necesario para la ejecución de copias programadas.\r\nPor favor, tenga en "
                           "cuenta que esta operación requiere privilegios de administrador.\r\n\r\n"
                           "Motivo: systemctl start ProgramadorSALVIX.service falló: ")
                + motivo + QStringLiteral("\r\n") + aMano}));
    // The unit file must be gone after the refusal, or systemd could pick up at a later boot a
    // service the user was told is not installed.
    EXPECT_FALSE(QFile::exists(raiz.ruta("unidades/ProgramadorSALVIX.service")));
    EXPECT_FALSE(Llamadas().join('\n').contains("loginctl")) << "lingering asked for a unit that is not there";
}

// An account that may not linger is told that its copies run only while it
// has a session.
TEST_F(Finalizar, CuentaQueNoPuedePermanecerLoSabe)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root installs a system unit, which needs no session";
    // Replaces the recorder with one that refuses: the text on its error output and the exit code
    // 1 are what the message has to report.
    EscribirArchivo(raiz.ruta(QStringLiteral("loginctl")),
        "#!/bin/sh\necho 'Could not enable linger: Access denied' >&2\nexit 1\n");
    PasadaConProgramador();
    const QString cuenta = nuvex::GestorServicios::CuentaActual();
    // This is the sole message, so the service itself went in without complaint. The reason
    // consists of the order, the word for its failure and the tool's error text without its line
    // break.
    EXPECT_EQ(mensajes->Textos(),
        QStringList {FinalizarAsistente::TextoSinPermanencia(
            cuenta, "loginctl enable-linger " + cuenta + " falló: Could not enable linger: Access denied")});
    // The expected text above comes from the same function as the message, so its opening is also
    // checked against a literal. value(0) gives an empty string when there is no message, which
    // fails the check without reading past the list.
    EXPECT_TRUE(mensajes->Textos().value(0).startsWith(
        QStringLiteral("Las copias programadas solo se ejecutarán mientras la cuenta \"%1\" tenga una sesión abierta")
            .arg(cuenta)));
}

TEST_F(Finalizar, PrimerPuestoReinstaladoConservaSuBaseYSusClaves)
{
    // The data folder of an earlier installation, with scheduler entries and a section the program
    // does not own. The pass has to update this file key by key; a copy of the template would lose
    // them.
    EscribirArchivo(datos + "/master.ini",
        "[PROGRAMADOR]\nEquipo=viejo\nFHUltimaCopia=2026-01-01 10:00:00\n[Ajena]\nClave=valor\n"
        "[HOSTS]\nMAX_HOSTS=1\nHostIP1=local\nHostPuerto1=0\nHostAppSM1=salvix\n");
    // The extra 1024 bytes make this database differ from the template, so overwriting it would
    // show.
    EscribirArchivo(datos + "/bqz.mdb", LeerArchivo(programas + "/bqz.mdb") + QByteArray(1024, 'x'));
    const QByteArray bd = LeerArchivo(datos + "/bqz.mdb");
    salvix::test::ServicioEnlatado central;
    central.Aceptar(QJsonObject {});
    FinalizarAsistente pasada(inst->sesion, programas, Cuenta(central));
    ASSERT_TRUE(pasada.Ejecutar(PrimerPuesto()));
    EXPECT_EQ(LeerArchivo(datos + "/bqz.mdb"), bd);
    const QString master = datos + "/master.ini";
    // With the scheduler's box unticked the old computer name stays, as does the time of the last
    // copy.
    EXPECT_EQ(Utilidades::LeerIni("PROGRAMADOR", "Equipo", master), QStringLiteral("viejo"));
    EXPECT_EQ(Utilidades::LeerIni("PROGRAMADOR", "FHUltimaCopia", master), QStringLiteral("2026-01-01 10:00:00"));
    EXPECT_EQ(Utilidades::LeerIni("Ajena", "Clave", master), QStringLiteral("valor"));
    EXPECT_TRUE(Utilidades::LeerIni("GUI", "Plantilla", master).isEmpty()) << "not copied over";
    // Keeping the file does not mean leaving it alone: the newly validated account is written into
    // it.
    EXPECT_EQ(Utilidades::LeerIni("Controlador", "Usuario", master), QStringLiteral("AB12"));
}

TEST_F(Finalizar, PuestoAgregadoSoloEscribeSlaveYEquipo)
{
    // Each round has a shared folder of its own, so what the ticked box writes cannot reach the
    // other round.
    for (bool programador : {false, true}) {
        SCOPED_TRACE(programador);
        CarpetaTemporal comun;
        EscribirArchivo(comun.ruta("master.ini"), "[Controlador]\nIP_SM=local\nUsuario=AB12\nPassword=x\n");
        EscribirArchivo(comun.ruta("bqz.mdb"), "base");
        // Both folders are recorded as path and contents before the pass, which lets the checks
        // below notice files that nobody thought of.
        const auto antes = Contenido(comun.ruta());
        const auto programasAntes = Contenido(programas);
        FinalizarAsistente::Datos d;
        d.primerPuesto = false;
        d.rutaComun = comun.ruta();
        d.programador = programador;
        // The account is empty because an added workstation takes its settings from the shared
        // master.ini; nothing of this object may reach that file.
        FinalizarAsistente pasada(inst->sesion, programas, std::make_shared<nuvex::Configuracion>());
        ASSERT_TRUE(pasada.Ejecutar(d));
        EXPECT_EQ(Utilidades::LeerIni("BACKUPQZ", "RutaMaster", programas + "/slave.ini"), comun.ruta());
        auto despues = Contenido(comun.ruta());
        if (programador) {
            EXPECT_EQ(
                Utilidades::LeerIni("PROGRAMADOR", "Equipo", comun.ruta("master.ini")), QSysInfo::machineHostName());
            // The old contents must remain as the beginning of the file, so the computer name is
            // appended and no earlier byte is altered.
            EXPECT_TRUE(despues.value("/master.ini").startsWith(antes.value("/master.ini")));
            // The change just checked is taken back in the recorded copy, so the comparison that
            // follows demands that all other files are identical.
            despues["/master.ini"] = antes.value("/master.ini");
        }
        EXPECT_EQ(despues, antes);
        auto programasDespues = Contenido(programas);
        // slave.ini is the one file the program folder may gain. Apart from it the names are
        // compared and not the contents.
        programasDespues.remove("/slave.ini");
        EXPECT_EQ(programasDespues.keys(), programasAntes.keys());
        // The next round has to write its own slave.ini, not find this one.
        QFile::remove(programas + "/slave.ini");
    }
}

TEST_F(Finalizar, PlantillaQueFaltaDetieneLaPasadaSinSlave)
{
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Llegar(asistente, 5);
    // The template goes after the walk, so the earlier steps have run normally and the final pass
    // is the one to miss it.
    ASSERT_TRUE(QFile::remove(programas + "/master.ini"));
    Control<QCheckBox>(asistente, "Check4")->setChecked(false);
    // Messages shown during the walk are dropped, so the count below concerns the pass alone.
    mensajes->mostrados.clear();
    Pulsar(asistente, "Command4");
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    // Only the beginning is fixed: the number and the wording before it. The rest of the text is
    // left open.
    EXPECT_TRUE(mensajes->mostrados[0].texto.startsWith(QStringLiteral("Ocurrió el siguiente error 53: ")))
        << mensajes->mostrados[0].texto.toStdString();
    // The wizard stays on its last step, so the user can put things right and press the button
    // again. With no slave.ini written, a program closed at this point shows the wizard again at
    // its next start.
    EXPECT_TRUE(asistente.isVisible());
    EXPECT_EQ(asistente.Paso(), 5);
    EXPECT_FALSE(asistente.Finalizado());
    EXPECT_FALSE(QFile::exists(programas + "/slave.ini"));
    EXPECT_TRUE(Llamadas().isEmpty()) << "neither the tray nor the service was touched";
    EXPECT_FALSE(QFile::exists(bandeja));
}

// The wizard walked with the embedded service's account and its default data
// folder, the program folder: an installation the start-up logs on to.
TEST_F(Finalizar, AsistenteCompletoConElServicioIntegrado)
{
    // The second round finds the master.ini and database of the first in place, so it also covers
    // running the wizard again over an existing installation.
    for (bool iniciar : {true, false}) {
        SCOPED_TRACE(iniciar);
        QFile::remove(programas + "/slave.ini");
        frmMiPrimeraVez asistente(inst->sesion);
        Mostrar(asistente);
        Llegar(asistente, 5);
        Control<QCheckBox>(asistente, "Check4")->setChecked(false);
        Control<QCheckBox>(asistente, "Check3")->setChecked(iniciar);
        Pulsar(asistente, "Command4");
        EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
        EXPECT_FALSE(asistente.isVisible());
        EXPECT_TRUE(asistente.Finalizado());
        // Check3 does not affect the installation; it decides whether the program goes on to the
        // log-on or ends.
        EXPECT_EQ(asistente.ResultadoAsistente(),
            iniciar ? frmMiPrimeraVez::Salida::Continuar : frmMiPrimeraVez::Salida::Terminar);
        EXPECT_EQ(Utilidades::LeerIni("BACKUPQZ", "RutaMaster", programas + "/slave.ini"), programas);
    }
    // From here on the settings come from the files alone, as at a real start: slave.ini leads to
    // master.ini, and the stored keys must decrypt to what was typed.
    ASSERT_TRUE(MainMod::CargarConfiguracion(inst->sesion));
    EXPECT_EQ(inst->sesion.objConfig->Usuario(), QStringLiteral("AB12"));
    EXPECT_EQ(inst->sesion.objConfig->ClaveCifrado()->Valor(), QStringLiteral("Clave_1"));
    EXPECT_EQ(inst->sesion.objConfig->RutaCatalogos(), programas + "/catalogos");
    // The connection is filled from the loaded settings before the command is set, so the log-on
    // uses the stored account and not one left over from the wizard.
    MainMod::Config2Com(inst->sesion);
    inst->sesion.objCom->setComando(QStringLiteral("CON"));
    EXPECT_TRUE(inst->sesion.objCom->Ejecutar()) << "the stored account logs on";
}

// The scheduler's stop waits for a systemctl that takes its time: meanwhile
// the wizard's timers tick and a second click on "Finalizar" is dropped, not
// kept for later; the pass goes on once systemctl ended, and only once.
TEST_F(Finalizar, UnSystemctlLentoNoDetieneLaVentana)
{
    const salvix::test::EsperaConVentanas espera;
    // Two files tie the test to the script: the test creates the first to let the stop end, and
    // the script writes the second when it ends, saying whether it was released or ran out of
    // time.
    const QString liberar = raiz.ruta(QStringLiteral("liberar"));
    const QString fin = raiz.ruta(QStringLiteral("fin"));
    // The stop lasts until the test lets it go, or 5 s without it.
    EscribirArchivo(raiz.ruta(QStringLiteral("systemctl")),
        QStringLiteral("#!/bin/sh\necho \"systemctl $*\" >> '%1'\ncase \"$*\" in *stop*)\n  i=0\n"
                       "  while [ ! -e '%2' ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i+1)); done\n"
                       "  if [ -e '%2' ]; then echo liberado > '%3'; else echo plazo > '%3'; fi ;;\nesac\n")
            .arg(llamadas, liberar, fin)
            .toUtf8());
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Llegar(asistente, 5);
    Control<QCheckBox>(asistente, "Check4")->setChecked(false);
    Control<QCheckBox>(asistente, "Check3")->setChecked(false);
    // Counts the recorded stops. The blanks around the word keep it from matching inside another
    // argument.
    const auto paradas = [this] { return Llamadas().filter(QStringLiteral(" stop ")).size(); };
    int tics = 0;
    QTimer sonda;
    QObject::connect(&sonda, &QTimer::timeout, [&] {
        // Ticks count while the stop is under way: after the script has recorded its call and
        // before it has written its end. Those outside that span prove nothing about the waiting.
        if (paradas() == 0 || QFile::exists(fin))
            return;
        ++tics;
        // The second click falls in the middle of the first pass, and the release comes two ticks
        // later, so the click is dealt with while systemctl is still running.
        if (tics == 3)
            QTest::mouseClick(Control<QPushButton>(asistente, "Command4"), Qt::LeftButton);
        if (tics == 5)
            EscribirArchivo(liberar, QByteArray());
    });
    // The timer has to run before the button is pressed, because the press returns when the pass
    // is over.
    sonda.start(1);
    Pulsar(asistente, "Command4");
    sonda.stop();
    // Had the window been blocked, the fifth tick would not have come and the script would have
    // ended by itself after 100 waits of 0.05 s, leaving the other word here. The test fails then,
    // but does not hang.
    EXPECT_EQ(LeerArchivo(fin).trimmed(), QByteArray("liberado")) << "the window waited with its timers stopped";
    EXPECT_GE(tics, 5);
    // A second stop would mean that the extra click had started another pass, at once or after the
    // first.
    EXPECT_EQ(paradas(), 1) << Llamadas().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
    EXPECT_TRUE(asistente.Finalizado());
    EXPECT_FALSE(asistente.isVisible());
}

// What the wizard leaves is enough for unattended work: the cipher key the
// user typed is stored, and Programador's copy instance of a task due now
// backs its catalogue up onto the account.
TEST_F(Finalizar, LaInstalacionSirveParaLasCopiasProgramadas)
{
    const QString programador = programas + QStringLiteral("/Programador");
    // Here the real scheduler is copied in, not a recorder, since it has to carry out a copy
    // further down.
    ASSERT_TRUE(QFile::copy(salvix::test::CarpetaProgramas() + QStringLiteral("/Programador"), programador));
    // The walk gets a data folder apart from the program folder, so the scheduler has to find it
    // through slave.ini.
    carpetaDatos = datos;
    frmMiPrimeraVez asistente(inst->sesion);
    Mostrar(asistente);
    Llegar(asistente, 5);
    // Unticked, the pass installs no service and leaves the program its name, so the path kept
    // above can still be started below.
    Control<QCheckBox>(asistente, "Check4")->setChecked(false);
    Pulsar(asistente, "Command4");
    ASSERT_TRUE(asistente.Finalizado()) << mensajes->Textos().join(" | ").toStdString();

    nuvex::Configuracion config;
    config.setArchivoMaster(datos + QStringLiteral("/master.ini"));
    ASSERT_TRUE(config.Cargar()) << config.ErrorCarga().toStdString();
    EXPECT_EQ(config.ClaveCifrado()->Valor(), QStringLiteral("Clave_1"));

    const QString fuentes = raiz.ruta(QStringLiteral("fuentes"));
    // One line of 20 bytes repeated 100 times gives the catalogue a file of 2000 bytes to back up.
    EscribirArchivo(fuentes + QStringLiteral("/informe.txt"), QByteArray("datos de la oficina\n").repeated(100));
    // A client for the embedded service, working directly on the test's repository. The catalogue
    // uses it now, and the same client later asks what arrived there.
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->HostPrincipal()->setIP(QStringLiteral("local"));
    cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
    cliente->setUsuario(QString::fromLatin1(kUsuario));
    cliente->setClave(QString::fromLatin1(kClave));
    cliente->setRepositorioLocal(inst->Repositorio());
    nuvex::CatalogoCopia catalogo;
    catalogo.setNombre(QStringLiteral("Diario"));
    catalogo.setCliente(cliente);
    // The catalogue is saved where the new installation keeps its own, because the scheduler is
    // given nothing but a name and must find the file itself.
    catalogo.setRutaCatalogos(config.RutaCatalogos());
    ASSERT_TRUE(catalogo.AgregarRuta(fuentes));
    ASSERT_TRUE(catalogo.Guardar(QString(), true));
    nuvex::TareaProgramada tarea;
    tarea.setBD(dao::Database::Abrir(datos + QStringLiteral("/bqz.mdb")));
    // The task, the catalogue and the argument passed to the scheduler must carry the same name,
    // as nothing else connects them.
    tarea.setNombre(QStringLiteral("Diario"));
    tarea.setPeriodicidad(0);
    // Started yesterday, repeated every day and set to the current minute, the task is due now: at
    // 10:15 it is stored as 10:15, from the day before.
    tarea.setHoraInicio(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    tarea.setActiva(true);
    tarea.setFechaInicio(QDate::currentDate().addDays(-1));
    tarea.setIntervaloDias(1);
    ASSERT_TRUE(tarea.Guardar());

    QProcess copia;
    // No shell is involved, so the double quotes reach the program as part of its argument.
    copia.start(programador, {QStringLiteral("copia=\"Diario\"")});
    // The process makes a real backup, so it gets up to five minutes; one that cannot start or
    // does not end in time fails here.
    ASSERT_TRUE(copia.waitForFinished(300000));
    EXPECT_EQ(copia.exitCode(), 0) << copia.readAllStandardError().toStdString();

    cliente->setComando(QStringLiteral("LC"));
    // The range is wide enough to include today's copy whatever the date of the run.
    cliente->AgregarParametro(QStringLiteral("fecha_desde"), QStringLiteral("2000-01-01"));
    cliente->AgregarParametro(QStringLiteral("fecha_hasta"), QStringLiteral("2100-01-01"));
    ASSERT_TRUE(cliente->Ejecutar());
    // The reply names its own separator, which has to be read before the list can be split. The
    // entries form one flat list, so the first catalogue's fields start at 0.
    const QString frontera = cliente->Respuesta()->Valor(QStringLiteral("frontera"));
    const QStringList campos = cliente->Respuesta()->Valor(QStringLiteral("lista_catalogos")).split(frontera);
    // The check on field 6 needs at least seven fields. When no copy arrived, the scheduler's log
    // is printed, as it ran in another process.
    ASSERT_GE(campos.size(), 7) << LeerArchivo(programas + QStringLiteral("/log_serv.ini")).toStdString();
    EXPECT_EQ(campos.at(0), QStringLiteral("Diario"));
    EXPECT_EQ(campos.at(6), QStringLiteral("0")) << "a good copy";
}

// bqz's start-up with no slave.ini shows the wizard; walked to its end with
// the embedded service's account it goes on to the log-on and the main
// window, and the next start goes straight to the log-on.
TEST_F(Finalizar, ArranqueConElAsistenteHastaLaVentanaPrincipal)
{
    // The start-up opens the wizard through this function, so it has to be registered before the
    // first start.
    UtilsGUI::EstablecerAsistenteInicial(&VentanasPreparacion::AsistenteInicial);
    int asistentes = 0;
    // Runs while the wizard is open as a modal window. The count goes up before the checks, so a
    // wizard that appears unexpectedly is noticed even if the walk fails; a failed assertion
    // leaves this function and not the test.
    auto recorrer = [this, &asistentes](QWidget *ventana) {
        ++asistentes;
        auto *asistente = qobject_cast<frmMiPrimeraVez *>(ventana);
        ASSERT_NE(asistente, nullptr);
        Llegar(*asistente, 5);
        Control<QCheckBox>(*asistente, "Check4")->setChecked(false);
        Pulsar(*asistente, "Command4");
    };
    int inicios = 0;
    // Types the password alone and confirms, so the user's name must already be known from the
    // installation.
    auto iniciarSesion = [&inicios](QWidget *ventana) {
        ++inicios;
        auto *clave = ventana->findChild<TxtBoxPwd *>(QStringLiteral("text1"));
        ASSERT_NE(clave, nullptr);
        clave->setTexto(QString::fromLatin1(kClave));
        QTest::mouseClick(ventana->findChild<QPushButton *>(QStringLiteral("Command1")), Qt::LeftButton);
    };
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        // Dropping the settings and the connection makes each round like a new process: the second
        // start knows just what the first left on disk.
        inst->sesion.objConfig.reset();
        inst->sesion.objCom.reset();
        // Both watchers are set before the start, because a modal window holds up the call that
        // opened it and nobody could answer it afterwards.
        const QPointer<QTimer> vigilaAsistente = salvix::test::AlMostrarseModal("frmMiPrimeraVez", recorrer);
        const QPointer<QTimer> vigilaInicio = salvix::test::AlMostrarseModal("frmInicioSesion", iniciarSesion);
        bool principal = false;
        // The function passed in takes the place of opening the main window; it records that the
        // start got that far.
        EXPECT_TRUE(MainMod::Arrancar(inst->sesion, [&principal] { principal = true; }));
        EXPECT_TRUE(principal);
        // The total stays at 1 in the second round, because slave.ini now exists, while the log-on
        // is counted once per start.
        EXPECT_EQ(asistentes, 1) << "only the first start shows the wizard";
        EXPECT_EQ(inicios, vez);
        EXPECT_TRUE(mensajes->mostrados.isEmpty()) << mensajes->Textos().join(" | ").toStdString();
        // In the second round the wizard's watcher has nothing to catch and would stay active. The
        // guarded pointer is null if a watcher has already been deleted, and deleting null does
        // nothing.
        delete vigilaAsistente.data();
        delete vigilaInicio.data();
    }
    EXPECT_TRUE(inst->terminaciones.isEmpty());
}

} // namespace

// The application tracker: the probe of the maker's applications through the
// registry store and their INI files, the record it registers, the
// catalogue and task it offers (against the embedded service), its first
// activation, the manual add and the removal.
#include "ImagenPE.h"
#include "InstalacionBqz.h"

#include "client/core/Dialogos.h"
#include "client/core/MainMod.h"
#include "client/core/VistaInforme.h"
#include "client/setup/RastreadorAplicaciones.h"
#include "client/setup/VentanasPreparacion.h"
#include "client/setup/frmRastrearAplicas.h"
#include "client/workspace/frmProgramacionTareas.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/AbridorUrl.h"
#include "plataforma/DialogosArchivo.h"
#include "plataforma/RegistroAlmacen.h"
#include "testsupport/AbridorGrabado.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/DialogosArchivoGrabados.h"
#include "testsupport/MensajesGrabados.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

using plataforma::Mensajes;
using salvix::test::EscribirArchivo;

namespace {

// Runs the application tracker on a simulated computer and checks the traces it leaves. The base
// fixture builds a registry folder, a client database, a session with a logged-on client and
// recorders that answer message boxes and file choosers. A test lays out applications on disk,
// queues the user's answers, runs the tracker or its window, then reads back the database rows,
// the visible list, the recorded messages and the service's repository. Answers and editor replies
// must be in place before the tracker runs, because it asks while it works. Two derived fixtures
// add a ready application with data, and the real window.
const QString kCRLF = QStringLiteral("\r\n");

// The installation, the registry store, the bqz.mdb of the main window, the
// settings and a client logged on to the embedded service.
class Rastreo : public ::testing::Test
{
protected:
    // Environment variables, the message and file-chooser hooks and the schedule editor's task are
    // process-wide, so they are set here before a test builds a tracker. The member initialisers
    // have already run by then, which is why mensajes and selector can be installed directly.
    void SetUp() override
    {
        qputenv("SALVIX_REGISTRO", carpeta.ruta("registro").toUtf8());
        QDir().mkpath(carpeta.ruta("registro"));
        // Fixes the computer name, which ends up in the equipo column and in catalogue names such
        // as "Contabilidad en PC-PRUEBA". Without it the expected texts would depend on the
        // computer running the tests.
        qputenv("COMPUTERNAME", "PC-PRUEBA");
        plataforma::Mensajes::Establecer(mensajes);
        plataforma::DialogosArchivo::Establecer(selector);

        // The account must exist in the repository with the same user and password that the client
        // below is given. The client also points at that same repository, so
        // ProgramacionesServicio can later read what the service stored.
        instalacion.CrearCuenta(QStringLiteral("ana"), QStringLiteral("clave-1"));
        auto cliente = std::make_shared<nuvex::ClientePeticiones>();
        cliente->HostPrincipal()->setIP(QStringLiteral("local"));
        cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        cliente->setUsuario(QStringLiteral("ana"));
        cliente->setClave(QStringLiteral("clave-1"));
        cliente->setRepositorioLocal(instalacion.Repositorio());
        instalacion.sesion.objCom = cliente;

        const QString plantillas = carpeta.ruta("plantillas");
        // The template's nombre equals the caption that Integracion installs, and its one resource
        // points at the empresas folder that Instalar creates under the data folder. That is where
        // the single file and single folder in the catalogue message come from.
        EscribirArchivo(plantillas + "/conta.json", R"({"formato": 1, "nombre": "Contabilidad",
            "recursos": [{"nombre": "datos", "descripcion": "Bases de datos", "carpeta": "{datos}/empresas",
                          "mostrar_si_no_existe": true}]})");
        auto config = std::make_shared<nuvex::Configuracion>();
        config->setRutaPlantillas(plantillas);
        config->setRutaCatalogos(carpeta.ruta("catalogos"));
        QDir().mkpath(carpeta.ruta("catalogos"));
        // These settings are what a new catalogue should inherit.
        // SiSiYUnaTareaGuardanCatalogoTareaYGT loads the saved catalogue and compares its values
        // with this object, so a setting added here needs its own comparison there.
        config->setMetodoCopia(QStringLiteral("Diferencial"));
        config->setAlgoritmo(QStringLiteral("AES128"));
        config->setPorcentajeDiferencial(35);
        config->setPoliticaRetencion(2);
        config->setCopiasRetencion(7);
        config->setRetencionBorradosSistema(true);
        config->setRetencionQuitadosGrupo(true);
        config->setMaximoCopias(12);
        config->setCopiasDiferenciales(4);
        instalacion.sesion.objConfig = config;

        const QString ruta = carpeta.ruta("bqz.mdb");
        // The database file is created from the template first and then opened. The same bd goes
        // to the tracker and to FilasTabla and TareasLocales, so the checks see the rows the
        // tracker wrote.
        dao::Database::CrearPlantilla(ruta);
        bd = dao::Database::Abrir(ruta);
        aplicasInt = std::make_shared<nuvex::AplicacionesIntegradas>();
        // The editor's task is static and outlives a test. Clearing it here and again in TearDown
        // keeps a task left by one test from being handed to the next.
        frmProgramacionTareas::setTarea(nullptr);
    }
    void TearDown() override
    {
        // The responder installed by EditorResponde captures this fixture, so it must be dropped
        // before the fixture is destroyed.
        Dialogos::Responder(nullptr);
        plataforma::DialogosArchivo::Establecer(nullptr);
        frmProgramacionTareas::setTarea(nullptr);
        qunsetenv("SALVIX_REGISTRO");
        qunsetenv("COMPUTERNAME");
    }

    // Paths of a simulated installation, returned by Instalar so that tests compare against the
    // same strings that were written. For "borcel" they are apps/borcel, datos/borcel and
    // apps/borcel/borcel.ini, under the temporary folder.
    struct Instalada
    {
        QString carpeta;
        QString datos;
        QString ini;
    };
    // An application as its own installer leaves it: the registry value
    // (unless `registro` is false), its folder with <name>.ini holding
    // `ini`, its data folder with aplicfg.ini (unless `marcador` is false).
    // "{datos}" in `ini` stands for the data folder.
    Instalada Instalar(const QString &nombre, const QString &ini, bool registro = true, bool marcador = true)
    {
        Instalada a;
        a.carpeta = carpeta.ruta("apps/" + nombre);
        a.datos = carpeta.ruta("datos/" + nombre);
        a.ini = a.carpeta + "/" + nombre + ".ini";
        QDir().mkpath(a.carpeta);
        QDir().mkpath(a.datos + "/empresas");
        // A null string means no INI file at all, while an empty but non-null string would still
        // write an empty file. The case table of the probe test relies on this to describe a
        // program that has a registry key but no INI.
        if (!ini.isNull())
            EscribirArchivo(a.ini, QString(ini).replace("{datos}", a.datos).toUtf8());
        if (marcador)
            EscribirArchivo(a.datos + "/aplicfg.ini", "[General]\n");
        // Writes to the same folder that SALVIX_REGISTRO names, so the tracker finds the value
        // when it probes this program's key. With registro false, the application can be reached
        // by the manual add but not by the probe.
        if (registro) {
            plataforma::RegistroAlmacen almacen(carpeta.ruta("registro"));
            EXPECT_TRUE(almacen.EscribirTexto(
                "HKEY_LOCAL_MACHINE\\SOFTWARE\\QZ\\" + nombre + "\\ControlVersiones", "AplicaDir", a.carpeta));
        }
        return a;
    }
    // The smallest INI that makes an installation complete, with a data folder and a caption. The
    // {datos} mark stays in the text until Instalar replaces it, so the result is not usable as an
    // INI by itself.
    static QString Ini(const QString &caption)
    {
        return "[Desarrollo]\nDatosDir={datos}\nCaptionMenu=" + caption + "\n";
    }
    // Puts a row straight into aplica_qz without going through a tracker, so no question is asked
    // and no new application is counted. The name serves as both key and display name, and the
    // /opt path need not exist.
    void Registrar(const QString &nombre, const QString &datos)
    {
        const auto a = RastreadorAplicaciones::CrearRegistro(bd, nombre, nombre, "/opt/" + nombre, datos);
        a->Insertar();
    }
    // "nombre_clave|nombre|ruta|datos_dir|equipo|ver_al_integrar" of every row of aplica_qz, in table order.
    QStringList FilasTabla() const
    {
        QStringList filas;
        const auto rs = bd->AbrirRecordset(QStringLiteral("aplica_qz"));
        for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente()) {
            QStringList campos;
            // The column order here is the field order in the joined text. Tests cut out field 0
            // to get nombre_clave, so a new column belongs at the end, and the tests that compare
            // whole rows must then change too.
            for (const char *c : {"nombre_clave", "nombre", "ruta", "datos_dir", "equipo", "ver_al_integrar"})
                campos << rs->Campo(QString::fromLatin1(c)).toString();
            filas << campos.join('|');
        }
        return filas;
    }
    // Reads the key stored in column 0 of each top-level item, which is the application's data
    // folder and not its visible text.
    static QStringList Claves(const QTreeWidget &lista)
    {
        QStringList claves;
        for (int i = 0; i < lista.topLevelItemCount(); ++i)
            claves << lista.topLevelItem(i)->data(0, VistaInforme::RolClave).toString();
        return claves;
    }
    // Opens the service's own repository, not bd, and gives "name=serialised task" for each
    // schedule. Together with TareasLocales it shows whether a task reached both sides, the
    // service and the client database.
    QStringList ProgramacionesServicio() const
    {
        const auto repo = dao::Database::Abrir(instalacion.Repositorio() + "/repositorio.db", true);
        QStringList textos;
        const auto rs = repo->AbrirRecordset(QStringLiteral("select nombre, texto from programaciones"));
        for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente())
            textos << rs->Campo("nombre").toString() + "=" + rs->Campo("texto").toString();
        return textos;
    }
    QStringList TareasLocales() const
    {
        QStringList nombres;
        const auto rs = bd->AbrirRecordset(QStringLiteral("select nombre from tareas"));
        for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente())
            nombres << rs->Campo("nombre").toString();
        return nombres;
    }
    void Responder(std::initializer_list<Mensajes::Respuesta> respuestas) { mensajes->respuestas = respuestas; }
    // The schedule editor answers for the user: "Aceptar" with `tarea`, or
    // "Cancelar" for none. It records the task it was handed.
    void EditorResponde(nuvex::TareaProgramadaPtr tarea)
    {
        // The lambda keeps its own reference to tarea, so the task survives after the caller lets
        // go of it. Returning nullopt declines dialogs with another object name instead of
        // answering them by mistake.
        Dialogos::Responder([this, tarea](QDialog &d) -> std::optional<int> {
            if (d.objectName() != QStringLiteral("frmProgramacionTareas"))
                return std::nullopt;
            ++editorMostrado;
            // The incoming task has to be read before the next line replaces it, since both go
            // through the same static slot. Swapping the two would make tareaRecibida show the
            // answer rather than what the tracker handed over.
            tareaRecibida = frmProgramacionTareas::Tarea();
            frmProgramacionTareas::setTarea(tarea);
            return tarea ? QDialog::Accepted : QDialog::Rejected;
        });
    }

    salvix::test::InstalacionBqz instalacion;
    salvix::test::CarpetaTemporal carpeta;
    // A Yes/No question with nothing queued is answered No, anything else
    // with its default button.
    std::shared_ptr<salvix::test::MensajesGrabados> mensajes = [] {
        auto m = std::make_shared<salvix::test::MensajesGrabados>();
        // Called when the queue filled by Responder has run out. Answering No to a Yes/No question
        // means that a test with no queued answers gets registrations but no catalogue.
        m->sinGuion = [](const Mensajes::Mensaje &mensaje) {
            return mensaje.botones == Mensajes::Botones::SiNo ? Mensajes::Respuesta::No
                                                              : Mensajes::RespuestaPorDefecto(mensaje);
        };
        return m;
    }();
    std::shared_ptr<salvix::test::DialogosArchivoGrabados> selector
        = std::make_shared<salvix::test::DialogosArchivoGrabados>();
    std::shared_ptr<dao::Database> bd;
    nuvex::AplicacionesIntegradasPtr aplicasInt;
    // Takes the place of the window's list, so the tracker can be tested without opening
    // frmRastrearAplicas. As a widget member it needs a QApplication to exist before the fixture
    // is constructed.
    QTreeWidget lista;
    int editorMostrado = 0;
    // Starts as a non-null task on purpose. A test that then finds it null knows the editor really
    // was opened and was handed no task, rather than the value never having been touched.
    nuvex::TareaProgramadaPtr tareaRecibida = std::make_shared<nuvex::TareaProgramada>();
};

// --- The probe ---------------------------------------------------------------------

TEST_F(Rastreo, LosCatorceNombresEnSusSeisGruposYEnOrden)
{
    // Both the grouping and the order matter, because the tracker inserts rows in this order.
    // Names sharing a group are separated by commas inside one string: 1 + 1 + 2 + 2 + 4 + 4 makes
    // the fourteen.
    EXPECT_EQ(RastreadorAplicaciones::Grupos(),
        (QStringList {"dovel2000", "cundra32", "alvena,alvena32", "borcel,borcel32",
            "estrune,estrune32,fenlor,fenlor32", "gorvix,hulvix,hulvi32,gorvix32"}));
}

TEST_F(Rastreo, CadaNombreSeProbaPorSuCuentaYSoloElCompletoSeRegistra)
{
    struct Caso
    {
        const char *nombre;
        const char *ini; // nullptr: no INI file
        bool registro;
        bool marcador;
        bool registrada; // already in aplica_qz
        bool esperado;
    };
    // The rejected cases each lack one condition or are already registered, so a failure points at
    // a single rule. The fenlor32 entry has a trailing slash in DatosDir, yet its key is expected
    // without it. It also stands before the borcel pair here, while the tracker must register it
    // after them.
    const Caso casos[] = {
        {"dovel2000", "[Desarrollo]\nDatosDir={datos}\n", false, true, false, false}, // no key
        {"cundra32", nullptr, true, true, false, false}, // a key but no INI file
        {"alvena", "[Desarrollo]\nCaptionMenu=Alvena\n", true, true, false, false}, // no DatosDir
        {"alvena32", "[Desarrollo]\nDatosDir={datos}\n", true, false, false, false}, // no aplicfg.ini
        {"estrune", "[Desarrollo]\nDatosDir={datos}\n", true, true, true, false}, // already registered
        {"fenlor32", "[Desarrollo]\nDatosDir={datos}/\n", true, true, false, true}, // complete
        // Both names of one group, each with its own folders.
        {"borcel", "[Desarrollo]\nDatosDir={datos}\nCaptionMenu=Borcel\n", true, true, false, true},
        {"borcel32", "[Desarrollo]\nDatosDir={datos}\nCaptionMenu=Borcel 32\n", true, true, false, true},
    };
    QStringList esperadas;
    for (const Caso &c : casos) {
        const Instalada a = Instalar(
            QString::fromLatin1(c.nombre), c.ini ? QString::fromUtf8(c.ini) : QString(), c.registro, c.marcador);
        if (c.registrada)
            Registrar(QString::fromLatin1(c.nombre), a.datos);
    }
    // Holds the rows present before the probe, here just estrune. Since new rows follow in table
    // order, mid(antes.size()) below leaves exactly what the tracker added.
    const QStringList antes = FilasTabla();

    RastreadorAplicaciones rastreador(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    rastreador.RastrearAplicacionesEquipo();

    QStringList nuevas = FilasTabla().mid(antes.size());
    // Reduces each row to its nombre_clave, so "borcel|Borcel|..." becomes "borcel".
    for (QString &f : nuevas)
        f = f.section('|', 0, 0);
    // In table order: group 4 before group 5.
    EXPECT_EQ(nuevas, (QStringList {"borcel", "borcel32", "fenlor32"}));
    EXPECT_EQ(rastreador.NumAplicasNuevas(), 3);
    EXPECT_TRUE(rastreador.Recargar());
    EXPECT_EQ(Claves(lista),
        (QStringList {carpeta.ruta("datos/borcel"), carpeta.ruta("datos/borcel32"), carpeta.ruta("datos/fenlor32")}));
    // One question per registration and nothing about the skipped names.
    ASSERT_EQ(mensajes->mostrados.size(), 3);
    for (const Mensajes::Mensaje &m : mensajes->mostrados)
        EXPECT_TRUE(m.texto.startsWith("Salvix ha detectado la siguiente aplicación instalada en este equipo:"));
    // Every question was answered No by the fallback, so no catalogue was made and the list of
    // integrated applications was not created. Registration alone shows up in Recargar and the
    // count, not here.
    EXPECT_FALSE(rastreador.ListaAplicas());
}

TEST_F(Rastreo, UnaCarpetaDeDatosEnOtraCajaEsOtraAplicacion)
{
    const Instalada a = Instalar("gorvix", Ini("Gorvix"));
    // Registers the same path with the last part in capitals, so datos/GORVIX against
    // datos/gorvix. The comparison of data folders must be case-sensitive for the second one to
    // count as new.
    Registrar("gorvix", carpeta.ruta("datos/GORVIX"));
    RastreadorAplicaciones rastreador(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    rastreador.RastrearAplicacionesEquipo();
    EXPECT_EQ(rastreador.NumAplicasNuevas(), 1);
    // The table now has two rows but the list has one item. A tracker used without its window
    // shows what this run added, not the rows that were there before.
    EXPECT_EQ(Claves(lista), QStringList {a.datos});
}

TEST_F(Rastreo, UnErrorEnUnNombreSeMuestraYElRastreoSigue)
{
    // Without a database every name that reaches its registration fails.
    Instalar("cundra32", Ini("Cundra"));
    Instalar("gorvix32", Ini("Gorvix"));
    RastreadorAplicaciones rastreador(instalacion.sesion, &lista, nullptr, nullptr, aplicasInt);
    rastreador.RastrearAplicacionesEquipo();
    // Two complete installations give two error boxes, which shows that the failure of cundra32
    // did not stop the probe from reaching gorvix32. A failed registration must not raise the
    // count either.
    ASSERT_EQ(mensajes->mostrados.size(), 2);
    for (const Mensajes::Mensaje &m : mensajes->mostrados) {
        EXPECT_TRUE(m.texto.startsWith("Error: ")) << m.texto.toStdString();
        EXPECT_EQ(m.icono, Mensajes::Icono::Error);
    }
    EXPECT_EQ(rastreador.NumAplicasNuevas(), 0);
}

// --- The record ---------------------------------------------------------------------

TEST_F(Rastreo, ElRegistroLlevaVersionYEquipoSegunSuCarpeta)
{
    const QString sinPrograma = carpeta.ruta("r/sin");
    const QString sinVersion = carpeta.ruta("r/sinversion");
    const QString conVersion = carpeta.ruta("r/conversion");
    // An executable that exists but carries no version information. It must give an empty version,
    // which is a different result from the "SinCompilar" of a folder with no executable.
    ImagenPE vacia;
    vacia.conVersion = false;
    EscribirArchivo(sinVersion + "/conta.exe", vacia.Construir());
    ImagenPE versionada;
    versionada.producto = {4, 10, 2, 318};
    EscribirArchivo(conVersion + "/conta.exe", versionada.Construir());
    QDir().mkpath(sinPrograma);

    struct Caso
    {
        QString carpeta;
        const char *computername; // nullptr: unset
        QString version;
        QString equipo;
    };
    // The rows cover, in order, no executable, an executable without a version, a trailing slash,
    // a missing COMPUTERNAME and a network path. The missing variable falls back to the host name.
    // In "//srv7/apps/conta" the server part, srv7, wins over the local computer name.
    const Caso casos[] = {
        {sinPrograma, "PC-PRUEBA", "SinCompilar", "PC-PRUEBA"},
        {sinVersion, "PC-PRUEBA", "", "PC-PRUEBA"},
        {conVersion + "/", "PC-PRUEBA", "4.10.2.318", "PC-PRUEBA"},
        {conVersion, nullptr, "4.10.2.318", QSysInfo::machineHostName()},
        {"//srv7/apps/conta", "PC-PRUEBA", "SinCompilar", "srv7"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.carpeta.toStdString());
        if (c.computername)
            qputenv("COMPUTERNAME", c.computername);
        else
            qunsetenv("COMPUTERNAME");
        // Builds the record without storing it, since Insertar is a separate step, so the loop can
        // reuse the key "conta". The executable looked for is the key plus .exe inside the folder.
        // Trailing slashes go from both paths, so "/datos/c/" is stored as "/datos/c".
        const auto a = RastreadorAplicaciones::CrearRegistro(bd, "conta", "Contabilidad", c.carpeta, "/datos/c/");
        EXPECT_EQ(a->VerAlIntegrar(), c.version);
        EXPECT_EQ(a->Equipo(), c.equipo);
        EXPECT_EQ(a->Ruta(), Utilidades::QuitarSeparador(c.carpeta, '/'));
        EXPECT_EQ(a->RutaDatos(), "/datos/c");
        EXPECT_EQ(a->NombreClave(), "conta");
        EXPECT_EQ(a->Nombre(), "Contabilidad");
        EXPECT_EQ(a->BD(), bd);
    }
}

TEST_F(Rastreo, SinCaptionMenuElRastreoUsaElNombreDelPrograma)
{
    // CaptionMenu is present but empty, and that counts the same as having no caption: the key
    // hulvi32 fills both the nombre_clave and nombre columns. There is no hulvi32.exe in the
    // folder, hence SinCompilar.
    const Instalada a = Instalar("hulvi32", "[Desarrollo]\nDatosDir={datos}\nCaptionMenu=\n");
    RastreadorAplicaciones rastreador(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    rastreador.RastrearAplicacionesEquipo();
    EXPECT_EQ(FilasTabla(), QStringList {"hulvi32|hulvi32|" + a.carpeta + "|" + a.datos + "|PC-PRUEBA|SinCompilar"});
}

// --- Catalogue and task on the embedded service ----------------------------------

class Integracion : public Rastreo
{
protected:
    // The base SetUp must run first, because Instalar writes into the registry folder it creates.
    // The 1500-byte file is the one file the template can find, and it appears as "1,5KB" in the
    // second message.
    void SetUp() override
    {
        Rastreo::SetUp();
        app = Instalar("dovel2000", Ini("Contabilidad"));
        EscribirArchivo(app.datos + "/empresas/e1.dat", QByteArray(1500, 'x'));
    }
    // Calls the integration step directly with known values, skipping the probe of registry and
    // INI. Failures in these tests therefore concern the registration, catalogue or task, not the
    // detection.
    void Integrar(RastreadorAplicaciones &r)
    {
        r.IntegrarAplicacion("dovel2000", "Contabilidad", app.carpeta, app.datos, false);
    }
    // Where the catalogue is expected: the application name, " en ", the computer name and .bqc,
    // inside the configured catalogue folder.
    QString Bqc() const { return carpeta.ruta("catalogos/Contabilidad en PC-PRUEBA.bqc"); }

    Instalada app;
};

TEST_F(Integracion, ConNoLaAplicacionQuedaRegistradaSinCatalogo)
{
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    // An existing list is handed in so the test can check that the very same object is still there
    // afterwards and still empty. Answering No must neither replace it nor add to it.
    auto previa = std::make_shared<QList<nuvex::AplicacionIntegradaPtr>>();
    r.setListaAplicas(previa);
    Responder({Mensajes::Respuesta::No});
    Integrar(r);

    EXPECT_EQ(FilasTabla().size(), 1);
    EXPECT_TRUE(r.Recargar());
    EXPECT_EQ(r.ListaAplicas(), previa);
    EXPECT_TRUE(previa->isEmpty());
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].texto,
        "Salvix ha detectado la siguiente aplicación instalada en este equipo:" + kCRLF + kCRLF + "Nombre: Contabilidad"
            + kCRLF + "Ubicación: " + app.carpeta + kCRLF + "Ruta de datos: " + app.datos + kCRLF
            + "Motor de datos: MS Access" + kCRLF + kCRLF
            + "¿Desea que Salvix cree un catálogo de copia con los datos relevantes de esta aplicación?");
    EXPECT_EQ(mensajes->mostrados[0].icono, Mensajes::Icono::Informacion);
    EXPECT_EQ(mensajes->mostrados[0].botones, Mensajes::Botones::SiNo);
    EXPECT_FALSE(QFile::exists(Bqc()));
    EXPECT_EQ(aplicasInt->Aplicaciones()->Cantidad(), 0);
}

TEST_F(Integracion, SiSiYUnaTareaGuardanCatalogoTareaYGT)
{
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    auto tarea = std::make_shared<nuvex::TareaProgramada>();
    tarea->setHoraInicio(QStringLiteral("21:15"));
    // Leaves an old task in the static slot before the tracker runs. The later check that
    // tareaRecibida is null then proves that the tracker cleared the slot before opening the
    // editor.
    frmProgramacionTareas::setTarea(std::make_shared<nuvex::TareaProgramada>());
    EditorResponde(tarea);
    // The answers are used in the order of the questions: the first accepts the catalogue, the
    // second accepts a scheduled task. Only after the second does the editor open.
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::Si});
    Integrar(r);

    ASSERT_EQ(mensajes->mostrados.size(), 2) << mensajes->Textos().join(" / ").toStdString();
    EXPECT_EQ(mensajes->mostrados[1].texto,
        "Se ha creado un Catálogo de copia para la aplicación Contabilidad" + kCRLF + kCRLF
            + "Nombre: Contabilidad en PC-PRUEBA" + kCRLF + "Núm. archivos: 1" + kCRLF + "Núm. carpetas: 1" + kCRLF
            + "Tamaño actual: 1,5KB" + kCRLF + kCRLF
            + "¿Desea establecer una tarea programada para su ejecución automática?");
    ASSERT_TRUE(r.ListaAplicas());
    ASSERT_EQ(r.ListaAplicas()->size(), 1);
    EXPECT_EQ(r.ListaAplicas()->first()->RutaDatos(), app.datos);
    // The tracker's list and the main window's collection must hold the same object, looked up by
    // data folder. Two equal copies would fail this check.
    EXPECT_EQ(aplicasInt->Aplicacion(app.datos), r.ListaAplicas()->first());

    // The editor was handed no task, so it opened with its defaults.
    EXPECT_EQ(editorMostrado, 1);
    EXPECT_FALSE(tareaRecibida);

    // Loads the catalogue from disk into a fresh object, so the comparisons below test what was
    // written and not what the tracker kept in memory.
    nuvex::CatalogoCopia guardado;
    guardado.setRutaArchivo(Bqc());
    ASSERT_TRUE(guardado.Cargar()) << guardado.UltimoError()->Descripcion().toStdString();
    EXPECT_EQ(guardado.Nombre(), "Contabilidad en PC-PRUEBA");
    const nuvex::Configuracion &c = *instalacion.sesion.objConfig;
    EXPECT_EQ(guardado.MetodoCopia(), c.MetodoCopia());
    EXPECT_EQ(guardado.Algoritmo(), c.Algoritmo());
    EXPECT_EQ(guardado.PorcentajeDiferencial(), c.PorcentajeDiferencial());
    EXPECT_EQ(guardado.PoliticaRetencion(), c.PoliticaRetencion());
    EXPECT_EQ(guardado.CopiasRetencion(), c.CopiasRetencion());
    EXPECT_EQ(guardado.RetencionBorradosSistema(), c.RetencionBorradosSistema());
    EXPECT_EQ(guardado.RetencionQuitadosGrupo(), c.RetencionQuitadosGrupo());
    EXPECT_EQ(guardado.MaximoCopias(), c.MaximoCopias());
    EXPECT_EQ(guardado.CopiasDiferenciales(), c.CopiasDiferenciales());
    EXPECT_TRUE(guardado.NotificarAplicaciones());

    EXPECT_EQ(TareasLocales(), QStringList {"Contabilidad en PC-PRUEBA"});
    nuvex::TareaProgramada fila;
    fila.setBD(bd);
    fila.setNombre(QStringLiteral("Contabilidad en PC-PRUEBA"));
    ASSERT_TRUE(fila.Cargar());
    EXPECT_EQ(fila.HoraInicio(), "21:15");
    // The service's text is compared with the task as it stands after the integration, so anything
    // the tracker set on that object is included. The schedule carries the catalogue's name on
    // both sides.
    EXPECT_EQ(ProgramacionesServicio(), QStringList {"Contabilidad en PC-PRUEBA=" + tarea->Serializado()});
}

TEST_F(Integracion, ElEditorCanceladoGuardaElCatalogoSinTarea)
{
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    // A null task makes the editor answer Rejected. Cancelling gives up the schedule alone: the
    // catalogue is still saved and no third message appears.
    EditorResponde(nullptr);
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::Si});
    Integrar(r);

    EXPECT_EQ(editorMostrado, 1);
    EXPECT_TRUE(QFile::exists(Bqc()));
    EXPECT_TRUE(TareasLocales().isEmpty());
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    EXPECT_EQ(mensajes->mostrados.size(), 2);
}

// Removed from the integrated list and found again in the same session, the
// application is integrated again with a catalogue of its own.
TEST_F(Integracion, QuitadaYEncontradaDeNuevoSeIntegraOtraVez)
{
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::No});
    Integrar(r);
    ASSERT_TRUE(aplicasInt->Aplicacion(app.datos));
    ASSERT_EQ(lista.topLevelItemCount(), 1);

    // QuitarSeleccionadas works from the selection in the list, so the item has to be selected
    // first. It must then clear both the table row and the entry in aplicasInt, because a leftover
    // entry could block the second integration.
    lista.topLevelItem(0)->setSelected(true);
    r.QuitarSeleccionadas();
    EXPECT_TRUE(FilasTabla().isEmpty());
    EXPECT_FALSE(aplicasInt->Aplicaciones()->Existe(app.datos)) << "the main window's list forgets it too";

    // Removing an application leaves its catalogue file on disk, which is why this delete must
    // succeed. With the old file gone, the single .bqc counted at the end has to come from the
    // second integration.
    ASSERT_TRUE(QFile::remove(Bqc()));
    mensajes->mostrados.clear();
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::No});
    Integrar(r);
    EXPECT_EQ(mensajes->mostrados.size(), 2) << mensajes->Textos().join(" / ").toStdString();
    EXPECT_EQ(FilasTabla().size(), 1);
    EXPECT_TRUE(aplicasInt->Aplicacion(app.datos));
    // The service grants the new catalogue a name of its own.
    EXPECT_EQ(QDir(carpeta.ruta("catalogos")).entryList({QStringLiteral("*.bqc")}, QDir::Files).size(), 1);
}

TEST_F(Integracion, UnGuardadoFallidoMuestraSuCausaYNoGuardaTarea)
{
    // The catalogue folder is a file: the service takes the definition, the
    // local file cannot be written. An older, unrelated error of the client
    // must not stand in for that reason.
    EscribirArchivo(carpeta.ruta("bloqueo"), "x");
    instalacion.sesion.objConfig->setRutaCatalogos(carpeta.ruta("bloqueo"));
    // Plants an error that was in the client before the save. The message must report the
    // catalogue's own write error, so this text must not turn up in it.
    instalacion.sesion.objCom->Errores()->Agregar(77, QStringLiteral("error antiguo"));
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    // The editor accepts with a real task, so the empty task tables at the end are due to the
    // failed save and not to a missing schedule.
    EditorResponde(std::make_shared<nuvex::TareaProgramada>());
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::Si});
    Integrar(r);

    ASSERT_EQ(mensajes->mostrados.size(), 3) << mensajes->Textos().join(" / ").toStdString();
    const Mensajes::Mensaje &error = mensajes->mostrados[2];
    const QString destino = carpeta.ruta("bloqueo/Contabilidad en PC-PRUEBA.bqc");
    // Checks the text up to the colon after the path and leaves the rest open, because what
    // follows is the detailed reason and may differ between systems.
    EXPECT_TRUE(error.texto.startsWith("Error tratando de guardar el catálogo: " + kCRLF + kCRLF
        + QString::number(nuvex::ErroresCatalogo::Escritura) + ": No se pudo escribir el catálogo \"" + destino
        + "\": "))
        << error.texto.toStdString();
    EXPECT_FALSE(error.texto.contains("error antiguo"));
    EXPECT_EQ(error.icono, Mensajes::Icono::Error);
    EXPECT_TRUE(TareasLocales().isEmpty());
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    // The registration stays: it was complete before the catalogue.
    EXPECT_EQ(FilasTabla().size(), 1);
}

TEST_F(Integracion, SinCarpetaDeCatalogosNadaSeEscribeEnLaCarpetaDeTrabajo)
{
    instalacion.sesion.objConfig->setRutaCatalogos(QString());
    const QString cwd = QDir::currentPath();
    // Makes the catalogue folder the working directory. If an empty folder setting turned into a
    // relative path, the file would land exactly at Bqc() and the check below would find it.
    ASSERT_TRUE(QDir::setCurrent(carpeta.ruta("catalogos")));
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    Responder({Mensajes::Respuesta::Si, Mensajes::Respuesta::No});
    Integrar(r);
    // The working directory belongs to the whole process, so it is put back before the checks and
    // before the temporary folder goes away.
    QDir::setCurrent(cwd);
    EXPECT_FALSE(QFile::exists(Bqc()));
    EXPECT_EQ(mensajes->mostrados.size(), 2) << mensajes->Textos().join(" / ").toStdString();
}

TEST_F(Integracion, UnaMarcaEnElNombreSeMuestraComoTexto)
{
    RastreadorAplicaciones r(instalacion.sesion, &lista, nullptr, bd, aplicasInt);
    // A name that looks like markup must reach the list and the message unchanged, with its tags
    // visible. No answer is queued, so the fallback says No and the question is the one message
    // shown.
    r.IntegrarAplicacion("dovel2000", "<b>x</b>", app.carpeta, app.datos, false);
    ASSERT_EQ(lista.topLevelItemCount(), 1);
    EXPECT_EQ(lista.topLevelItem(0)->text(0), "<b>x</b>");
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.contains("Nombre: <b>x</b>" + kCRLF));
}

// --- The window --------------------------------------------------------------------

class Ventana : public Rastreo
{
protected:
    // Cerrar has to be set before show, because the first activation already decides whether the
    // window closes itself. On return the probe has run, so tests can look at the result at once.
    std::unique_ptr<frmRastrearAplicas> Abrir(bool cerrar)
    {
        auto v = std::make_unique<frmRastrearAplicas>(instalacion.sesion, nullptr, bd, aplicasInt);
        v->setCerrar(cerrar);
        v->show();
        // The first activation runs from the event loop, once the window is up.
        QApplication::processEvents();
        return v;
    }
    static QString Texto(QWidget &v) { return v.findChild<QLabel *>("lblAppsEncontradas")->text(); }
    // Clicks the button found by its object name, so the names used by the tests must match those
    // in the form. A real mouse click also goes through the signal connections, not just the
    // handler.
    static void Pulsar(QWidget &v, const char *boton)
    {
        QTest::mouseClick(v.findChild<QPushButton *>(QString::fromLatin1(boton)), Qt::LeftButton);
    }
};

TEST_F(Ventana, ConCerrarYNadaNuevoSeCierraSola)
{
    // The row exists but nothing is installed in the simulated registry, so the probe finds
    // nothing new. With Cerrar set the window must then accept and hide itself without a word.
    Registrar("borcel", carpeta.ruta("datos/ya"));
    auto v = Abrir(true);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(v->result(), QDialog::Accepted);
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
    EXPECT_TRUE(v->Cerrar());
}

TEST_F(Ventana, SinCerrarYNadaNuevoLoDiceYSigueAbierta)
{
    Registrar("borcel", carpeta.ruta("datos/ya"));
    auto v = Abrir(false);
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(Texto(*v),
        "No se han detectado nuevas aplicaciones. Puede hacer una búsqueda manual haciendo clic en \"Agregar "
        "aplicación manualmente\"");
    // Unlike the bare tracker, the window fills its list from the table, so an application
    // registered earlier is shown even when the probe adds nothing.
    EXPECT_EQ(Claves(*v->findChild<QTreeWidget *>("ListView1")), QStringList {carpeta.ruta("datos/ya")});
    EXPECT_FALSE(v->Recargar());
    EXPECT_EQ(v->windowTitle(), "Integración de aplicaciones de Dalmoria");
    // The recorder takes the place of the system's URL opener, so the help button starts no
    // browser and the address can be checked. It is removed straight after the click so it does
    // not affect later tests.
    auto abridor = std::make_shared<salvix::test::AbridorGrabado>();
    plataforma::AbridorUrl::Establecer(abridor);
    Pulsar(*v, "Command2");
    plataforma::AbridorUrl::Establecer(nullptr);
    EXPECT_EQ(abridor->Direcciones(), QStringList {"https://www.dalmoria.com/manualsalvix/rastrear_aplicas"});

    QTest::keyClick(v.get(), Qt::Key_Escape);
    EXPECT_FALSE(v->isVisible());
}

TEST_F(Ventana, UnaAplicacionNuevaDejaElResumenAunConCerrar)
{
    // The question is answered No by the fallback, so the application is registered without a
    // catalogue. That is enough to keep the window open despite Cerrar, while ListaAplicas stays
    // null.
    Instalar("gorvix", Ini("Gorvix"));
    auto v = Abrir(true);
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(Texto(*v),
        "La lista superior muestra un resumen de las aplicaciones integradas ahora mismo en Salvix. Estas "
        "aplicaciones aparecerán en el selector de archivos junto con el resto de ficheros.");
    EXPECT_TRUE(v->Recargar());
    EXPECT_FALSE(v->ListaAplicas());

    // A second showing finds nothing new: its own load forgot the first one's.
    v->hide();
    // Turns Cerrar off for the second showing. Nothing is new this time, so with it on the window
    // would close itself before its text could be checked.
    v->setCerrar(false);
    v->show();
    QApplication::processEvents();
    EXPECT_TRUE(Texto(*v).startsWith("No se han detectado nuevas aplicaciones"));
    EXPECT_FALSE(v->Recargar());
}

TEST_F(Ventana, QuitarBorraExactamenteLasFilasSeleccionadas)
{
    for (int i = 1; i <= 4; ++i)
        Registrar(QStringLiteral("app%1").arg(i), carpeta.ruta(QStringLiteral("datos/app%1").arg(i)));
    auto v = Abrir(false);
    auto *lista = v->findChild<QTreeWidget *>("ListView1");
    ASSERT_EQ(lista->topLevelItemCount(), 4);

    // None selected: the list is refilled and nothing changes.
    Pulsar(*v, "Command3");
    EXPECT_EQ(FilasTabla().size(), 4);
    EXPECT_FALSE(v->Recargar());

    // Selects rows 0 and 2, which are app1 and app3, so app2 and app4 must remain. Rows that are
    // not adjacent would reveal a removal that shifts its positions while deleting.
    lista->topLevelItem(0)->setSelected(true);
    lista->topLevelItem(2)->setSelected(true);
    Pulsar(*v, "Command3");
    QStringList quedan;
    for (const QString &f : FilasTabla())
        quedan << f.section('|', 0, 0);
    EXPECT_EQ(quedan, (QStringList {"app2", "app4"}));
    EXPECT_EQ(Claves(*lista), (QStringList {carpeta.ruta("datos/app2"), carpeta.ruta("datos/app4")}));
    EXPECT_TRUE(v->Recargar());
    // Removing asks for no confirmation and shows no message, whether or not something was
    // selected.
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
}

TEST_F(Ventana, UnErrorAlQuitarSeMuestraYLaListaSeQueda)
{
    Registrar("app1", carpeta.ruta("datos/app1"));
    Registrar("app2", carpeta.ruta("datos/app2"));
    auto v = Abrir(false);
    auto *lista = v->findChild<QTreeWidget *>("ListView1");
    // Dropping the table under the open window makes the delete fail. The list must keep both
    // items, so the user does not see an application vanish that was not removed.
    bd->Ejecutar(QStringLiteral("drop table aplica_qz"));
    lista->topLevelItem(1)->setSelected(true);
    Pulsar(*v, "Command3");
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(mensajes->mostrados[0].texto.startsWith("Error: ")) << mensajes->mostrados[0].texto.toStdString();
    EXPECT_EQ(mensajes->mostrados[0].icono, Mensajes::Icono::Error);
    EXPECT_EQ(lista->topLevelItemCount(), 2);
}

TEST_F(Ventana, AgregarManualmenteRegistraLaAplicacionDelIni)
{
    // No registry value is written, so opening the window does not find this application and it
    // has to come in through the file chooser.
    const Instalada a = Instalar("conta", "[Desarrollo]\nDatosDir={datos}\n", false);
    auto v = Abrir(false);
    selector->elegidos = {a.ini};
    // ProgramFiles decides the folder where the chooser opens, as the request checked below shows.
    // It is set just for the click.
    qputenv("ProgramFiles", carpeta.ruta("apps").toUtf8());
    Pulsar(*v, "Command8");
    qunsetenv("ProgramFiles");

    ASSERT_EQ(selector->peticiones.size(), 1);
    const auto &p = selector->peticiones[0];
    EXPECT_EQ(p.tipo, plataforma::DialogosArchivo::Tipo::AbrirVarios);
    EXPECT_EQ(p.titulo, "Seleccionar Aplicación");
    EXPECT_EQ(p.filtro, "Archivos INI (*.ini)");
    EXPECT_EQ(p.carpeta, carpeta.ruta("apps"));
    // No CaptionMenu: the INI file's path without ".ini".
    EXPECT_EQ(FilasTabla(),
        QStringList {"conta|" + a.carpeta + "/conta|" + a.carpeta + "|" + a.datos + "|PC-PRUEBA|SinCompilar"});
    EXPECT_TRUE(v->Recargar());
}

TEST_F(Ventana, AgregarManualmenteRechazaLoQueNoEsUnaAplicacion)
{
    const Instalada sinDatos = Instalar("sindatos", "[Desarrollo]\nCaptionMenu=Sin datos\n", false);
    const Instalada integrada = Instalar("integrada", Ini("Integrada"), false);
    Registrar("integrada", integrada.datos);
    auto v = Abrir(false);
    mensajes->mostrados.clear();

    struct Caso
    {
        QStringList elegidos;
        QString texto;
        Mensajes::Icono icono;
    };
    const QString incompatible = QStringLiteral("La aplicación seleccionada no es compatible con Salvix");
    // The third case picks an already integrated application and an incompatible one together. A
    // single message is expected for the whole selection, and the incompatible one decides its
    // text and icon.
    const Caso casos[] = {
        {{sinDatos.ini}, incompatible, Mensajes::Icono::Aviso},
        {{integrada.ini}, QStringLiteral("La aplicación seleccionada ya se encuentra integrada en Salvix"),
            Mensajes::Icono::Informacion},
        {{integrada.ini, sinDatos.ini}, incompatible, Mensajes::Icono::Aviso},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.elegidos.join(',').toStdString());
        mensajes->mostrados.clear();
        selector->elegidos = c.elegidos;
        Pulsar(*v, "Command8");
        ASSERT_EQ(mensajes->mostrados.size(), 1);
        EXPECT_EQ(mensajes->mostrados[0].texto, c.texto);
        EXPECT_EQ(mensajes->mostrados[0].icono, c.icono);
    }
    // The one row is the one Registrar put in, so none of the refused selections wrote anything or
    // asked the main window to reload.
    EXPECT_EQ(FilasTabla().size(), 1);
    EXPECT_FALSE(v->Recargar());

    // Cancelled: nothing at all.
    mensajes->mostrados.clear();
    selector->elegidos.clear();
    Pulsar(*v, "Command8");
    EXPECT_TRUE(mensajes->mostrados.isEmpty());
}

TEST_F(Ventana, ElPrincipalLaAbreConSusDatosYLeeSiRecargar)
{
    // At the main window's first activation the tracker closes by itself
    // when nothing is new; from the menu it stays; both over the data the
    // main window hands over, and what they answer is the tracker's Recargar.
    Registrar("borcel", carpeta.ruta("datos/ya"));
    struct Caso
    {
        bool alActivar;
        bool recargar;
    };
    VentanasPreparacion ventanas(instalacion.sesion);
    // The two flags are opposite in each case, so the returned value cannot be a copy of
    // alActivar. The dialog answers Accepted both times, so the result does not come from that
    // either.
    for (const Caso c : {Caso {true, false}, Caso {false, true}}) {
        int vistas = 0;
        // Captures vistas and c by reference, which is valid because the responder is replaced on
        // the next pass and removed after the loop. Counting the calls shows that exactly one
        // window was opened per request.
        Dialogos::Responder([&](QDialog &d) -> std::optional<int> {
            auto *rastreador = qobject_cast<frmRastrearAplicas *>(&d);
            EXPECT_NE(rastreador, nullptr) << qPrintable(d.objectName());
            if (rastreador == nullptr)
                return QDialog::Rejected;
            ++vistas;
            EXPECT_EQ(rastreador->Cerrar(), c.alActivar);
            EXPECT_FALSE(rastreador->ListaAplicas());
            // Plays the part of a finished tracker by setting its Recargar by hand.
            // RastrearAplicaciones must read this value from the dialog after it closes and return
            // it.
            rastreador->setRecargar(c.recargar);
            return QDialog::Accepted;
        });
        EXPECT_EQ(ventanas.RastrearAplicaciones(nullptr, {bd, aplicasInt}, c.alActivar), c.recargar);
        EXPECT_EQ(vistas, 1);
    }
    Dialogos::Responder(nullptr);
}

} // namespace

// The catalogue editor without its widgets, on the embedded service and a
// real bqz.mdb.
#include "DatosCatalogoPrueba.h"

#include "client/core/MainMod.h"
#include "client/workspace/EditorCatalogo.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/Mensajes.h"
#include "server/Servicio.h"
#include "testsupport/CarpetaTemporal.h"
#include "testsupport/MensajesGrabados.h"

#include <QDir>

#include <gtest/gtest.h>

#include <ostream>

// Exercises the catalogue editor through its public calls, with a service repository, a database
// and catalogue files in a temporary folder. A test creates or opens a catalogue, takes its
// settings as the tab would show them, alters them and passes them to a save, a question or a
// deletion. It then checks the catalogue's fields, the task rows, the service's schedules, the log
// records and the recorded messages. Swapping in a client with a wrong password makes the service
// refuse. This overload lets GoogleTest print a QString as text; it finds it by argument-dependent
// lookup, so it must stay in QString's own global namespace.
void PrintTo(const QString &texto, std::ostream *salida)
{
    *salida << '"' << texto.toStdString() << '"';
}

namespace {

using Datos = espacio::prueba::DatosCatalogoPrueba;

using Ajustes = EditorCatalogo::Ajustes;
using Respuesta = plataforma::Mensajes::Respuesta;

// Holds the whole environment of one test. The database handle is shared with the editor, so the
// tests read the same tables that the editor writes.
class Editor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The recorder is installed first, so that no later step can open a real message box.
        plataforma::Mensajes::Establecer(mensajes);
        // This service object lives only during SetUp, to create the account. Later clients find
        // that account through the same repository folder.
        servicio::Servicio servicio(carpeta.ruta(QStringLiteral("repositorio")));
        QString error;
        ASSERT_TRUE(
            servicio.CrearOActualizarCuenta(QStringLiteral("ana"), QStringLiteral("clave-1"), 1000000000LL, &error))
            << error.toStdString();
        sesion.objCom = Cliente(QStringLiteral("clave-1"));
        auto config = std::make_shared<nuvex::Configuracion>();
        QDir().mkpath(carpeta.ruta(QStringLiteral("catalogos")));
        QDir().mkpath(carpeta.ruta(QStringLiteral("cache")));
        config->setRutaCatalogos(carpeta.ruta(QStringLiteral("catalogos")));
        config->setRutaCache(carpeta.ruta(QStringLiteral("cache")));
        // The defaults go in before any catalogue is created, because the settings test expects
        // their retention values to reach the new catalogue.
        Datos::EstablecerValoresNuevos(*config);
        sesion.objConfig = config;
        const QString ruta = carpeta.ruta(QStringLiteral("bqz.mdb"));
        // The database file must be created from the template before it can be opened.
        dao::Database::CrearPlantilla(ruta);
        bd = dao::Database::Abrir(ruta);
        editor = std::make_unique<EditorCatalogo>(
            sesion, EditorCatalogo::Entorno {bd, carpeta.ruta(QStringLiteral("catalogos")), nullptr});
    }
    void TearDown() override
    {
        // The recorder is set through a static call and would outlast this fixture, so it is taken
        // out here.
        plataforma::Mensajes::Establecer(nullptr);
        sesion.objCom.reset();
        sesion.objConfig.reset();
    }

    // Returns a new client for the account "ana" on the local repository. Only the password
    // varies: "clave-1" matches the account made in SetUp, and another one has its requests
    // refused.
    nuvex::ClientePeticionesPtr Cliente(const QString &clave)
    {
        auto cliente = std::make_shared<nuvex::ClientePeticiones>();
        cliente->HostPrincipal()->setIP(QStringLiteral("local"));
        cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        cliente->setUsuario(QStringLiteral("ana"));
        cliente->setClave(clave);
        cliente->setRepositorioLocal(carpeta.ruta(QStringLiteral("repositorio")));
        return cliente;
    }
    // A new catalogue, made as an accepted new-catalogue dialog hands it over.
    void Crear(const QString &nombre)
    {
        auto nuevo = std::make_shared<nuvex::CatalogoCopia>();
        nuevo->setNombre(nombre);
        nuevo->setDescripcion(QStringLiteral("notas"));
        // A failed ASSERT leaves only this helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(editor->CrearCatalogo(nuevo)) << Textos().join('|').toStdString();
    }
    // What the tab shows for the catalogue just opened.
    Ajustes Mostrados() const
    {
        Ajustes a;
        a.descripcion = editor->Catalogo()->Descripcion();
        // This call leaves a field as it was when the stored code is not recognised, so such a
        // field keeps the initial value of Ajustes. The description and the notification flag are
        // copied separately.
        EditorCatalogo::MostrarAjustesCopia(*editor->Catalogo(), a);
        a.notificar = editor->Catalogo()->NotificarAplicaciones();
        return a;
    }
    QStringList ProgramacionesServicio() const
    {
        return Datos::ProgramacionesServicio(carpeta.ruta(QStringLiteral("repositorio")));
    }
    // Clears the service's schedule of a catalogue through its own request.
    void VaciarProgramacionServicio(const QString &catalogo)
    {
        // A separate client is used so that the command and parameters of the session's client
        // stay untouched. GT with only the catalogue's name removes its schedule.
        const auto cliente = Cliente(QStringLiteral("clave-1"));
        cliente->setComando(QStringLiteral("GT"));
        cliente->AgregarParametro(QStringLiteral("catalogo"), catalogo);
        ASSERT_TRUE(cliente->Ejecutar());
    }
    QStringList Registros() const { return Datos::Registros(*bd); }
    qint64 FilasTareas()
    {
        return bd->AbrirRecordset(QStringLiteral("select count(*) as n from tareas"))->Campo("n").toLongLong();
    }
    QStringList Textos() const { return mensajes->Textos(); }
    static nuvex::TareaProgramadaPtr Semanal() { return Datos::Semanal(); }

    salvix::test::CarpetaTemporal carpeta;
    std::shared_ptr<salvix::test::MensajesGrabados> mensajes = std::make_shared<salvix::test::MensajesGrabados>();
    std::shared_ptr<dao::Database> bd;
    std::unique_ptr<EditorCatalogo> editor;
    SesionBqz sesion;
};

// --- Settings --------------------------------------------------------------------

TEST_F(Editor, LosAjustesGuardadosDanElCampoExactoYSeReabrenIgual)
{
    // Pairs each button value with the exact text that must be stored, so a change in spelling
    // fails even if the editor could still read its own files.
    struct Caso
    {
        int metodo;
        const char *metodoCampo;
        int cifrado;
        const char *cifradoCampo;
        const char *porcentaje;
        const char *diferenciales;
        const char *maximo;
        bool notificar;
    };
    // The rows include the limits 5 and 150 of the percentage. Method, numbers and notification
    // change from one row to the next, so a field that was not written would show the value of the
    // row before.
    const Caso casos[] = {
        {Ajustes::Completo, "completa", Ajustes::AES256, "AES256", "5", "0", "1", true},
        {Ajustes::Diferencial, "incremental", Ajustes::AES128, "AES128", "150", "999", "30", false},
        {Ajustes::Completo, "completa", Ajustes::TripleDES, "3DES", "75", "3", "999", true},
    };
    Crear(QStringLiteral("Nóminas"));
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.cifradoCampo);
        // Starts from the settings the catalogue holds now, so what the case does not set goes
        // back to the save unchanged.
        Ajustes a = Mostrados();
        a.descripcion = QStringLiteral("Año fiscal");
        a.metodo = caso.metodo;
        a.cifrado = caso.cifrado;
        a.porcentajeDiferencial = caso.porcentaje;
        a.copiasDiferenciales = caso.diferenciales;
        a.maximoCopias = caso.maximo;
        a.notificar = caso.notificar;
        editor->MarcarCambio();
        ASSERT_TRUE(editor->GuardarCatalogo(a)) << Textos().join('|').toStdString();
        EXPECT_FALSE(editor->SinGuardar());
        const nuvex::CatalogoCopia &c = *editor->Catalogo();
        EXPECT_EQ(c.MetodoCopia(), caso.metodoCampo);
        EXPECT_EQ(c.Algoritmo(), caso.cifradoCampo);
        EXPECT_EQ(c.PorcentajeDiferencial(), QString(caso.porcentaje).toInt());
        EXPECT_EQ(c.CopiasDiferenciales(), QString(caso.diferenciales).toInt());
        EXPECT_EQ(c.MaximoCopias(), QString(caso.maximo).toInt());
        EXPECT_EQ(c.NotificarAplicaciones(), caso.notificar);
        // The hidden retention values of the defaults pass through, a
        // CopiasRetencion of 0 included.
        EXPECT_EQ(c.PoliticaRetencion(), 3);
        EXPECT_EQ(c.CopiasRetencion(), 0);

        // Reopening checks the way back: a percentage typed as "150" is stored as the number 150
        // and must be shown as "150" again.
        ASSERT_TRUE(editor->AbrirCatalogo(QStringLiteral("Nóminas")));
        EXPECT_FALSE(editor->CargaFallida());
        const Ajustes r = Mostrados();
        EXPECT_EQ(r.metodo, caso.metodo);
        EXPECT_EQ(r.cifrado, caso.cifrado);
        EXPECT_EQ(r.porcentajeDiferencial, caso.porcentaje);
        EXPECT_EQ(r.copiasDiferenciales, caso.diferenciales);
        EXPECT_EQ(r.maximoCopias, caso.maximo);
        EXPECT_EQ(r.notificar, caso.notificar);
        EXPECT_EQ(r.descripcion, "Año fiscal");
        EXPECT_EQ(r.politica, Ajustes::BorrarTras);
    }
    // Three saves with good values and a description must raise no question and no warning.
    EXPECT_TRUE(Textos().isEmpty()) << Textos().join('|').toStdString();
}

TEST_F(Editor, UnCodigoQueNoCoincideExactamenteDejaLosBotones)
{
    // Codes are compared exactly, case included: "aes128" is not "AES128", "Completa" is not
    // "completa", and 7 is no known policy. The buttons are set beforehand, so their survival
    // shows that nothing was overwritten.
    nuvex::CatalogoCopia c;
    c.setAlgoritmo(QStringLiteral("aes128"));
    c.setMetodoCopia(QStringLiteral("Completa"));
    c.setPoliticaRetencion(7);
    Ajustes a;
    a.cifrado = Ajustes::AES256;
    a.metodo = Ajustes::Diferencial;
    a.politica = Ajustes::Desactivada;
    EditorCatalogo::MostrarAjustesCopia(c, a);
    EXPECT_EQ(a.cifrado, Ajustes::AES256);
    EXPECT_EQ(a.metodo, Ajustes::Diferencial);
    EXPECT_EQ(a.politica, Ajustes::Desactivada);
}

TEST_F(Editor, LasComprobacionesDeCampo)
{
    const QString entre = QStringLiteral("El valor no es correcto. Debe ser un número comprendido entre 5 y 150");
    const QString numerico = QStringLiteral("El valor no es correcto. Debe ser un valor numérico.");
    const QString minimo = QStringLiteral("El valor no es correcto. Debe ser un número mayor o igual que 1");
    // The three checks differ in strictness. "0" is numeric but too low for retention, which needs
    // at least 1, and "5.5" passes only as a percentage.
    const struct
    {
        const char *texto;
        bool porcentajeBueno;
        bool numericoBueno;
        bool retencionBuena;
    } casos[] = {
        {"4", false, true, true},
        {"5", true, true, true},
        {"150", true, true, true},
        {"151", false, true, true},
        {"abc", false, false, false},
        {"", false, false, false},
        {"0", false, true, false},
        {"9e9", false, false, false},
        {"99999999999", false, false, false}, // too large for its field
        // The percentage is the text's leading number, rounded half to even.
        {"5.5", true, false, false},
        {"4.5", false, false, false},
        {"150.5", true, false, false},
        {"151.5", false, false, false},
        {" 40x", true, false, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        // An empty result means the text is accepted; otherwise the result is the message to show.
        EXPECT_EQ(EditorCatalogo::ComprobarPorcentaje(c.texto), c.porcentajeBueno ? QString() : entre);
        EXPECT_EQ(EditorCatalogo::ComprobarNumerico(c.texto), c.numericoBueno ? QString() : numerico);
        EXPECT_EQ(EditorCatalogo::ComprobarCopiasRetencion(c.texto), c.retencionBuena ? QString() : minimo);
    }
}

TEST_F(Editor, UnCampoMaloNoDejaGuardarConElMismoMensaje)
{
    Crear(QStringLiteral("Fotos"));
    // Just below the range, just above it, not a number, and empty: each is refused with one
    // message, and the change mark stays so that the edit is not taken as saved.
    for (const char *texto : {"4", "151", "abc", ""}) {
        SCOPED_TRACE(texto);
        mensajes->mostrados.clear();
        Ajustes a = Mostrados();
        a.porcentajeDiferencial = texto;
        editor->MarcarCambio();
        EXPECT_FALSE(editor->GuardarCatalogo(a));
        EXPECT_TRUE(editor->SinGuardar());
        EXPECT_EQ(Textos(), QStringList {"El valor no es correcto. Debe ser un número comprendido entre 5 y 150"});
    }
    Ajustes a = Mostrados();
    a.porcentajeDiferencial = "5";
    EXPECT_TRUE(editor->GuardarCatalogo(a));
    // The whole list is compared: neither the creation nor the four refused saves left a record,
    // only the save that succeeded.
    EXPECT_EQ(Registros(), QStringList {"1006 Edición de catálogo: Fotos"});
}

// --- Mark and schedule --------------------------------------------------------------

TEST_F(Editor, LaProgramacionSeEnviaSoloCuandoCambio)
{
    Crear(QStringLiteral("Fotos"));
    // A catalogue without a stored schedule opens unmarked and with a null schedule.
    ASSERT_TRUE(editor->AbrirCatalogo(QStringLiteral("Fotos")));
    EXPECT_FALSE(editor->SinGuardar());
    EXPECT_EQ(editor->Programacion(), nullptr);

    // An accepted schedule, then a save, sends the task.
    const auto tarea = Semanal();
    editor->ProgramacionEditada(tarea);
    EXPECT_TRUE(editor->SinGuardar());
    Ajustes a = Mostrados();
    ASSERT_TRUE(editor->GuardarCatalogo(a));
    EXPECT_EQ(FilasTareas(), 1);
    // The task travels under the catalogue's name, so the local one takes that name before its
    // serialised text is compared with what the service holds.
    tarea->setNombre(QStringLiteral("Fotos"));
    EXPECT_EQ(ProgramacionesServicio(), QStringList {"Fotos=" + tarea->Serializado()});

    // The engine ran it; a save without a schedule change rewrites the row,
    // keeps the last run and sends nothing.
    const QDateTime ejecutada(QDate(2026, 3, 1), QTime(21, 30, 5));
    ASSERT_TRUE(nuvex::TareaProgramada::RegistrarUltimaEjecucion(*bd, QStringLiteral("Fotos"), ejecutada));
    // Emptying the service's copy makes a needless resend visible: after the next save the list
    // must still be empty.
    VaciarProgramacionServicio(QStringLiteral("Fotos"));
    ASSERT_TRUE(editor->AbrirCatalogo(QStringLiteral("Fotos")));
    // The schedule is there on reopening although the service's copy was just removed.
    ASSERT_NE(editor->Programacion(), nullptr);
    editor->MarcarCambio();
    ASSERT_TRUE(editor->GuardarCatalogo(Mostrados()));
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    // Reads the row back through a new object, so the check sees what is stored and not what the
    // editor holds in memory. Rewriting the row must not lose the date of the last run.
    nuvex::TareaProgramada leida;
    leida.setBD(bd);
    leida.setNombre(QStringLiteral("Fotos"));
    ASSERT_TRUE(leida.Cargar());
    EXPECT_EQ(leida.FechaUltimaEjecucion(), ejecutada);

    // "Borrar tarea" sends the name alone at once and again at the next save.
    ASSERT_TRUE(editor->AbrirCatalogo(QStringLiteral("Fotos")));
    // Puts a schedule back on the service first; otherwise the deletion below would have nothing
    // to remove there.
    editor->ProgramacionEditada(Semanal());
    ASSERT_TRUE(editor->GuardarCatalogo(Mostrados()));
    ASSERT_EQ(ProgramacionesServicio().size(), 1);
    mensajes->respuestas = {Respuesta::Si};
    EXPECT_TRUE(editor->BorrarTarea());
    EXPECT_EQ(FilasTareas(), 0);
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    // The flag stays set although the removal was already sent, and that is what makes the next
    // save send it again.
    EXPECT_TRUE(editor->ProgramacionCambiada());
    editor->ProgramacionEditada(nullptr); // a cancelled editor is no edit
    EXPECT_TRUE(editor->ProgramacionCambiada());
    // Stores a schedule on the service directly, behind the editor's back. The repeated removal
    // can then be seen: without it this schedule would survive the save.
    const auto otra = Semanal();
    otra->setNombre(QStringLiteral("Fotos"));
    sesion.objCom->setComando(QStringLiteral("GT"));
    sesion.objCom->AgregarParametro(QStringLiteral("tarea"), otra->Serializado());
    ASSERT_TRUE(sesion.objCom->Ejecutar());
    ASSERT_EQ(ProgramacionesServicio().size(), 1);
    ASSERT_TRUE(editor->GuardarCatalogo(Mostrados()));
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    // The flag is cleared only now, after a save that went through.
    EXPECT_FALSE(editor->ProgramacionCambiada());
}

TEST_F(Editor, UnGuardadoRechazadoMantieneLaMarcaNoEnviaNadaYLoDice)
{
    Crear(QStringLiteral("Fotos"));
    editor->ProgramacionEditada(Semanal());
    // Counted before the refusal, so the check below does not depend on what creating the
    // catalogue recorded.
    const int registros = Registros().size();
    // The client is replaced both in the session and in the open catalogue, so the save meets the
    // wrong password whichever of them it uses.
    sesion.objCom = Cliente(QStringLiteral("clave-equivocada"));
    editor->Catalogo()->setCliente(sesion.objCom);
    EXPECT_FALSE(editor->GuardarCatalogo(Mostrados()));
    EXPECT_TRUE(editor->SinGuardar());
    // Both marks survive a refusal, so the pending schedule is not forgotten and can go out with a
    // later save. The task row is not written either, which keeps the database in step with the
    // service.
    EXPECT_TRUE(editor->ProgramacionCambiada());
    EXPECT_EQ(FilasTareas(), 0);
    EXPECT_TRUE(ProgramacionesServicio().isEmpty());
    EXPECT_EQ(Registros().size(), registros);
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_TRUE(Textos()[0].startsWith("No se pudo guardar el catálogo.")) << Textos()[0].toStdString();
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
}

TEST_F(Editor, UnCatalogoQueNoSePudoLeerNuncaSeGuardaEncima)
{
    Crear(QStringLiteral("Fotos"));
    // Neither the file nor the service can be read now.
    sesion.objCom = Cliente(QStringLiteral("clave-equivocada"));
    QFile::remove(QDir(carpeta.ruta(QStringLiteral("catalogos"))).filePath(QStringLiteral("Fotos.bqc")));
    // Opening still returns true when the contents could not be read. CargaFallida and a warning
    // tell the difference, so callers must not take the result alone as proof of a good load.
    ASSERT_TRUE(editor->AbrirCatalogo(QStringLiteral("Fotos")));
    EXPECT_TRUE(editor->CargaFallida());
    ASSERT_EQ(mensajes->mostrados.size(), 1);
    EXPECT_EQ(mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Aviso);
    // The right password is restored before saving, so the refusal below comes from the failed
    // load and not from the service.
    sesion.objCom = Cliente(QStringLiteral("clave-1"));
    editor->Catalogo()->setCliente(sesion.objCom);
    editor->MarcarCambio();
    EXPECT_FALSE(editor->GuardarCatalogo(Mostrados()));
    EXPECT_TRUE(editor->SinGuardar());
    // The file must not come back: saving here would replace the real catalogue with one that was
    // never read.
    EXPECT_FALSE(QFile::exists(QDir(carpeta.ruta(QStringLiteral("catalogos"))).filePath(QStringLiteral("Fotos.bqc"))));
}

// --- The save question ------------------------------------------------------------------

TEST_F(Editor, LaPreguntaDeGuardarSigueSoloCuandoPuede)
{
    Crear(QStringLiteral("Fotos"));
    EXPECT_TRUE(editor->PreguntarGuardar(Mostrados())); // clean: no question
    EXPECT_TRUE(Textos().isEmpty());

    editor->MarcarCambio();
    // Cancel returns false, which tells the caller to stay on this catalogue, and the change stays
    // pending.
    mensajes->respuestas = {Respuesta::Cancelar};
    EXPECT_FALSE(editor->PreguntarGuardar(Mostrados()));
    EXPECT_TRUE(editor->SinGuardar());

    // No lets the caller go on but does not clear the mark: the next call asks again without a new
    // MarcarCambio.
    mensajes->respuestas = {Respuesta::No};
    EXPECT_TRUE(editor->PreguntarGuardar(Mostrados()));

    // Yes, then No to the empty-description question: stays.
    Ajustes sinDescripcion = Mostrados();
    // A description made only of spaces counts as empty and brings the second question.
    sinDescripcion.descripcion = "  ";
    mensajes->mostrados.clear();
    // The queued answers are used in order: Yes to saving, then No to the missing description.
    // That No stops the save, so the result is false and the mark stays.
    mensajes->respuestas = {Respuesta::Si, Respuesta::No};
    EXPECT_FALSE(editor->PreguntarGuardar(sinDescripcion));
    EXPECT_TRUE(editor->SinGuardar());
    EXPECT_EQ(Textos(),
        (QStringList {"¿Desea guardar los cambios del catálogo actual?",
            "No se ha introducido texto en el campo \"descripción\", ¿Es esto Correcto?"}));

    // The description is "notas" again, so a single answer is enough. True after Yes means that
    // the save succeeded, and the mark is gone.
    mensajes->respuestas = {Respuesta::Si};
    EXPECT_TRUE(editor->PreguntarGuardar(Mostrados()));
    EXPECT_FALSE(editor->SinGuardar());
}

// --- Deletion ------------------------------------------------------------------------------

TEST_F(Editor, UnaEliminacionRechazadaNoCambiaNada)
{
    Crear(QStringLiteral("Fotos"));
    // A saved schedule gives the deletion a task row to lose, so the unchanged count further down
    // means something.
    editor->ProgramacionEditada(Semanal());
    ASSERT_TRUE(editor->GuardarCatalogo(Mostrados()));
    const QStringList antes = Registros();
    // Kept in a local variable so that the error it received can be read afterwards and compared
    // with the message shown.
    auto cliente = Cliente(QStringLiteral("clave-equivocada"));
    sesion.objCom = cliente;
    mensajes->mostrados.clear();
    mensajes->respuestas = {Respuesta::Si};
    EXPECT_EQ(editor->EliminarCatalogo(), EditorCatalogo::ResultadoEliminacion::Rechazada);
    const auto e = cliente->Errores()->UltimoError();
    ASSERT_TRUE(e);
    // The first text is the confirmation question and the second the service's answer. The size is
    // asserted before the second is read.
    ASSERT_EQ(Textos().size(), 2);
    EXPECT_EQ(Textos()[1],
        "Error en la operación. El servidor respondió: \r\n\r\n" + QString::number(e->Numero()) + ": "
            + e->Descripcion());
    EXPECT_EQ(mensajes->mostrados[1].icono, plataforma::Mensajes::Icono::Error);
    EXPECT_EQ(FilasTareas(), 1);
    EXPECT_EQ(Registros(), antes);

    // Anything but Yes to the question sends nothing.
    mensajes->respuestas = {Respuesta::No};
    // Cancelada is kept apart from Rechazada, so a caller can tell the user's No from a refusal by
    // the service.
    EXPECT_EQ(editor->EliminarCatalogo(), EditorCatalogo::ResultadoEliminacion::Cancelada);
}

TEST_F(Editor, UnaEliminacionAceptadaQuitaTareaCacheYDejaSuRegistro)
{
    Crear(QStringLiteral("Fotos"));
    editor->ProgramacionEditada(Semanal());
    ASSERT_TRUE(editor->GuardarCatalogo(Mostrados()));
    // Plants a cached file row for this catalogue, so the empty count below shows that the
    // deletion cleared it.
    bd->Ejecutar(QStringLiteral("insert into fichero_version (catalogo, ruta) values ('Fotos', '/a')"));
    mensajes->respuestas = {Respuesta::Si};
    EXPECT_EQ(editor->EliminarCatalogo(), EditorCatalogo::ResultadoEliminacion::Eliminada);
    EXPECT_EQ(FilasTareas(), 0);
    EXPECT_EQ(bd->AbrirRecordset(QStringLiteral("select count(*) as n from fichero_version"))->Campo("n").toInt(), 0);
    // Earlier saves have left records too, so only the last one is compared.
    EXPECT_EQ(Registros().last(), "2007 Eliminación de catálogo Fotos");
    // Nothing is left to save after a deletion, so the mark must not lead to a question about a
    // catalogue that is gone.
    EXPECT_FALSE(editor->SinGuardar());
    // The service no longer lists it.
    sesion.objCom->setComando(QStringLiteral("CLC"));
    ASSERT_TRUE(sesion.objCom->Ejecutar());
    EXPECT_EQ(sesion.objCom->Respuesta()->Valor(QStringLiteral("listacats")), "");
}

} // namespace

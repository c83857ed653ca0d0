// The server request wrappers against the embedded service with real data,
// and against canned answers for the layouts the service never sends.
#include "PeticionesPrueba.h"
#include "ServicioEnlatado.h"

#include "client/core/MainMod.h"
#include "client/core/MostrarErrorPeticion.h"
#include "client/core/Puntero.h"
#include "client/core/SubidaRegistrosLocales.h"
#include "client/core/UtilidadesRegistrosLocales.h"
#include "client/core/UtilsGUIPeticiones.h"
#include "client/core/VistaInforme.h"
#include "common/Utilidades.h"
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/catalogo/TareaProgramada.h"

#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QJsonArray>
#include <QTreeWidget>

#include <gtest/gtest.h>

using salvix::test::PeticionesPrueba;
using salvix::test::ServicioEnlatado;

namespace {

// Joins the texts of the first `columnas` columns with '|', so that a whole row compares as one
// string and a failed check prints it readably, as in "Nóminas|...|2|30bytes|Errores en la copia".
QString Fila(const QTreeWidgetItem *f, int columnas)
{
    QStringList textos;
    for (int c = 0; c < columnas; ++c)
        textos << f->text(c);
    return textos.join(QLatin1Char('|'));
}

// Takes the top-level rows in the order shown, so a comparison against a list checks the order and
// the number of rows as well as their texts.
QStringList Filas(const QTreeWidget &lista, int columnas)
{
    QStringList filas;
    for (int i = 0; i < lista.topLevelItemCount(); ++i)
        filas << Fila(lista.topLevelItem(i), columnas);
    return filas;
}

QStringList Items(const QComboBox &combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i)
        items << combo.itemText(i);
    return items;
}

// Adds to the base fixture the ways to swap the session's client, the checks on the recorded
// messages and a local record database. The wrappers read `instalacion.sesion.objCom` at each
// call, so a test changes who answers by replacing that pointer before the call.
class Peticiones : public PeticionesPrueba
{
protected:
    // A client of the canned endpoint as the process-wide client.
    void UsarEnlatado()
    {
        // Only the session's client changes. What a test has stored in the embedded service stays
        // there, but the wrappers no longer see it after this call.
        auto cliente = std::make_shared<nuvex::ClientePeticiones>();
        cliente->HostPrincipal()->setIP(enlatado.Ip());
        cliente->HostPrincipal()->setPuerto(enlatado.Puerto());
        cliente->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        cliente->setUsuario(QStringLiteral("ana"));
        cliente->setClave(QStringLiteral("x"));
        instalacion.sesion.objCom = cliente;
    }
    // The process-wide client with a wrong password: every request is refused.
    QString UsarClaveErronea()
    {
        // Two clients get the same wrong password: one stays in the session for the wrapper under
        // test, the other sends a CON here. Its refusal gives the description the service really
        // uses, so the tests compare the full message without a copy of that text.
        instalacion.sesion.objCom = NuevoCliente(QStringLiteral("clave-equivocada"));
        const nuvex::ClientePeticionesPtr prueba = NuevoCliente(QStringLiteral("clave-equivocada"));
        prueba->setComando(QStringLiteral("CON"));
        EXPECT_FALSE(prueba->Ejecutar());
        return QStringLiteral("[10]: ") + prueba->Errores()->UltimoError()->Descripcion();
    }
    QStringList Mensajes() const { return instalacion.mensajes->Textos(); }
    void ExpectUnErrorMostrado(const QString &texto)
    {
        // Comparing the whole list proves that exactly one message was shown, and the ASSERT keeps
        // the index 0 below valid. A failed ASSERT leaves only this helper; the calling test goes
        // on.
        ASSERT_EQ(Mensajes(), QStringList {texto});
        EXPECT_EQ(instalacion.mensajes->mostrados[0].icono, plataforma::Mensajes::Icono::Error);
        EXPECT_EQ(instalacion.mensajes->mostrados[0].titulo, QStringLiteral("Salvix"));
    }

    // The file is made from the template on the first call of a test, and later calls open the
    // same file. Records saved through one connection can therefore be seen through another.
    std::shared_ptr<dao::Database> BaseLocal()
    {
        const QString ruta = instalacion.Comun() + QStringLiteral("/bqz.mdb");
        if (!QFile::exists(ruta))
            dao::Database::CrearPlantilla(ruta);
        return dao::Database::Abrir(ruta);
    }
    // Each call adds one row to `log` and, for its single entry, one row to `elog`. The tests rely
    // on this when they count both tables to see what a purge removed.
    qint64 GuardarRegistroLocal(
        const std::shared_ptr<dao::Database> &bd, const QString &codigo, const QString &descripcion)
    {
        nuvex::Registro r;
        r.setBD(bd);
        r.setCodigo(codigo);
        r.setDescripcion(descripcion);
        r.setUsuario(QStringLiteral("ana"));
        r.setEquipo(QStringLiteral("PC-ANA"));
        r.AgregarEntrada(std::make_shared<nuvex::EntradaRegistro>(1, QStringLiteral("detalle de ") + descripcion));
        r.Guardar();
        // The id is read after Guardar, since the tests compare it with the ids found in the
        // table.
        return r.Id();
    }
    static qint64 FilasTabla(dao::Database &bd, const QString &tabla)
    {
        // A table name cannot be bound as a parameter, so it is joined into the statement; the
        // callers pass the literals "log" and "elog".
        return bd.AbrirRecordset(QStringLiteral("select count(*) as n from ") + tabla)->Campo("n").toLongLong();
    }

    // Read once for each test, so that the query limits and the expected dates come from the same
    // day.
    const QDate hoy = QDate::currentDate();
    ServicioEnlatado enlatado;
};

// --- MostrarErrorPeticion ------------------------------------------------------

TEST_F(Peticiones, ElErrorDeUnaPeticionMuestraTitularNumeroYDescripcion)
{
    // This client sends nothing. The error is added by hand, so the test pins only the layout of
    // the message: headline, blank line, number in brackets, description.
    nuvex::ClientePeticiones cliente;
    cliente.Errores()->Agregar(40, QStringLiteral("No existe la copia"));
    MostrarErrorPeticion(cliente, QStringLiteral("Titular"));
    ExpectUnErrorMostrado(QStringLiteral("Titular\r\n\r\n[40]: No existe la copia"));
}

// --- CLC -------------------------------------------------------------------------

TEST_F(Peticiones, ElComboTomaLosCatalogosDelServicioYSeleccionaElBuscado)
{
    // Accents, spaces and a dot inside the name must all survive the trip. "Copia.v2" also shows
    // that only the final ".bqc" is taken off the searched name, not everything after the first
    // dot.
    for (const char *nombre : {"Nóminas y más", "Año 2026", "Copia.v2"})
        GuardarCatalogo(QString::fromUtf8(nombre));
    // The service's own answer is the expected list, so the combo must keep its order too.
    const QStringList enServicio = Pedir(QStringLiteral("CLC"), {})->Valor(QStringLiteral("listacats")).split('\n');

    struct Caso
    {
        const char *buscado;
        const char *seleccionado; // nullptr: none
    };
    // The searched name carries the ".bqc" extension and the items do not. A name that is not in
    // the list, or an empty one, must leave no item selected instead of falling back to the first.
    const Caso casos[] = {
        {"Año 2026.bqc", "Año 2026"},
        {"Copia.v2.bqc", "Copia.v2"},
        {"Ninguno.bqc", nullptr},
        {"", nullptr},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.buscado);
        QComboBox combo;
        // An item from an earlier load, which must be gone afterwards: the combo is emptied before
        // it is filled.
        combo.addItem(QStringLiteral("anterior"));
        UtilsGUI::CargarComboCatalogos(instalacion.sesion, &combo, QString::fromUtf8(caso.buscado));
        EXPECT_EQ(Items(combo), enServicio);
        if (caso.seleccionado)
            EXPECT_EQ(combo.currentText(), QString::fromUtf8(caso.seleccionado));
        else
            EXPECT_EQ(combo.currentIndex(), -1);
    }
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Peticiones, ElComboDeUnaRespuestaConLFFinalTieneUnItemVacioYSinNombresPeligrosos)
{
    struct Caso
    {
        const char *listacats;
        QStringList items;
    };
    // A final LF leaves an empty piece, and that piece becomes an item: "Uno\nDos\n" gives three.
    // A wholly empty answer gives no items, not one empty item. Names with a slash, and "." and
    // "..", are left out while their neighbours stay, so the last case keeps only "Bien".
    const Caso casos[] = {
        {"Uno\nDos\n", {"Uno", "Dos", ""}},
        {"", {}},
        {"Uno\n../../etc/passwd\nDos", {"Uno", "Dos"}},
        {"a/b\n.\n..\nBien", {"Bien"}},
    };
    UsarEnlatado();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.listacats);
        enlatado.Aceptar({{"listacats", QString::fromUtf8(caso.listacats)}});
        QComboBox combo;
        UtilsGUI::CargarComboCatalogos(instalacion.sesion, &combo, QStringLiteral("Dos.bqc"));
        EXPECT_EQ(Items(combo), caso.items);
    }
}

TEST_F(Peticiones, UnComboRechazadoQuedaVacioSinMensaje)
{
    // The catalogue does exist in the service, so the empty combo below can only come from the
    // refusal and not from a lack of data.
    GuardarCatalogo(QStringLiteral("Año 2026"));
    UsarClaveErronea();
    QComboBox combo;
    combo.addItem(QStringLiteral("anterior"));
    UtilsGUI::CargarComboCatalogos(instalacion.sesion, &combo, QStringLiteral("Año 2026.bqc"));
    // The old item goes even though the request failed. Unlike the list of copies, the combo
    // reports nothing to the user, so a caller cannot tell a refusal from a service without
    // catalogues.
    EXPECT_EQ(combo.count(), 0);
    EXPECT_TRUE(Mensajes().isEmpty());
}

// Every text of the columns named, and every caption, reads whole in the
// list's own font.
void TextosEnteros(const QTreeWidget &lista, const QList<int> &columnas)
{
    // Captions are checked in every column, but row texts only in the columns the caller names;
    // the others may be cut short.
    for (int c = 0; c < lista.columnCount(); ++c) {
        SCOPED_TRACE(lista.headerItem()->text(c).toStdString());
        EXPECT_GE(lista.columnWidth(c), lista.header()->fontMetrics().horizontalAdvance(lista.headerItem()->text(c)));
        if (!columnas.contains(c))
            continue;
        for (int i = 0; i < lista.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *f = lista.topLevelItem(i);
            // The icon takes its room from the same column, so its width is added to that of the
            // text; a cell without an icon adds nothing.
            const int icono = f->icon(c).isNull() ? 0 : lista.iconSize().width();
            EXPECT_GE(lista.columnWidth(c), lista.fontMetrics().horizontalAdvance(f->text(c)) + icono)
                << f->text(c).toStdString();
        }
    }
}

// --- LC --------------------------------------------------------------------------

TEST_F(Peticiones, LaListaDeCopiasMuestraLasCopiasDelPeriodo)
{
    GuardarCatalogo(QStringLiteral("Año 2026"));
    GuardarCatalogo(QStringLiteral("Nóminas"));
    // The three copies differ in their result, the argument after the files: 0 reads "Copia OK", 1
    // "Errores en la copia" and 2 "Copia incompleta". The sizes try the units, which go by 1000:
    // 1536 bytes show as 1,54KB, 10 + 20 as 30bytes, and 999 is the last value still in bytes.
    const Copia a = HacerCopia(QStringLiteral("Año 2026"), {{"/home/ana/a.txt", QByteArray(1536, 'a')}}, 0, "1002");
    const Copia b = HacerCopia(QStringLiteral("Nóminas"),
        {{"/home/ana/b.txt", QByteArray(10, 'b')}, {"/home/ana/c.txt", QByteArray(20, 'c')}}, 1, "2002");
    const Copia c = HacerCopia(QStringLiteral("Año 2026"), {{"/home/ana/a.txt", QByteArray(999, 'z')}}, 2, "3002");

    QTreeWidget lista;
    // The copies were made just now, so their presence shows that the last day of the period is
    // included.
    UtilsGUI::CargarListaCopias(instalacion.sesion, hoy.addDays(-1), hoy, &lista);
    ASSERT_EQ(Filas(lista, 5),
        (QStringList {
            "Año 2026|" + a.inicio + "|1|1,54KB|Copia OK",
            "Nóminas|" + b.inicio + "|2|30bytes|Errores en la copia",
            "Año 2026|" + c.inicio + "|1|999bytes|Copia incompleta",
        }));
    // Column 0, the catalogue name, is not named here, so only its caption has to fit.
    TextosEnteros(lista, {1, 2, 3, 4});
    const Copia copias[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const QTreeWidgetItem *fila = lista.topLevelItem(i);
        // The row keeps the ids of the copy and of its record as "idBackup,idLog" in hidden data;
        // none of the visible columns holds them.
        EXPECT_EQ(fila->data(0, VistaInforme::RolEtiqueta).toString(), copias[i].idBackup + "," + copias[i].idLog);
        // Icon "11" is for a clean result alone; errors and an incomplete copy share "12".
        EXPECT_EQ(fila->data(0, VistaInforme::RolIcono).toString(), i == 0 ? "11" : "12");
    }
    EXPECT_FALSE(Puntero::EsOcupado());

    // A period that ends two days ago holds none of these copies. That is an empty list, not an
    // error, so no message may appear.
    QTreeWidget pasado;
    UtilsGUI::CargarListaCopias(instalacion.sesion, hoy.addDays(-30), hoy.addDays(-2), &pasado);
    EXPECT_EQ(pasado.topLevelItemCount(), 0);
    EXPECT_TRUE(Mensajes().isEmpty());
}

TEST_F(Peticiones, LaListaDeCopiasSigueLosLimitesDeSusRegistros)
{
    // The answer names its own separator in "frontera", and the same one stands between fields and
    // between records. Records are told apart only by counting seven fields: name, start, files,
    // size, copy id, record id and result.
    const QString f = QStringLiteral("<|f|>");
    const QString r1 = QStringList {"A", "2026-03-01 10:00:00", "3", "1536", "7", "70", "0"}.join(f);
    // Result 7 fits in a byte but has no text of its own, so the row is kept with an empty last
    // column.
    const QString r2 = QStringList {"B", "2026-03-02 10:00:00", "4", "10", "8", "80", "7"}.join(f);
    struct Caso
    {
        const char *nombre;
        QString lista;
        QStringList filas;
    };
    // A final separator adds no row. A record with fewer than seven fields, such as "C", "x", "1",
    // gives no row, and neither does one whose result is not a number from 0 to 255, such as "x"
    // or "256". The rows read before it stay in the list, and no message is shown.
    const Caso casos[] = {
        {"dos registros", r1 + f + r2, {"A|2026-03-01 10:00:00|3|1,54KB|Copia OK", "B|2026-03-02 10:00:00|4|10bytes|"}},
        {"separador final", r1 + f + r2 + f,
            {"A|2026-03-01 10:00:00|3|1,54KB|Copia OK", "B|2026-03-02 10:00:00|4|10bytes|"}},
        {"registro corto", r1 + f + "C" + f + "x" + f + "1", {"A|2026-03-01 10:00:00|3|1,54KB|Copia OK"}},
        {"resultado no byte", r1 + f + QStringList {"C", "d", "1", "1", "9", "90", "x"}.join(f),
            {"A|2026-03-01 10:00:00|3|1,54KB|Copia OK"}},
        {"resultado 256", QStringList {"C", "d", "1", "1", "9", "90", "256"}.join(f), {}},
        {"vacia", "", {}},
    };
    UsarEnlatado();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        enlatado.Aceptar({{"frontera", f}, {"lista_catalogos", caso.lista}});
        QTreeWidget lista;
        UtilsGUI::CargarListaCopias(instalacion.sesion, hoy, hoy, &lista);
        EXPECT_EQ(Filas(lista, 5), caso.filas);
        // Only the first two cases give a second row. It is the one with the unknown result 7,
        // which takes the same icon as a failed copy.
        if (lista.topLevelItemCount() > 1) {
            EXPECT_EQ(lista.topLevelItem(1)->data(0, VistaInforme::RolIcono).toString(), "12");
            EXPECT_EQ(lista.topLevelItem(1)->data(0, VistaInforme::RolEtiqueta).toString(), "8,80");
        }
        EXPECT_FALSE(Puntero::EsOcupado());
    }
    EXPECT_TRUE(Mensajes().isEmpty());
    const QList<QJsonObject> enviadas = enlatado.Peticiones();
    // Without this check an empty list of requests would make the index 0 below invalid.
    ASSERT_FALSE(enviadas.isEmpty());
    EXPECT_EQ(enviadas[0]["comando"].toString(), "LC");
    EXPECT_EQ(enviadas[0]["parametros"].toObject()["fecha_desde"].toString(), hoy.toString("yyyy-MM-dd"));
}

TEST_F(Peticiones, UnaListaDeCopiasRechazadaMuestraElErrorDeComunicacion)
{
    // Must run before the wrapper is called, since it also puts the refused client in the session.
    const QString error = UsarClaveErronea();
    QTreeWidget lista;
    UtilsGUI::CargarListaCopias(instalacion.sesion, hoy, hoy, &lista);
    ExpectUnErrorMostrado("Ha ocurrido un error en la comunicación con el servidor\r\n\r\n" + error);
    EXPECT_EQ(lista.topLevelItemCount(), 0);
    // The busy pointer is set for the time of the request, and the way out through an error must
    // restore it as well.
    EXPECT_FALSE(Puntero::EsOcupado());
}

// --- OCB -------------------------------------------------------------------------

TEST_F(Peticiones, ElCatalogoDeUnaCopiaTraeSusArchivosConNombresAcentuadosYBlancos)
{
    GuardarCatalogo(QStringLiteral("Año 2026"));
    // The first file carries a fixed modification time so that it can be compared exactly below;
    // the second leaves it to the helper's default.
    const Copia copia = HacerCopia(QStringLiteral("Año 2026"),
        {{"/home/ana/Documentos/Año 2026/informe final.txt", QByteArray(1536, 'a'), "2026-02-03 04:05:06"},
            {"/home/ana/Música/canción nº 1.mp3", QByteArray(7, 'm')}},
        0, "1002");
    const nuvex::CatalogoCopiaPtr catalogo = UtilsGUI::ObtenerCatalogoCopia(instalacion.sesion, copia.idBackup);
    ASSERT_TRUE(catalogo);
    EXPECT_EQ(catalogo->NumArchivos(), 2);
    // The files of a stored copy arrive unselected: two files, none chosen.
    EXPECT_EQ(catalogo->NumSeleccionados(), 0);

    // The file is reached through its folder, so this also checks that the full path was split at
    // the last slash and that the blanks in both parts were kept.
    const nuvex::ArchivoCatalogoPtr informe
        = catalogo->Carpeta("/home/ana/Documentos/Año 2026")->Archivo("informe final.txt");
    EXPECT_EQ(informe->TipoCopia(), "Completa");
    EXPECT_EQ(informe->TamanoDescarga(), "1536");
    EXPECT_EQ(informe->TamanoReal(), "1536");
    EXPECT_EQ(informe->Campo4(), 1);
    EXPECT_EQ(informe->Campo9(), 420);
    EXPECT_EQ(informe->FhModificado(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
    EXPECT_TRUE(informe->FechaCampo6().isValid());
    EXPECT_GT(informe->IdVersion(), 0);
    EXPECT_EQ(informe->Ruta(), "/home/ana/Documentos/Año 2026/informe final.txt");
    const nuvex::ArchivoCatalogoPtr cancion = catalogo->Carpeta("/home/ana/Música")->Archivo("canción nº 1.mp3");
    EXPECT_EQ(cancion->TamanoReal(), "7");
    EXPECT_NE(cancion->Campo2(), informe->Campo2());
}

// A refusal must not pass for an empty stored copy: the caller hears of it.
TEST_F(Peticiones, UnCatalogoDeCopiaRechazadoMuestraElErrorYNoDaCatalogo)
{
    // Starts as false, so the true expected below must have been written by the call.
    bool rechazada = false;
    EXPECT_FALSE(UtilsGUI::ObtenerCatalogoCopia(instalacion.sesion, QStringLiteral("999"), &rechazada));
    EXPECT_TRUE(rechazada);
    ASSERT_EQ(Mensajes().size(), 1);
    // Only the start is compared: number 40 is the point here, and the description after it is the
    // service's own.
    EXPECT_TRUE(Mensajes()[0].startsWith("Ha ocurrido un error en la comunicación con el servidor\r\n\r\n[40]: "));
    EXPECT_FALSE(Puntero::EsOcupado());

    // Without a client no request is made: the result is null, but it is no refusal and no second
    // message appears. The flag still holds true from the call before, so this also shows that the
    // function resets it.
    instalacion.sesion.objCom.reset();
    EXPECT_FALSE(UtilsGUI::ObtenerCatalogoCopia(instalacion.sesion, QStringLiteral("1"), &rechazada));
    EXPECT_FALSE(rechazada);
    EXPECT_EQ(Mensajes().size(), 1);
}

// --- CCL ------------------------------------------------------------------------

TEST_F(Peticiones, ElRegistroDeEventosSubeLosRegistrosLocalesYLosPurga)
{
    GuardarCatalogo(QStringLiteral("Año 2026"));
    // This copy leaves a record with code 2002 in the service itself. The final list must
    // therefore mix one record that was already there with the three sent from the local database.
    HacerCopia(QStringLiteral("Año 2026"), {{"/home/ana/a.txt", QByteArray(5, 'a')}}, 1, "2002");
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    GuardarRegistroLocal(bd, "1006", "Catálogo guardado: Año 2026");
    GuardarRegistroLocal(bd, "2007", "Catálogo borrado: Nóminas");
    GuardarRegistroLocal(bd, "3009", "Clave de cifrado");

    QTreeWidget lista;
    // A row from an earlier query, which the load must remove; otherwise it would turn up among
    // the rows compared below.
    lista.addTopLevelItem(new QTreeWidgetItem(QStringList {"viejo"}));
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);
    EXPECT_TRUE(Mensajes().isEmpty());
    // Both tables must be empty. Leaving rows in `elog` would keep entries whose record is gone.
    EXPECT_EQ(FilasTabla(*bd, "log"), 0);
    EXPECT_EQ(FilasTabla(*bd, "elog"), 0);

    // Row text, icon, description (column 2), user, computer.
    QStringList vistas;
    for (int i = 0; i < lista.topLevelItemCount(); ++i) {
        const QTreeWidgetItem *f = lista.topLevelItem(i);
        vistas << f->text(0) + "|" + f->data(0, VistaInforme::RolIcono).toString() + "|" + f->text(2) + "|" + f->text(3)
                + "|" + f->text(4);
        EXPECT_FALSE(f->data(0, VistaInforme::RolEtiqueta).toString().isEmpty());
        EXPECT_TRUE(f->text(1).startsWith(hoy.toString("yyyy-MM-dd")));
    }
    TextosEnteros(lista, {0, 1});
    // Sorted so that the comparison does not depend on the order of the rows, which is not what
    // this test checks.
    vistas.sort();
    // The first digit of the code sets the level: 1 gives icon "g" and the plain description, 2
    // gives "h" and the prefix "Aviso en ", 3 gives "i" and "Error en ". So 2007 reads "Aviso en
    // Catálogo borrado: Nóminas".
    EXPECT_EQ(vistas,
        (QStringList {"1006|g|Catálogo guardado: Año 2026|ana|PC-ANA", "2002|h|Aviso en Copia de Año 2026|ana|PC-ANA",
            "2007|h|Aviso en Catálogo borrado: Nóminas|ana|PC-ANA", "3009|i|Error en Clave de cifrado|ana|PC-ANA"}));

    // Only errors; the records went once.
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, false, false, true, bd);
    EXPECT_EQ(Filas(lista, 1), QStringList {"3009"});
    EXPECT_FALSE(Puntero::EsOcupado());
}

// The service took the records but this workstation cannot delete them:
// its answer is still shown, the failure is said, and the next query sends
// them again without the service keeping them twice.
TEST_F(Peticiones, UnaPurgaLocalFallidaMuestraLaListaYNoDuplicaEnElServicio)
{
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    GuardarRegistroLocal(bd, "1006", "Catálogo guardado: Año 2026");
    // The trigger makes SQLite abort each DELETE on `log`, while reading still works. The upload
    // therefore succeeds and only the purge after it fails.
    bd->Ejecutar("CREATE TRIGGER sin_borrar BEFORE DELETE ON log BEGIN SELECT RAISE(ABORT, 'disco protegido'); END");

    QTreeWidget lista;
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);
    EXPECT_EQ(Filas(lista, 1), QStringList {"1006"});
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].startsWith(
        "Los registros locales se enviaron al servicio, pero no se pudieron borrar de este equipo:"));
    // The cause given by the database must reach the user, not just the general sentence.
    EXPECT_TRUE(Mensajes()[0].contains("disco protegido"));
    // The record is still here after the failed purge, and this is what makes the next query send
    // it again.
    EXPECT_EQ(FilasTabla(*bd, "log"), 1);
    EXPECT_FALSE(Puntero::EsOcupado());

    bd->Ejecutar("DROP TRIGGER sin_borrar");
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);
    EXPECT_EQ(Filas(lista, 1), QStringList {"1006"}) << "sent twice, kept once";
    EXPECT_EQ(FilasTabla(*bd, "log"), 0);
}

TEST_F(Peticiones, SinRegistrosLocalesNoSeEnviaNadaYUnRechazoLosConserva)
{
    UsarEnlatado();
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    // An empty list is a valid answer, so the first query counts as accepted.
    enlatado.Aceptar({{"listacablog", ""}});
    QTreeWidget lista;
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);
    ASSERT_EQ(enlatado.Peticiones().size(), 1);
    // With nothing to send the parameter is left out altogether, not sent as an empty string.
    EXPECT_FALSE(enlatado.Peticiones()[0]["parametros"].toObject().contains("datoslog"));

    GuardarRegistroLocal(bd, "1006", "Catálogo guardado");
    enlatado.Rechazar(30, QStringLiteral("Registro ilegible"));
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);
    ASSERT_EQ(enlatado.Peticiones().size(), 2);
    const QJsonObject enviados = enlatado.Peticiones()[1]["parametros"].toObject();
    // Serialising again after the request gives the same text only because the refusal left the
    // local rows untouched.
    EXPECT_EQ(enviados["datoslog"].toString(), Utilidades::SerializarLogLocal(bd));
    // Every record, the last one included, is closed by a blank line; a reader drops a last record
    // that lacks it.
    EXPECT_TRUE(enviados["datoslog"].toString().endsWith("\r\n\r\n"));
    EXPECT_EQ(enviados["log_mostrar_info"].toString(), "1");
    ExpectUnErrorMostrado("Ha ocurrido un error en la comunicación con el servidor\r\n\r\n[30]: Registro ilegible");
    // The purge runs only after the service has accepted the records. Deleting them before, or in
    // spite of a refusal, would lose them for good.
    EXPECT_EQ(FilasTabla(*bd, "log"), 1);
    EXPECT_EQ(FilasTabla(*bd, "elog"), 1);
    EXPECT_FALSE(Puntero::EsOcupado());
}

TEST_F(Peticiones, UnRegistroGuardadoMientrasSeSubeLaListaSeConserva)
{
    UsarEnlatado();
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    GuardarRegistroLocal(bd, "1006", "enviado");
    // Filled in by the callback below while the request is being served, and compared at the end
    // with the only id left.
    qint64 tardio = 0;
    // The scheduler, with its own connection, saves a record while the
    // request is on its way.
    enlatado.AlRecibir([&](const QJsonObject &) {
        // At this point the request text is already built but the purge has not run, so the new
        // record is in the table without having been sent. Opening the file by its path gives a
        // connection apart from the one the wrapper is using.
        tardio = GuardarRegistroLocal(dao::Database::Abrir(bd->Ruta()), "1015", "durante la subida");
    });
    enlatado.Aceptar({{"listacablog", ""}});
    QTreeWidget lista;
    UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, bd);

    // `value(0)` gives an empty object when no request arrived, so the checks below fail plainly
    // instead of reading past the end of the list.
    const QString enviado = enlatado.Peticiones().value(0)["parametros"].toObject()["datoslog"].toString();
    EXPECT_TRUE(enviado.contains(QStringLiteral("enviado")));
    EXPECT_FALSE(enviado.contains(QStringLiteral("durante")));
    // The purge must delete by the ids that were sent. Emptying the whole table would also remove
    // the late record, which the service never received.
    const auto ids = bd->AbrirRecordset("select id from log");
    ASSERT_EQ(ids->NumeroRegistros(), 1);
    EXPECT_EQ(ids->Campo("id").toLongLong(), tardio);
    EXPECT_EQ(FilasTabla(*bd, "elog"), 1);
}

TEST_F(Peticiones, LaSubidaPurgaSoloLosRegistrosEnviados)
{
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    const qint64 enviado = GuardarRegistroLocal(bd, "1006", "antes");
    // The order of calls matters: Preparar fixes which records are sent, the request goes out, and
    // Confirmar deletes just those once the service has accepted them.
    SubidaRegistrosLocales subida(bd);
    subida.Preparar();
    EXPECT_TRUE(subida.DebeEnviarse());
    EXPECT_EQ(subida.Ids(), QList<qint64> {enviado});
    // The scheduler saves a record while the request is on its way.
    const qint64 tardio = GuardarRegistroLocal(bd, "1015", "durante");
    // The return value is the number of records deleted: one, although the table holds two at this
    // moment.
    EXPECT_EQ(subida.Confirmar(), 1);

    const auto ids = bd->AbrirRecordset("select id from log");
    ASSERT_EQ(ids->NumeroRegistros(), 1);
    EXPECT_EQ(ids->Campo("id").toLongLong(), tardio);
    EXPECT_EQ(FilasTabla(*bd, "elog"), 1);

    // Built while a record still exists, but Preparar runs after the delete and finds none. The
    // set is fixed by Preparar, not by the constructor. Confirmar on an empty set deletes nothing
    // and returns 0.
    SubidaRegistrosLocales vacia(bd);
    bd->Ejecutar("delete from log");
    vacia.Preparar();
    EXPECT_FALSE(vacia.DebeEnviarse());
    EXPECT_EQ(vacia.Confirmar(), 0);
}

TEST_F(Peticiones, ElVaciadoLocalBorraAmbasTablas)
{
    const std::shared_ptr<dao::Database> bd = BaseLocal();
    GuardarRegistroLocal(bd, "1006", "uno");
    GuardarRegistroLocal(bd, "1006", "dos");
    EXPECT_TRUE(Utilidades::VaciarLogLocal(*bd));
    EXPECT_EQ(FilasTabla(*bd, "log"), 0);
    EXPECT_EQ(FilasTabla(*bd, "elog"), 0);
    // With one of its tables missing the emptying cannot finish. It must report that by returning
    // false, not by throwing.
    bd->Ejecutar("drop table elog");
    EXPECT_FALSE(Utilidades::VaciarLogLocal(*bd));
}

TEST_F(Peticiones, LosRegistrosDeUnaRespuestaSinCierreONivelDesconocido)
{
    // Builds one record as nine lines joined by CRLF, without the blank line that closes it, so
    // that each case decides whether the record is closed.
    const auto registro = [](const char *id, const char *codigo) {
        return QStringList {id, "desc " + QString(id), codigo, "PC", "ana", "0", "1", "local", "2026-03-01 10:00:00"}
            .join("\r\n");
    };
    struct Caso
    {
        const char *nombre;
        QString listacablog;
        QStringList filas; // text|icon|description
    };
    // An unclosed last record is dropped. A code of unknown level, 9001, is still listed, with its
    // plain description and no icon. A short record ends the reading: in the last case record 3 is
    // complete, yet it does not appear because it comes after the short one.
    const Caso casos[] = {
        {"último sin cierre", registro("1", "1006") + "\r\n\r\n" + registro("2", "3002"), {"1006|g|desc 1"}},
        {"nivel desconocido", registro("1", "2007") + "\r\n\r\n" + registro("2", "9001") + "\r\n\r\n",
            {"2007|h|Aviso en desc 1", "9001||desc 2"}},
        {"registro corto", registro("1", "1006") + "\r\n\r\nx\r\ny\r\n\r\n" + registro("3", "1006") + "\r\n\r\n",
            {"1006|g|desc 1"}},
    };
    UsarEnlatado();
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        enlatado.Aceptar({{"listacablog", caso.listacablog}});
        QTreeWidget lista;
        // A null database is allowed: there is nothing to send or purge, and the answer is loaded
        // just the same.
        UtilsGUI::CargarListaRegistros(instalacion.sesion, hoy, hoy, &lista, true, true, true, nullptr);
        QStringList filas;
        for (int i = 0; i < lista.topLevelItemCount(); ++i) {
            const QTreeWidgetItem *f = lista.topLevelItem(i);
            filas << f->text(0) + "|" + f->data(0, VistaInforme::RolIcono).toString() + "|" + f->text(2);
        }
        EXPECT_EQ(filas, caso.filas);
    }
}

// --- CL ---------------------------------------------------------------------------

TEST_F(Peticiones, ElDetalleDeUnRegistroSeCargaDeLaRespuesta)
{
    GuardarCatalogo(QStringLiteral("Año 2026"));
    const Copia copia = HacerCopia(QStringLiteral("Año 2026"), {{"/home/ana/a.txt", QByteArray(5, 'a')}}, 0, "1002");
    // The detail is asked for with the record id of the copy, not with the id of the copy itself.
    const nuvex::RegistroPtr registro = UtilsGUI::ObtenerDetalleLog(instalacion.sesion, copia.idLog);
    ASSERT_TRUE(registro);
    EXPECT_EQ(registro->Codigo(), "1002");
    EXPECT_EQ(registro->Descripcion(), "Copia de Año 2026");
    ASSERT_EQ(registro->NumEntradas(), 1);
    // Entries are numbered from 1, so with a single entry the valid index is 1.
    EXPECT_EQ(registro->Entradas(1)->Texto(), "Archivo copiado: informe");
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_FALSE(Puntero::EsOcupado());
}

TEST_F(Peticiones, UnDetalleRechazadoMuestraElErrorYNoDaRegistro)
{
    EXPECT_FALSE(UtilsGUI::ObtenerDetalleLog(instalacion.sesion, QStringLiteral("987654")));
    ASSERT_EQ(Mensajes().size(), 1);
    EXPECT_TRUE(Mensajes()[0].startsWith("Ha ocurrido un error en la comunicación con el servidor\r\n\r\n[40]: "));
    EXPECT_FALSE(Puntero::EsOcupado());

    // Having no client is reported here, unlike in the request for a copy's catalogue, which stays
    // silent. It shows as runtime error 91 with a different headline, so the count rises from one
    // message to two.
    instalacion.sesion.objCom.reset();
    EXPECT_FALSE(UtilsGUI::ObtenerDetalleLog(instalacion.sesion, QStringLiteral("1")));
    ASSERT_EQ(Mensajes().size(), 2);
    EXPECT_TRUE(Mensajes()[1].startsWith("Se produjo el siguiente error: \r\n\r\nErr Núm. 91 "));
}

TEST_F(Peticiones, UnDetalleIlegibleDaUnRegistroVacio)
{
    UsarEnlatado();
    enlatado.Aceptar({{"mclog", "esto no es un registro"}});
    const nuvex::RegistroPtr registro = UtilsGUI::ObtenerDetalleLog(instalacion.sesion, QStringLiteral("5"));
    // An answer that was accepted but cannot be read gives an empty record, not null. Null stands
    // for a failed request, so a caller that needs the content must look at the record itself.
    ASSERT_TRUE(registro);
    EXPECT_EQ(registro->Codigo(), "");
    const QJsonObject enviada = enlatado.Peticiones().value(0);
    EXPECT_EQ(enviada["comando"].toString(), "CL");
    // Comparing the whole object shows that `idlog` is the only parameter sent.
    EXPECT_EQ(enviada["parametros"].toObject(), (QJsonObject {{"idlog", "5"}}));
}

// --- GT ---------------------------------------------------------------------------

TEST_F(Peticiones, LaTareaSeEnviaOSeQuitaDelServicio)
{
    GuardarCatalogo(QStringLiteral("Año 2026"));
    // Reads the schedules straight from the service's database file, so the check does not depend
    // on another request. Sorting by name keeps the result stable.
    const auto programaciones = [this] {
        const auto bd = dao::Database::Abrir(instalacion.Repositorio() + "/repositorio.db", true);
        QStringList textos;
        const auto rs = bd->AbrirRecordset("select nombre, texto from programaciones order by nombre");
        for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente())
            textos << rs->Campo("nombre").toString() + "=" + rs->Campo("texto").toString();
        return textos;
    };
    auto tarea = std::make_shared<nuvex::TareaProgramada>();
    tarea->setNombre(QStringLiteral("Año 2026"));
    tarea->setPeriodicidad(nuvex::TareaProgramada::PeriodicidadSemanal);
    // When there is a task its own name counts and the last argument is ignored: the schedule is
    // stored under "Año 2026", not "otro nombre".
    UtilsGUI::EnviarTarea(instalacion.sesion, tarea, QStringLiteral("otro nombre"));
    EXPECT_EQ(programaciones(), QStringList {"Año 2026=" + tarea->Serializado()});

    // A null task means removal, and here the last argument says which catalogue loses its
    // schedule.
    UtilsGUI::EnviarTarea(instalacion.sesion, nullptr, QStringLiteral("Año 2026"));
    EXPECT_TRUE(programaciones().isEmpty());
    EXPECT_TRUE(Mensajes().isEmpty());

    // Only the one parameter goes.
    UsarEnlatado();
    // Each request uses up one canned answer, so two are queued for the two calls below.
    enlatado.Aceptar({});
    enlatado.Aceptar({});
    UtilsGUI::EnviarTarea(instalacion.sesion, tarea, QStringLiteral("otro nombre"));
    UtilsGUI::EnviarTarea(instalacion.sesion, nullptr, QStringLiteral("Año 2026"));
    ASSERT_EQ(enlatado.Peticiones().size(), 2);
    EXPECT_EQ(enlatado.Peticiones()[0]["parametros"].toObject(), (QJsonObject {{"tarea", tarea->Serializado()}}));
    EXPECT_EQ(enlatado.Peticiones()[1]["parametros"].toObject(), (QJsonObject {{"catalogo", "Año 2026"}}));
}

TEST_F(Peticiones, UnaTareaRechazadaMuestraElErrorDeComunicacion)
{
    const QString error = UsarClaveErronea();
    UtilsGUI::EnviarTarea(instalacion.sesion, nullptr, QStringLiteral("Año 2026"));
    // The headline says "de comunicación", not "en la comunicación" as in the queries above. The
    // text is compared whole, so the two wordings cannot be swapped.
    ExpectUnErrorMostrado("Ha ocurrido un error de comunicación con el servidor\r\n\r\n" + error);

    // Without a client this call throws instead of showing a message, so the caller has to be
    // ready for the exception.
    instalacion.sesion.objCom.reset();
    EXPECT_THROW(
        UtilsGUI::EnviarTarea(instalacion.sesion, nullptr, QStringLiteral("Año 2026")), Utilidades::ErrorEjecucion);
}

// --- GCSM ---------------------------------------------------------------------------

class ConfigServidor : public Peticiones
{
protected:
    // Builds a full set of settings that reach the embedded service through the "local" host. Only
    // the main port can be changed, which lets a test spoil that one value and leave the rest
    // valid.
    std::unique_ptr<nuvex::Configuracion> Config(const QString &puerto = QStringLiteral("0"))
    {
        auto resultado = std::make_unique<nuvex::Configuracion>();
        nuvex::Configuracion &config = *resultado;
        config.setArchivoMaster(instalacion.Plantilla());
        config.setServidor(QStringLiteral("local"));
        config.setAppSufijo(QStringLiteral("salvix"));
        config.setPuerto(puerto);
        config.setServidorAlt(QStringLiteral("local"));
        config.setAppSufijoAlt(QStringLiteral("salvix"));
        config.setPuertoAlt(QStringLiteral("0"));
        config.setUsuario(QStringLiteral("ana"));
        config.ClaveServicio()->setValor(QString::fromLatin1(kClave));
        config.setEmailGrupoA(QStringLiteral("ana@ejemplo.es"));
        config.setPropNotiGrupoA(5);
        config.setEmailGrupoB(QStringLiteral("jefa@ejemplo.es"));
        config.setPropNotiGrupoB(2);
        return resultado;
    }
    QString Guardado()
    {
        const auto r = Pedir(QStringLiteral("OCSM"), {});
        return QStringList {r->Valor("grupoa_email"), r->Valor("grupoa_prop_noti"), r->Valor("grupob_email"),
            r->Valor("grupob_prop_noti"), r->Valor("exceso_cuota")}
            .join('|');
    }
};

TEST_F(ConfigServidor, LaConfiguracionDelServidorSeGuardaConElClienteGlobal)
{
    // Kept so that the test can check afterwards that the session still holds this very object and
    // not a new client with equal values.
    const nuvex::ClientePeticionesPtr global = instalacion.sesion.objCom;
    const auto config = Config();
    // The passed settings only give the values: the global client's endpoint stays.
    config->setServidor(QStringLiteral("no-existe.invalid"));
    EXPECT_TRUE(UtilsGUI::GuardarConfigServidor(instalacion.sesion, *config, QStringLiteral("0")));
    EXPECT_EQ(instalacion.sesion.objCom, global);
    EXPECT_EQ(Guardado(), "ana@ejemplo.es|5|jefa@ejemplo.es|2|0");
    EXPECT_TRUE(Mensajes().isEmpty());
    EXPECT_FALSE(Puntero::EsOcupado());
}

TEST_F(ConfigServidor, SinClienteGlobalSeCreaDeLaConfiguracionYSeQueda)
{
    // Without a session client the settings also have to provide the connection, not only the
    // values to save.
    instalacion.sesion.objCom.reset();
    EXPECT_TRUE(UtilsGUI::GuardarConfigServidor(instalacion.sesion, *Config(), QStringLiteral("0")));
    ASSERT_TRUE(instalacion.sesion.objCom);
    EXPECT_EQ(instalacion.sesion.objCom->HostPrincipal()->IP(), "local");
    EXPECT_EQ(instalacion.sesion.objCom->Usuario(), "ana");
    EXPECT_EQ(instalacion.sesion.objCom->Hosts().size(), 1); // the central host of the template
    EXPECT_EQ(Guardado(), "ana@ejemplo.es|5|jefa@ejemplo.es|2|0");
}

TEST_F(ConfigServidor, UnaConfiguracionRechazadaOUnPuertoErroneo)
{
    // The settings carry the right password and the session's client the wrong one. The refusal
    // thus shows that an existing client is used with its own credentials.
    const QString error = UsarClaveErronea();
    EXPECT_FALSE(UtilsGUI::GuardarConfigServidor(instalacion.sesion, *Config(), QStringLiteral("0")));
    ExpectUnErrorMostrado("Ha ocurrido un error de comunicación con el servidor\r\n\r\n" + error);
    EXPECT_FALSE(Puntero::EsOcupado());

    // An empty text, a word, and a number above 65535, the highest port there is.
    for (const char *puerto : {"", "puerto", "70000"}) {
        SCOPED_TRACE(puerto);
        // Each pass leaves a new client in the session. Without this reset the next pass would use
        // that client, never read the port from the settings, and not throw.
        instalacion.sesion.objCom.reset();
        EXPECT_THROW(UtilsGUI::GuardarConfigServidor(
                         instalacion.sesion, *Config(QString::fromLatin1(puerto)), QStringLiteral("0")),
            Utilidades::ErrorEjecucion);
        EXPECT_TRUE(instalacion.sesion.objCom); // made before the fault, it stays
        // The exception leaves the function halfway, and the busy pointer must be restored on that
        // way out too.
        EXPECT_FALSE(Puntero::EsOcupado());
    }
}

} // namespace

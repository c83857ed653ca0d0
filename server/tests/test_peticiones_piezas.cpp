// Pieces one at a time and in lotes: statuses, quota, packs and their
// compaction.
#include "LotePrueba.h"

#include "server/ErrorPeticion.h"
#include "testsupport/DiscoLlenoSqlite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <sys/stat.h>

#include <cerrno>

using namespace prueba;
using servicio::Servicio;

namespace {

// --- pieces ------------------------------------------------------------------

TEST_F(ServicioPrueba, PieceRequestsStatusesAndIsolation)
{
    const QByteArray datos("datos de ana");
    const QString id = IdPieza(datos);
    const QString sesion = ana->Sesion();
    struct Caso
    {
        const char *nombre;
        Servicio::Resultado resultado;
        int estado;
        // Zero stands for an answer whose error number is not looked at, which is how the
        // successful rows are marked.
        int errnum;
    };
    // The calls run while this array is being filled, in the order written, so a row sees what the
    // rows above it left: "repetida" gets 200 only because "nueva" stored the piece first. Moving
    // rows changes the results. The path-like identifier is three characters plus 61, 64 in all,
    // so it is refused for its characters and not for its length.
    const Caso casos[] = {
        {"nueva", servicio->PonerPieza(sesion, id, datos), 201, 0},
        {"repetida", servicio->PonerPieza(sesion, id, datos), 200, 0},
        {"existe", servicio->ExistePieza(sesion, id), 200, 0},
        {"no existe", servicio->ExistePieza(sesion, QString(64, QLatin1Char('0'))), 404, 40},
        {"id corto", servicio->PonerPieza(sesion, QStringLiteral("abc"), datos), 400, 30},
        {"id con barra", servicio->ObtenerPieza(sesion, QStringLiteral("../") + id.left(61)), 400, 30},
        {"id en mayúsculas", servicio->ObtenerPieza(sesion, id.toUpper()), 400, 30},
        {"demasiado grande", servicio->PonerPieza(sesion, id, QByteArray(5 * 1024 * 1024 + 1, 'x')), 413, 30},
        {"vacía", servicio->PonerPieza(sesion, QString(64, QLatin1Char('1')), QByteArray()), 400, 30},
        {"la vacía no quedó", servicio->ExistePieza(sesion, QString(64, QLatin1Char('1'))), 404, 40},
        {"sin sesión", servicio->ObtenerPieza(QString(), id), 401, 10},
        {"sesión desconocida", servicio->ObtenerPieza(QString(64, QLatin1Char('e')), id), 401, 11},
        {"otra cuenta", servicio->ObtenerPieza(beto->Sesion(), id), 404, 40},
        {"con clave", servicio->ObtenerPieza(servicio::Credenciales {{}, QStringLiteral("ana"), kClaveAna}, id), 200,
            0},
        {"clave errónea",
            servicio->ExistePieza(servicio::Credenciales {{}, QStringLiteral("ana"), QStringLiteral("mala")}, id), 401,
            10},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(c.resultado.estado, c.estado) << c.resultado.cuerpo.constData();
        if (c.errnum != 0) {
            EXPECT_EQ(ClienteServicio::Leer(c.resultado.cuerpo).errnum, c.errnum);
        }
    }
    // Read back after all the refusals above, to show that neither the oversized upload under this
    // same identifier nor the repeated one changed the stored bytes.
    EXPECT_EQ(servicio->ObtenerPieza(sesion, id).cuerpo, datos);
    // The same identifier in another account is that account's own piece.
    EXPECT_EQ(servicio->PonerPieza(beto->Sesion(), id, "otro contenido").estado, 201);
    // The two accounts hold different bytes under one identifier, so a store shared between them
    // would show here as the wrong content, which equal bytes would hide.
    EXPECT_EQ(servicio->ObtenerPieza(sesion, id).cuerpo, datos);
    EXPECT_EQ(servicio->ObtenerPieza(beto->Sesion(), id).cuerpo, "otro contenido");
}

TEST_F(ServicioPrueba, UploadsPastTheQuotaAreRefused)
{
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, 1000, &error));
    ClienteServicio cliente(*servicio, QStringLiteral("ana"), kClaveAna);
    const QByteArray a(600, 'a'), b(600, 'b');
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(a), a).estado, 201);
    // 600 bytes are already in use out of 1000, and another 600 would make 1200, so this upload is
    // refused although it would fit in an empty account.
    const Servicio::Resultado r = servicio->PonerPieza(cliente.Sesion(), IdPieza(b), b);
    EXPECT_EQ(r.estado, 507);
    EXPECT_EQ(ClienteServicio::Leer(r.cuerpo).errnum, 50);
    EXPECT_EQ(servicio->ExistePieza(cliente.Sesion(), IdPieza(b)).estado, 404);
    // A piece stored already takes no more room.
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(a), a).estado, 200);
    // Only the first upload counts: the refused piece and the repeated one add nothing to the 600.
    EXPECT_EQ(cliente.Pedir(QStringLiteral("ODS")).Campo("cuota_usada"), "600");
    // An authorised excess (in GB) lets it through.
    ASSERT_TRUE(cliente
                    .Pedir(QStringLiteral("GCSM"),
                        {{"grupoa_email", ""}, {"grupoa_prop_noti", "0"}, {"grupob_email", ""},
                            {"grupob_prop_noti", "0"}, {"exceso_cuota", "1"}})
                    .ok);
    // The very upload refused before now passes, so the refusal left nothing behind that blocks a
    // second try.
    EXPECT_EQ(servicio->PonerPieza(cliente.Sesion(), IdPieza(b), b).estado, 201);
}

TEST_F(LotePrueba, EpzAnswersTheMissingPiecesInOrderAndChecksTheList)
{
    const QString a = Pieza(*ana, "a"), b = Pieza(*ana, "b");
    const QString x = IdPieza("x"), y = IdPieza("y");
    struct Caso
    {
        const char *nombre;
        QString lista;
        QString faltan; // the answer, or the position the refusal names
        bool ok;
    };
    // This table holds only the input, and the requests go out in the loop below. That lets the
    // piece of the other account be stored after the table is built and still before the row that
    // asks for it.
    const Caso casos[] = {
        {"todas guardadas", a + '\n' + b, QString(), true},
        {"mezcla en orden", y + '\n' + a + '\n' + x, y + '\n' + x, true},
        {"otra cuenta no cuenta", IdPieza("solo de beto"), IdPieza("solo de beto"), true},
        {"id mal formado", a + '\n' + a.toUpper(), QStringLiteral("2"), false},
        {"línea vacía", a + '\n' + '\n' + b, QStringLiteral("2"), false},
        {"lista vacía", QString(), QString(), false},
        {"demasiadas", QStringList(4097, a).join('\n'), QStringLiteral("4096"), false},
    };
    // The piece has to exist in the other account for its row to mean anything: otherwise it would
    // be reported missing simply because nobody had it.
    ASSERT_EQ(servicio->PonerPieza(beto->Sesion(), IdPieza("solo de beto"), "solo de beto").estado, 201);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Respuesta r = ana->Pedir(QStringLiteral("EPZ"), {{"piezas", c.lista}});
        ASSERT_EQ(r.ok, c.ok) << qPrintable(r.errdesc);
        if (c.ok) {
            // The missing identifiers come back in the order asked, joined by line ends and
            // without one at the end: asking for y, a, x with a stored gives y, x.
            EXPECT_EQ(r.Campo("faltan"), c.faltan);
        } else {
            EXPECT_EQ(r.errnum, 30);
            // An empty expected text is contained in any string, so for the empty list only the
            // error number is really checked.
            EXPECT_TRUE(r.errdesc.contains(c.faltan)) << qPrintable(r.errdesc);
        }
    }
}

TEST_F(LotePrueba, EpzRenewsTheHeldPiecesAgainstAClean)
{
    const QString suelta = Pieza(*ana, "aún sin versión");
    const QString id = Ibk(*ana, QStringLiteral("EnCurso"));
    // The clock of the fixture is moved by hand, so that the time of the question can be told
    // apart from the time of the upload. Without the step a renewal would leave the same time as
    // before and prove nothing.
    ahora = ahora.addSecs(5);
    // Stored before the copy began: only the question renews it.
    ASSERT_EQ(ana->Pedir(QStringLiteral("EPZ"), {{"piezas", suelta}}).Campo("faltan"), "");
    // Neither the catalogue nor the path matches anything stored here. The request is made for the
    // clean that goes with it, which could take the loose piece because no version refers to it
    // yet.
    ASSERT_TRUE(ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Otro"}, {"rutas", "/nada"}}).ok);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), suelta).estado, 200);
    // Having been told that the piece is held, the client does not send it again, so the version
    // must still be able to refer to it after the clean.
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/f"), {suelta}).ok);
}

TEST_F(LotePrueba, ALoteIsStoredInOnePackAndEachPieceReadsBack)
{
    const QByteArray vieja("ya guardada como archivo");
    Pieza(*ana, vieja);
    // Five entries with three new pieces among them: one is already stored as a file of its own,
    // and "uno" comes twice.
    const QList<QByteArray> piezas {"uno", QByteArray(70'000, 'd'), vieja, "tres", "uno"};
    const Servicio::Resultado r = servicio->PonerLote(ana->Sesion(), Lote(piezas));
    ASSERT_EQ(r.estado, 200) << r.cuerpo.constData();
    // The body is the count of pieces newly stored, not of entries received, so the repeated entry
    // and the one already held are left out of it.
    EXPECT_EQ(r.cuerpo, "3");
    EXPECT_EQ(Paquetes().size(), 1);
    for (const QByteArray &datos : piezas) {
        EXPECT_EQ(servicio->ExistePieza(ana->Sesion(), IdPieza(datos)).estado, 200);
        const Servicio::Resultado leida = servicio->ObtenerPieza(ana->Sesion(), IdPieza(datos));
        EXPECT_EQ(leida.estado, 200);
        EXPECT_EQ(leida.cuerpo, datos);
    }
    // Usage counts the data of each distinct piece once, without the header lines of the pack. The
    // older piece has 24 bytes, so the sum is 3 + 70000 + 24 + 4 = 70031.
    EXPECT_EQ(Usada(), QString::number(3 + 70'000 + vieja.size() + 4));
    // Sent again: nothing new, no pack left behind.
    const Servicio::Resultado otra = servicio->PonerLote(ana->Sesion(), Lote({"tres", "uno"}));
    EXPECT_EQ(otra.estado, 200);
    EXPECT_EQ(otra.cuerpo, "0");
    EXPECT_EQ(Paquetes().size(), 1);
    EXPECT_EQ(servicio->ObtenerPieza(beto->Sesion(), IdPieza("uno")).estado, 404);
}

TEST_F(LotePrueba, AFaultyLoteStoresNothing)
{
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("beto"), kClaveBeto, 1000, &error));
    ClienteServicio pequena(*servicio, QStringLiteral("beto"), kClaveBeto);
    // A valid entry goes first in the malformed bodies, so the fault is at position 2 and the
    // checks after the loop can show that even the good entry before it was not kept.
    const QByteArray buena = Entrada("buena");
    struct Caso
    {
        const char *nombre;
        ClienteServicio *cliente;
        QByteArray cuerpo;
        int estado;
        int errnum;
        // The position, counted from 1, that the error text must contain. An empty string matches
        // any text and is used where no position is expected.
        const char *posicion;
    };
    // Each malformed row has a single fault. The zero length goes with the identifier of empty
    // data, and "faltan datos" announces 3 bytes but brings 2. In the quota row each piece of 600
    // fits in 1000 by itself and only the two together do not.
    const Caso casos[] = {
        {"vacío", ana.get(), QByteArray(), 400, 30, ""},
        {"cabecera sin fin de línea", ana.get(), buena + IdPieza("x").toLatin1() + " 1", 400, 30, "2"},
        {"id en mayúsculas", ana.get(), buena + IdPieza("x").toUpper().toLatin1() + " 1\nx", 400, 30, "2"},
        {"longitud cero", ana.get(), buena + IdPieza("").toLatin1() + " 0\n", 400, 30, "2"},
        {"longitud con signo", ana.get(), buena + IdPieza("x").toLatin1() + " +1\nx", 400, 30, "2"},
        {"faltan datos", ana.get(), buena + IdPieza("xyz").toLatin1() + " 3\nxy", 400, 30, "2"},
        {"demasiadas", ana.get(), QByteArray(buena).repeated(4097), 400, 30, "4097"},
        {"cuota", &pequena, Lote({QByteArray(600, 'a'), QByteArray(600, 'b')}), 507, 50, ""},
        {"sin sesión", nullptr, buena, 401, 10, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A null client becomes an empty session, which is how the row without a session is sent.
        const Servicio::Resultado r = servicio->PonerLote(c.cliente ? c.cliente->Sesion() : QString(), c.cuerpo);
        EXPECT_EQ(r.estado, c.estado) << r.cuerpo.constData();
        const Respuesta fallo = ClienteServicio::Leer(r.cuerpo);
        EXPECT_EQ(fallo.errnum, c.errnum);
        EXPECT_TRUE(fallo.errdesc.contains(QLatin1String(c.posicion))) << qPrintable(fallo.errdesc);
    }
    EXPECT_EQ(servicio->ExistePieza(ana->Sesion(), IdPieza("buena")).estado, 404);
    // The first piece of the lote over quota would have fitted alone. It is absent because a lote
    // is taken whole or not at all.
    EXPECT_EQ(servicio->ExistePieza(pequena.Sesion(), IdPieza(QByteArray(600, 'a'))).estado, 404);
    EXPECT_EQ(Usada(), "0");
    // Usage comes from the records and this count from the disk, so a pack file left behind by a
    // refused lote would be seen here even with nothing recorded.
    EXPECT_EQ(ArchivosDePiezas(), 0);
    // The body is also malformed, but one byte over the limit is answered with 413 and not with
    // the 400 of a bad entry.
    EXPECT_EQ(servicio->PonerLote(ana->Sesion(), QByteArray(Servicio::kMaximoLote + 1, 'x')).estado, 413);
}

TEST_F(LotePrueba, AReadOfManyPiecesAnswersEachInOrderAndOnlyTheAccountsOwn)
{
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({"uno", "dos"})).estado, 200);
    const QString suelta = Pieza(*ana, "suelta"); // a file of its own, not in a pack
    ASSERT_EQ(servicio->PonerPieza(beto->Sesion(), IdPieza("de beto"), "de beto").estado, 201);
    const QByteArray uno = IdPieza("uno").toLatin1(), dos = IdPieza("dos").toLatin1();
    // A piece the account does not hold is answered in its place by its identifier, a space and a
    // dash, with no data after it. The answer is the same whether nobody has the piece or another
    // account does.
    auto ausente = [](const QByteArray &id) { return id + " -\n"; };
    struct Caso
    {
        const char *nombre;
        QString sesion;
        QByteArray cuerpo;
        int estado;
        QByteArray respuesta; // the answer, or the position a refusal names
    };
    // The list is accepted with or without a line end after the last identifier, as the first two
    // rows show. With CRLF the carriage return belongs to the line it ends, so the refusal names
    // position 1 and not 2.
    const Caso casos[] = {
        {"en el orden pedido, repetidas", ana->Sesion(),
            dos + '\n' + suelta.toLatin1() + '\n' + uno + '\n' + dos + '\n', 200,
            Entrada("dos") + Entrada("suelta") + Entrada("uno") + Entrada("dos")},
        {"ausente y de otra cuenta", ana->Sesion(),
            IdPieza("x").toLatin1() + '\n' + IdPieza("de beto").toLatin1() + '\n' + uno, 200,
            ausente(IdPieza("x").toLatin1()) + ausente(IdPieza("de beto").toLatin1()) + Entrada("uno")},
        {"vacío", ana->Sesion(), QByteArray(), 400, ""},
        {"id en mayúsculas", ana->Sesion(), uno + '\n' + dos.toUpper(), 400, "2"},
        {"línea vacía", ana->Sesion(), uno + "\n\n" + dos, 400, "2"},
        {"fin de línea CRLF", ana->Sesion(), uno + "\r\n" + dos, 400, "1"},
        {"demasiadas", ana->Sesion(), QByteArray(uno + '\n').repeated(4097), 400, "4097"},
        {"sin sesión", QString(), uno, 401, ""},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const Servicio::Resultado r = servicio->ObtenerPiezas(c.sesion, c.cuerpo);
        ASSERT_EQ(r.estado, c.estado) << r.cuerpo.left(200).constData();
        if (c.estado == 200) {
            EXPECT_EQ(r.cuerpo, c.respuesta);
            continue;
        }
        const Respuesta fallo = ClienteServicio::Leer(r.cuerpo);
        // The refused rows have only two statuses: 400 goes with error 30, and 401, for the
        // missing session, with error 10.
        EXPECT_EQ(fallo.errnum, c.estado == 400 ? 30 : 10);
        EXPECT_TRUE(fallo.errdesc.contains(QLatin1String(c.respuesta))) << qPrintable(fallo.errdesc);
    }
}

TEST_F(LotePrueba, AReadOfManyPiecesStopsAtItsByteBoundAndTheRestIsAskedAgain)
{
    QString error;
    // The four pieces add up to 20971520 bytes, far below this quota, so only the bound on the
    // read can come into play.
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("carla"), kClaveBeto, 1'000'000'000, &error));
    ClienteServicio carla(*servicio, QStringLiteral("carla"), kClaveBeto);
    QList<QByteArray> grandes;
    QByteArray lista;
    for (const char c : {'a', 'b', 'c', 'd'}) {
        grandes << QByteArray(5 * 1024 * 1024, c);
        ASSERT_EQ(servicio->PonerPieza(carla.Sesion(), IdPieza(grandes.last()), grandes.last()).estado, 201);
        lista += IdPieza(grandes.last()).toLatin1() + '\n';
    }
    const Servicio::Resultado r = servicio->ObtenerPiezas(carla.Sesion(), lista);
    ASSERT_EQ(r.estado, 200);
    EXPECT_LE(r.cuerpo.size(), Servicio::kMaximoLectura);
    // Three whole entries fit and the fourth is left out altogether: it is neither cut nor marked
    // as absent with a dash. A client must therefore take identifiers missing from the end of the
    // answer as not yet answered.
    EXPECT_EQ(r.cuerpo, Entrada(grandes[0]) + Entrada(grandes[1]) + Entrada(grandes[2]));
    // Asking for what was left out is enough to go on, since the service needs nothing from the
    // earlier read.
    const Servicio::Resultado resto = servicio->ObtenerPiezas(carla.Sesion(), IdPieza(grandes[3]).toLatin1());
    ASSERT_EQ(resto.estado, 200);
    EXPECT_EQ(resto.cuerpo, Entrada(grandes[3]));
}

// A pack whose entry does not hold what its row says (another piece's header
// there, another length, the data cut short) fails the read of that piece as
// damaged, one at a time or many at once, and never hands out the bytes
// that lie there instead; the pack's other pieces still read.
TEST_F(LotePrueba, APackEntryThatDisagreesWithItsRowIsNeverHandedOut)
{
    enum class Dano { OtraCabecera, OtraLongitud, Recortada };
    struct Caso
    {
        const char *nombre;
        Dano dano;
    };
    const Caso casos[] = {
        {"la cabecera de otra pieza", Dano::OtraCabecera},
        {"otra longitud en la cabecera", Dano::OtraLongitud},
        {"los datos recortados", Dano::Recortada},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case a pack of its own: the first piece is spoilt, the second
        // is whole, but for a cut at the end, which spoils the second.
        const char marca = char('0' + (&c - casos));
        // The digit at the end gives each case contents, and so identifiers, of its own. Without
        // it the second case would find its pieces already stored and no new pack would be made.
        const QByteArray uno = QByteArray(300, 'u') + marca, dos = QByteArray(200, 'd') + marca;
        const QByteArray cabecera = CabeceraEnPaquete(uno, uno.size());
        ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({uno, dos})).cuerpo, "2");
        QString ruta;
        QByteArray paquete;
        // The packs of earlier cases are still in the folder, spoilt as they are, so the right one
        // is found by looking for the header of this case's first piece.
        for (const QString &nombre : Paquetes()) {
            QFile f(carpeta.ruta(QStringLiteral("repo/piezas/1/paquetes/") + nombre));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray contenido = f.readAll();
            if (contenido.contains(cabecera)) {
                ruta = f.fileName();
                paquete = contenido;
            }
        }
        ASSERT_FALSE(ruta.isEmpty());
        const qsizetype en = paquete.indexOf(cabecera);
        ASSERT_GE(en, 0);
        // The names are set for a spoilt first entry, and the case that cuts the file swaps them,
        // so the checks below need not know which damage was done.
        QByteArray danada = uno, sana = dos;
        switch (c.dano) {
        case Dano::OtraCabecera:
            // Only the header changes, to one of the same size, so the data stays where the row
            // says it is. A read that trusted the position alone would hand it out.
            paquete.replace(en, cabecera.size(), CabeceraEnPaquete("otra", uno.size()));
            break;
        case Dano::OtraLongitud:
            // The data has 301 bytes and the header now says 300. Both lengths have three digits,
            // so nothing after the header moves and the length is the only disagreement.
            paquete.replace(en, cabecera.size(), CabeceraEnPaquete(uno, uno.size() - 1));
            break;
        case Dano::Recortada:
            // The cut spoils the second piece only if its data is the last thing in the pack. Of
            // its 201 bytes, 151 remain.
            ASSERT_TRUE(paquete.endsWith(dos));
            paquete.chop(50);
            std::swap(danada, sana);
            break;
        }
        QFile archivo(ruta);
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(archivo.write(paquete), paquete.size());
        // Closed before the reads so that the changed bytes have left the buffer of QFile and the
        // service finds them on the disk.
        archivo.close();

        const QByteArray id = IdPieza(danada).toLatin1();
        // The spoilt piece is read alone, as a list of one and after a sound piece. The third read
        // fails as a whole: the sound entry before the damage is not sent as a partial answer.
        for (const Servicio::Resultado &r :
            {servicio->ObtenerPieza(ana->Sesion(), QString::fromLatin1(id)), servicio->ObtenerPiezas(ana->Sesion(), id),
                servicio->ObtenerPiezas(ana->Sesion(), IdPieza(sana).toLatin1() + '\n' + id)}) {
            EXPECT_EQ(r.estado, 500) << r.cuerpo.left(120).constData();
            EXPECT_EQ(ClienteServicio::Leer(r.cuerpo).errnum, 1);
            // Twenty bytes are enough to recognise the data, since its start is one letter
            // repeated and the error text has no such run.
            EXPECT_FALSE(r.cuerpo.contains(danada.left(20))) << "bytes of the spoilt entry went out";
        }
        const Servicio::Resultado entera = servicio->ObtenerPiezas(ana->Sesion(), IdPieza(sana).toLatin1());
        EXPECT_EQ(entera.estado, 200);
        EXPECT_EQ(entera.cuerpo, Entrada(sana));
    }
}

TEST_F(LotePrueba, DeletingAFileCompactsItsPackAndKeepsSharedPieces)
{
    const QByteArray propia(3000, 'p'), compartida(2000, 'c'), otra(1000, 'o');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({propia, compartida, otra})).estado, 200);
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    // The two files share one piece. Deleting the first leaves 'p' without any reference, while
    // 'c' is still needed by the second and must outlive the deletion.
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/borrar"), {IdPieza(propia), IdPieza(compartida)}).ok);
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/queda"), {IdPieza(compartida), IdPieza(otra)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    const QStringList antes = Paquetes();
    const qint64 bytesAntes = BytesPaquetes();
    ASSERT_EQ(antes.size(), 1);

    Respuesta r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/borrar"}});
    ASSERT_TRUE(r.ok) << qPrintable(r.errdesc);
    // What remains is the shared piece and the other one, 2000 + 1000 bytes.
    EXPECT_EQ(r.Campo("cuota_usada"), "3000");
    ASSERT_EQ(Paquetes().size(), 1);
    // The name differs because compaction leaves a new pack in place of the old one and does not
    // edit the old file under its name.
    EXPECT_NE(Paquetes(), antes);
    // The space regained is the whole entry, header included, so it is a little more than the 3000
    // bytes of data.
    EXPECT_EQ(bytesAntes - BytesPaquetes(), qint64(EnPaquete(propia).size()));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(propia)).estado, 404);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(compartida)).cuerpo, compartida);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(otra)).cuerpo, otra);

    // The last file gone, so is the pack.
    r = ana->Pedir(QStringLiteral("EAR"), {{"nombre_catalogo", "Datos"}, {"rutas", "/x/queda"}});
    EXPECT_EQ(r.Campo("cuota_usada"), "0");
    EXPECT_TRUE(Paquetes().isEmpty());
    EXPECT_EQ(ArchivosDePiezas(), 0);
}

TEST_F(LotePrueba, EntriesALoteSkippedAreDroppedAtTheNextClean)
{
    const QByteArray guardada(4000, 'g'), nueva(100, 'n');
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({guardada})).estado, 200);
    // The count of 1 shows that the piece already held was skipped, although its bytes came again
    // in this lote.
    ASSERT_EQ(servicio->PonerLote(ana->Sesion(), Lote({guardada, nueva})).cuerpo, "1");
    const QString id = Ibk(*ana, QStringLiteral("Datos"));
    ASSERT_TRUE(SarCompleta(*ana, id, QStringLiteral("/x/a"), {IdPieza(guardada), IdPieza(nueva)}).ok);
    ASSERT_TRUE(Fbk(*ana, id).ok);
    // Each piece is found exactly once over all the packs, header included. A second copy of the
    // first would add more than 4000 bytes.
    EXPECT_EQ(BytesPaquetes(), qint64(EnPaquete(guardada).size() + EnPaquete(nueva).size()));
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(nueva)).cuerpo, nueva);
    EXPECT_EQ(servicio->ObtenerPieza(ana->Sesion(), IdPieza(guardada)).cuerpo, guardada);
}

// The modes of the repository's folder and all below it, folders and files
// apart (links are not followed), as "path mode" lines of those that are
// not the owner's only.
QStringList ModosAbiertos(const QString &raiz)
{
    // The iterator gives only what lies below the folder, so the folder itself is put in by hand.
    QStringList rutas {raiz};
    QDirIterator it(
        raiz, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        rutas << it.next();
    QStringList abiertos;
    for (const QString &ruta : std::as_const(rutas)) {
        struct stat datos
        {
        };
        // The lstat call describes a link itself and not its target, which is what allows links to
        // be left out. A path that can no longer be examined is passed over too.
        if (::lstat(QFile::encodeName(ruta).constData(), &datos) != 0 || S_ISLNK(datos.st_mode))
            continue;
        // A folder needs the execute bit for its owner to enter it, and a file does not. The
        // comparison is exact and covers the special bits, so a mode that is too narrow is listed
        // as well.
        const mode_t esperado = S_ISDIR(datos.st_mode) ? 0700 : 0600;
        if ((datos.st_mode & 07777) != esperado)
            abiertos << QStringLiteral("%1 %2").arg(ruta).arg(datos.st_mode & 07777, 0, 8);
    }
    return abiertos;
}

// Every folder the service makes (those of the pieces and packs included)
// is its owner's only, and every file, whatever the umask; the check before
// serving brings what an earlier build left wider all the way down.
TEST_F(LotePrueba, TheRepositoryIsPrivateThroughoutWhateverTheUmask)
{
    const QString raiz = carpeta.ruta(QStringLiteral("abierto"));
    {
        // With a umask of zero the system removes no permission bits, so the modes seen are those
        // the service itself asks for or sets. The umask belongs to the whole process, hence the
        // guard that puts it back even when an assertion leaves early.
        const mode_t antes = ::umask(0);
        const auto restaurar = qScopeGuard([antes] { ::umask(antes); });
        Servicio abierto(raiz);
        QString error;
        ASSERT_TRUE(abierto.CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, kCuota, &error))
            << qPrintable(error);
        ClienteServicio cliente(abierto, QStringLiteral("ana"), kClaveAna);
        const QByteArray suelta(300, 's');
        // One loose piece and one lote, so that both kinds of file and their folders exist when
        // the modes are examined.
        ASSERT_EQ(abierto.PonerPieza(cliente.Sesion(), IdPieza(suelta), suelta).estado, 201);
        ASSERT_EQ(abierto.PonerLote(cliente.Sesion(), Lote({"uno", "dos"})).cuerpo, "2");
        ASSERT_TRUE(QFileInfo(raiz + QStringLiteral("/piezas/1/paquetes")).isDir());
        EXPECT_EQ(ModosAbiertos(raiz), QStringList());

        // As an earlier build under a wide umask left it.
        QDirIterator it(raiz, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            ::chmod(QFile::encodeName(ruta).constData(), it.fileInfo().isDir() ? 0755 : 0644);
        }
        ::chmod(QFile::encodeName(raiz).constData(), 0755);
        // Shows that the modes were really widened. Otherwise the last check would pass with
        // nothing to correct.
        ASSERT_NE(ModosAbiertos(raiz), QStringList());
    }
    // The first service is gone by the end of the block above, so this one meets the folder as a
    // new start would, with the wide modes already in place.
    Servicio revisado(raiz);
    QString error;
    ASSERT_TRUE(revisado.Comprobar(&error)) << qPrintable(error);
    EXPECT_EQ(ModosAbiertos(raiz), QStringList());
}

// A full repository disk, where the piece and pack files are written and
// where SQLite writes the database: each request is answered once with the
// service's own text, nothing is recorded that was not stored, and the same
// request goes through once there is room again.
TEST_F(LotePrueba, AFullDiskIsToldOnceAndNothingIsKeptOfTheRequest)
{
    salvix::test::DiscoLlenoSqlite sqlite;
    // The service opens its database again, through the layer that can fill.
    ReabrirTras({});
    // Locals are destroyed in reverse order, so this guard runs before the SQLite layer goes away
    // and the database is closed while its layer still exists. The client goes first because it
    // works on the service.
    const auto cerrar = qScopeGuard([this] {
        ana.reset();
        servicio.reset();
    });
    enum class Lleno { Archivos, Cuota, Sqlite };
    enum class Peticion { Pieza, Lote, Copia };
    struct Caso
    {
        const char *nombre;
        Lleno lleno;
        Peticion peticion;
    };
    const Caso casos[] = {
        {"pieza, disco", Lleno::Archivos, Peticion::Pieza},
        {"pieza, cuota del disco", Lleno::Cuota, Peticion::Pieza},
        {"pieza, base de datos", Lleno::Sqlite, Peticion::Pieza},
        {"lote, disco", Lleno::Archivos, Peticion::Lote},
        {"lote, cuota del disco", Lleno::Cuota, Peticion::Lote},
        {"lote, base de datos", Lleno::Sqlite, Peticion::Lote},
        {"inicio de copia, base de datos", Lleno::Sqlite, Peticion::Copia},
    };
    const QString sesion = ana->Sesion();
    int vuelta = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Contents of this case only: what an earlier case stored is no answer here.
        const QByteArray marca = QByteArray::number(++vuelta);
        const QByteArray suelta = QByteArray(3000, 's') + marca;
        const QList<QByteArray> deLote {"uno" + marca, "dos" + marca, QByteArray(2000, 't') + marca};
        // Called twice with the same contents, once with the disk full and once with room. It
        // brings the answers of the three kinds of request to one form, so the checks below are
        // shared.
        auto pedir = [&]() -> Respuesta {
            if (c.peticion == Peticion::Copia)
                return ana->Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", "Lleno"}});
            const Servicio::Resultado r = c.peticion == Peticion::Pieza
                ? servicio->PonerPieza(sesion, IdPieza(suelta), suelta)
                : servicio->PonerLote(sesion, Lote(deLote));
            Respuesta respuesta = ClienteServicio::Leer(r.cuerpo);
            // Success means newly stored: 201 and not 200 for a piece, and a count of 3 for a
            // lote. The second try would therefore fail if the first had recorded any of it.
            respuesta.ok = c.peticion == Peticion::Pieza ? r.estado == 201 : r.estado == 200 && r.cuerpo == "3";
            return respuesta;
        };
        // Taken before the failure, because earlier cases have left pieces and copies of their own
        // and the counts do not start from zero.
        const QString usada = Usada();
        const int archivos = ArchivosDePiezas();
        const qsizetype copias = FilasLc(*ana).size();

        int escrituras = 0;
        if (c.lleno == Lleno::Sqlite) {
            sqlite.Llenar(true);
        } else {
            const int codigo = c.lleno == Lleno::Cuota ? EDQUOT : ENOSPC;
            // Stands in for the write to the file: it writes nothing, sets errno as a full disk or
            // a full disk quota would, and reports failure. The count tells how many writes were
            // tried.
            servicio->PonerEscritura([&escrituras, codigo](QFile &, const char *, qint64) {
                ++escrituras;
                errno = codigo;
                return false;
            });
        }
        const Respuesta fallo = pedir();
        // Both kinds of failure are lifted before any check, whichever was in use, so that the
        // questions below are answered by a service that works normally.
        sqlite.Llenar(false);
        servicio->PonerEscritura({});
        EXPECT_FALSE(fallo.ok);
        EXPECT_EQ(fallo.errnum, 1);
        // Once for the request, not once per piece, and not as an internal error.
        EXPECT_EQ(fallo.errdesc, servicio::TextoDiscoLleno());
        // A lote of three pieces gives up at its first failed write. In the database cases no
        // substitute write is set, so the count stays at zero.
        EXPECT_EQ(escrituras, c.lleno == Lleno::Sqlite ? 0 : 1);

        // Nothing of it is recorded, nor left on the disk.
        EXPECT_EQ(servicio->ExistePieza(sesion, IdPieza(suelta)).estado, 404);
        for (const QByteArray &pieza : deLote)
            EXPECT_EQ(servicio->ExistePieza(sesion, IdPieza(pieza)).estado, 404);
        EXPECT_EQ(Usada(), usada);
        EXPECT_EQ(ArchivosDePiezas(), archivos);
        // An unfinished file would remain in this folder, so it is looked at by itself and not
        // only through the count of piece files.
        EXPECT_TRUE(QDir(carpeta.ruta(QStringLiteral("repo/piezas/tmp"))).isEmpty());
        EXPECT_EQ(FilasLc(*ana).size(), copias);

        // With room again the same request is done.
        ASSERT_TRUE(pedir().ok);
        if (c.peticion == Peticion::Pieza) {
            EXPECT_EQ(servicio->ObtenerPieza(sesion, IdPieza(suelta)).cuerpo, suelta);
        } else if (c.peticion == Peticion::Lote) {
            for (const QByteArray &pieza : deLote)
                EXPECT_EQ(servicio->ObtenerPieza(sesion, IdPieza(pieza)).cuerpo, pieza);
        } else {
            // One copy more than before the failure, so the refused start did not leave a second
            // one.
            EXPECT_EQ(FilasLc(*ana).size(), copias + 1);
        }
    }
    // Shows that the layer did refuse writes, so the database cases failed because of the full
    // disk and not for some other reason.
    EXPECT_GT(sqlite.Rechazadas(), 0);
}

} // namespace

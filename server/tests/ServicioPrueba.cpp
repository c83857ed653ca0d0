/*
 * Sets up a fresh repository with two accounts and a clock the tests control, and wraps the usual
 * copy requests. A copy goes through Ibk for its id, Pieza for the bytes, a SAR for each file and
 * Fbk to close it; LineasOcb and FilasLc then read back what was recorded. Helpers that return a
 * Respuesta leave it unchecked, so a test can expect a refusal, while those that return a parsed
 * value record a failure themselves.
 */
#include "ServicioPrueba.h"

#include "dao/Database.h"
#include "server/TextoRegistro.h"

#include <QCryptographicHash>
#include <QDirIterator>

namespace prueba {

using servicio::Servicio;

QString IdPieza(const QByteArray &datos)
{
    return QString::fromLatin1(QCryptographicHash::hash(datos, QCryptographicHash::Sha256).toHex());
}

QString Registro(const QString &codigo, const QString &fecha, const QString &descripcion, const QString &usuario,
    const QString &equipo, const QStringList &entradas)
{
    return servicio::TextoRegistro::Componer({codigo, fecha, usuario, equipo, descripcion, 0}, entradas);
}

// An ASSERT that fails here keeps the test body from running, so tests can use the service and
// both clients without checking them.
void ServicioPrueba::SetUp()
{
    ASSERT_TRUE(carpeta.valida());
    servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
    // The clock reads `ahora` at each call, so a test moves the service's time just by assigning
    // to it.
    servicio->PonerReloj([this] { return ahora; });
    QString error;
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("ana"), kClaveAna, kCuota, &error))
        << qPrintable(error);
    ASSERT_TRUE(servicio->CrearOActualizarCuenta(QStringLiteral("beto"), kClaveBeto, kCuota, &error));
    ana = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("ana"), kClaveAna);
    beto = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("beto"), kClaveBeto);
}

// Sends the bytes as they are, without ClienteServicio::Cuerpo, so a test can try a malformed
// body.
Respuesta ServicioPrueba::Crudo(const QByteArray &cuerpo)
{
    return ClienteServicio::Leer(servicio->AtenderPeticion(cuerpo));
}

void ServicioPrueba::ReabrirTras(const std::vector<const char *> &sentencias)
{
    // The clients hold a reference to the service, so they go first; the service then closes
    // before its database is opened here.
    ana.reset();
    beto.reset();
    servicio.reset();
    {
        auto bd = dao::Database::Abrir(carpeta.ruta(QStringLiteral("repo/repositorio.db")));
        for (const char *sentencia : sentencias)
            bd->Ejecutar(QString::fromLatin1(sentencia));
    }
    servicio = std::make_unique<Servicio>(carpeta.ruta(QStringLiteral("repo")));
    // The clock belongs to the service object and must be set again, while the accounts are still
    // in the database.
    servicio->PonerReloj([this] { return ahora; });
    ana = std::make_unique<ClienteServicio>(*servicio, QStringLiteral("ana"), kClaveAna);
}

QString ServicioPrueba::Pieza(ClienteServicio &c, const QByteArray &datos)
{
    const QString id = IdPieza(datos);
    // Sesion sends a CON first, so the token is renewed if it had expired. Both 201 and 200 pass,
    // which lets a test store the same bytes again.
    const Servicio::Resultado r = servicio->PonerPieza(c.Sesion(), id, datos);
    EXPECT_TRUE(r.estado == 201 || r.estado == 200) << r.estado << " " << r.cuerpo.constData();
    return id;
}

QString ServicioPrueba::Ibk(ClienteServicio &c, const QString &catalogo)
{
    const Respuesta r = c.Pedir(QStringLiteral("IBK"), {{"nombre_catalogo", catalogo}});
    // A failure is recorded but does not stop the test, and the id returned is then whatever the
    // answer carried, empty if none.
    EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
    return r.Campo(QStringLiteral("id_backup"));
}

Respuesta ServicioPrueba::SarCompleta(
    ClienteServicio &c, const QString &idBackup, const QString &ruta, const QStringList &piezas, const QString &tamano)
{
    // The pieces go as one text, an id per line in the list's order; an empty list sends an empty
    // text.
    return c.Pedir(QStringLiteral("SAR"),
        {{"id_backup", idBackup}, {"ruta", ruta}, {"tipo_copia", "Completa"}, {"id_clave", "k1"},
            {"algoritmo", "AES256"}, {"piezas", piezas.join(QLatin1Char('\n'))}, {"tamano_real", tamano},
            {"fh_modificado", "2024-05-01 08:30:00"}, {"fh_creacion", "2024-04-01 07:00:00"}, {"atributos", "420"},
            {"hash", "abc123"}});
}

Respuesta ServicioPrueba::SarDiferencial(
    ClienteServicio &c, const QString &idBackup, const QString &ruta, const QString &base, const QStringList &piezas)
{
    // Unlike the full copy, this names the version it builds on in version_base, and sends neither
    // fh_creacion nor atributos.
    return c.Pedir(QStringLiteral("SAR"),
        {{"id_backup", idBackup}, {"ruta", ruta}, {"tipo_copia", "Diferencial"}, {"version_base", base},
            {"id_clave", "k1"}, {"algoritmo", "AES256"}, {"piezas", piezas.join(QLatin1Char('\n'))},
            {"tamano_real", "120"}, {"fh_modificado", "2024-05-02 08:30:00"}, {"hash", "def456"}});
}

Respuesta ServicioPrueba::Fbk(
    ClienteServicio &c, const QString &idBackup, const QString &maximo, const QString &resultado)
{
    // The log is dated from `ahora`, so moving the clock before this call also moves the run's
    // date.
    return c.Pedir(QStringLiteral("FBK"),
        {{"id_backup", idBackup}, {"resultado", resultado}, {"maximo_copias", maximo},
            {"log",
                Registro(QStringLiteral("1002"), ahora.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    QStringLiteral("Copia de seguridad"))}});
}

QStringList ServicioPrueba::LineasOcb(ClienteServicio &c, const QString &idBackup, QString *frontera)
{
    const Respuesta r = c.Pedir(QStringLiteral("OCB"), {{"id_backup", idBackup}});
    EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
    if (frontera)
        *frontera = r.Campo(QStringLiteral("frontera"));
    const QString texto = r.Campo(QStringLiteral("catalogo"));
    // Splitting an empty text would give one empty line, so an empty catalogue is answered as no
    // lines.
    return texto.isEmpty() ? QStringList() : texto.split(QStringLiteral("\r\n"));
}

QList<QStringList> ServicioPrueba::FilasLc(ClienteServicio &c, const QString &desde, const QString &hasta)
{
    const Respuesta r = c.Pedir(QStringLiteral("LC"), {{"fecha_desde", desde}, {"fecha_hasta", hasta}});
    EXPECT_TRUE(r.ok) << qPrintable(r.errdesc);
    const QString frontera = r.Campo(QStringLiteral("frontera"));
    const QString lista = r.Campo(QStringLiteral("lista_catalogos"));
    QList<QStringList> filas;
    // Without this return, an empty list would split into one empty element and fail the check on
    // multiples of 7.
    if (lista.isEmpty())
        return filas;
    const QStringList elementos = lista.split(frontera);
    EXPECT_EQ(elementos.size() % 7, 0);
    // The answer is one flat list with seven fields to a row: 14 elements give rows starting at 0
    // and 7. An incomplete row at the end is left out, after the check above has recorded it.
    for (int s = 0; s + 7 <= elementos.size(); s += 7)
        filas << elementos.mid(s, 7);
    return filas;
}

int ServicioPrueba::ArchivosDePiezas()
{
    int n = 0;
    QDirIterator it(carpeta.ruta(QStringLiteral("repo/piezas")), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // next() moves the iterator, so it is called exactly once per turn. The count covers every
        // account, and a pack counts as one file however many pieces it holds.
        if (!it.next().contains(QStringLiteral("/piezas/tmp/")))
            ++n;
    }
    return n;
}

} // namespace prueba

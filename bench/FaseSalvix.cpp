/*
 * Runs one phase of the engine in the current process and answers its exit code: 0 without errors,
 * 1 with errors, 2 when the account could not be made, 3 when the newest copy could not be read,
 * 64 for an unknown phase. The phases share nothing in memory: they meet in the work folder, where
 * the later ones find the repository and database that `preparar` left, by the same file names. So
 * `preparar` comes first, and the phases need the same SALVIX_BANCO_CLAVE, because the account's
 * key is derived from it.
 */
#include "FaseSalvix.h"

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ListadoPorPaginas.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/motor/Controlador.h"
#include "nuvex/motor/OpcionesRestauracion.h"
#include "server/Servicio.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace salvix::banco {

namespace {
// The service key is the cipher key with a suffix, so the two differ. Preparar registers the
// account with it and Configuracion presents it, so both must go on deriving it here.
QString ClaveServicio()
{
    return qEnvironmentVariable("SALVIX_BANCO_CLAVE") + QStringLiteral("-servicio");
}

} // namespace

nuvex::ConfiguracionPtr FaseSalvix::Configuracion(const QString &trabajo)
{
    auto c = std::make_shared<nuvex::Configuracion>();
    const QDir t(trabajo);
    c->setArchivoMaster(t.filePath(QStringLiteral("master.ini")));
    c->setUsuario(FaseSalvix::Usuario);
    c->ClaveServicio()->setValor(ClaveServicio());
    c->ClaveCifrado()->setValor(qEnvironmentVariable("SALVIX_BANCO_CLAVE"));
    c->setServidor(QStringLiteral("local"));
    c->setPuerto(QStringLiteral("0"));
    c->setAppSufijo(QStringLiteral("salvix"));
    // The same folder that Preparar gives to Servicio; with another name here the settings would
    // point at a repository without the account.
    c->setRepositorioLocal(t.filePath(QStringLiteral("repositorio")));
    c->setRutaCache(t.filePath(QStringLiteral("cache")));
    c->setRutaTmp(t.filePath(QStringLiteral("tmp")));
    return c;
}

int FaseSalvix::Preparar(const QString &trabajo)
{
    const QDir t(trabajo);
    for (const char *sub : {"cache", "tmp"})
        t.mkpath(QLatin1String(sub));
    servicio::Servicio s(t.filePath(QStringLiteral("repositorio")));
    QString error;
    // The LL suffix makes the whole product 64-bit: 1000 four times over is 1,000,000,000,000, far
    // past what an int holds.
    if (!s.CrearOActualizarCuenta(Usuario, ClaveServicio(), 1000LL * 1000 * 1000 * 1000, &error)) {
        QTextStream(stderr) << error << '\n';
        return 2;
    }
    dao::Database::CrearPlantilla(t.filePath(QStringLiteral("bqz.mdb")));
    return 0;
}

nuvex::CatalogoCopiaPtr FaseSalvix::CatalogoOrigen(const QString &origen)
{
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(Catalogo);
    catalogo->setMetodoCopia(QStringLiteral("incremental"));
    catalogo->setAlgoritmo(QStringLiteral("AES256"));
    catalogo->setMaximoCopias(0);
    catalogo->setPoliticaRetencion(1);
    catalogo->AgregarRuta(origen);
    return catalogo;
}

nuvex::CatalogoCopiaPtr FaseSalvix::UltimaCopia(nuvex::ClientePeticiones &cliente, qint64 &id)
{
    // The newest copy's contents, as the workspace builds them.
    cliente.setComando(QStringLiteral("LC"));
    cliente.AgregarParametro(QStringLiteral("fecha_desde"), QStringLiteral("2000-01-01"));
    cliente.AgregarParametro(QStringLiteral("fecha_hasta"), QStringLiteral("2999-12-31"));
    if (!cliente.Ejecutar())
        return nullptr;
    const QString frontera = cliente.Respuesta()->Valor(QStringLiteral("frontera"));
    const QStringList campos = cliente.Respuesta()->Valor(QStringLiteral("lista_catalogos")).split(frontera);
    id = 0;
    // Each copy takes seven fields, the fifth being its id. The bound `i + 6` leaves out an
    // incomplete last group: with 15 fields the groups start at 0 and 7, ids are read at 4 and 11,
    // and the field at 14 is ignored. The greatest id is taken as the newest whatever the order of
    // the list; an empty list leaves 0.
    for (qsizetype i = 0; i + 6 < campos.size(); i += 7)
        id = std::max(id, campos[i + 4].toLongLong());
    const nuvex::CatalogoCopiaPtr contenido = nuvex::ListadoPorPaginas::Leer(cliente, id, true);
    if (contenido)
        contenido->setNombre(Catalogo);
    return contenido;
}

nuvex::OpcionesRestauracionPtr FaseSalvix::OpcionesDestino(const QString &destino)
{
    auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
    opciones->setUbicacionesOriginales(false);
    opciones->setUsarCarpetaBase(true);
    opciones->setAvisarSobrescribir(false);
    opciones->setCarpetaBase(destino);
    QDir().mkpath(destino);
    return opciones;
}

namespace {

int Errores(const QString &fase, bool ok)
{
    QTextStream salida(stdout);
    salida << fase << ": " << (ok ? "sin errores" : "con errores") << '\n';
    return ok ? 0 : 1;
}
} // namespace

int FaseSalvix::Ejecutar(const QString &fase, const QString &trabajo, const QString &origen, const QString &destino)
{
    // Answered before the database is opened, because this phase is the one that makes it.
    if (fase == QLatin1String("preparar"))
        return Preparar(trabajo);

    const QDir t(trabajo);
    const auto configuracion = Configuracion(trabajo);
    const auto bd = dao::Database::Abrir(t.filePath(QStringLiteral("bqz.mdb")));
    nuvex::Controlador motor;
    motor.setConfiguracion(configuracion);
    QObject::connect(
        &motor, &nuvex::Controlador::ProcesoCopia, &motor, [](const nuvex::EntradaRegistroPtr &e, double &) {
            // A message passes when either bit is set: types 16, 32 and 48 are written, 8 is not.
            // They go to stderr, apart from the result lines on stdout.
            if (e->Tipo() & (16 | 32))
                QTextStream(stderr) << e->Texto() << '\n';
        });

    if (fase == QLatin1String("copia")) {
        motor.setBD(bd);
        motor.setCatalogo(CatalogoOrigen(origen));
        const bool ok = motor.ProcesarCopia();
        QTextStream(stdout) << "enviados=" << motor.BytesEnviados() << '\n';
        return Errores(fase, ok);
    }

    if (fase == QLatin1String("restauracion")) {
        qint64 id = 0;
        const nuvex::CatalogoCopiaPtr contenido = UltimaCopia(*motor.Cliente(), id);
        if (!contenido)
            return 3;
        motor.setCatalogo(contenido);
        motor.setOpcionesRestauracion(OpcionesDestino(destino));
        motor.setIdBackup(qint32(id));
        return Errores(fase, motor.ProcesarRestauracion());
    }
    return 64;
}

} // namespace salvix::banco

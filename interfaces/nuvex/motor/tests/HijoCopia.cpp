// One backup run in a process of its own, for the tests that kill it:
//   salvix-motor-hijo --repositorio DIR --datos DIR --cache DIR --tmp DIR --bd FILE --catalogo NAME
// or, with --restaurar ID --base DIR, the restore of every file of stored
// copy ID under the base folder DIR instead (existing files replaced);
// with --servidor URL --puerto N through that service instead of the
// embedded one, and --hilos N workers instead of 2; always with the account's user code and password and the cipher key
// in the environment (SALVIX_PRUEBA_USUARIO, SALVIX_PRUEBA_CLAVE_SERVICIO, SALVIX_PRUEBA_CLAVE), never on the command
// line. Prints "T <percent>" for every total percentage the run reports, "C" for every file done, "E <text>" for every
// error told, and "FIN <0|1>" at the end.
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ListadoPorPaginas.h"
#include "nuvex/motor/Controlador.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/OpcionesRestauracion.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    for (const char *o :
        {"repositorio", "datos", "cache", "tmp", "bd", "catalogo", "restaurar", "base", "servidor", "puerto", "hilos"})
        p.addOption(QCommandLineOption(QLatin1String(o), QString(), QStringLiteral("valor")));
    p.process(app);

    auto configuracion = std::make_shared<nuvex::Configuracion>();
    configuracion->setUsuario(qEnvironmentVariable("SALVIX_PRUEBA_USUARIO"));
    configuracion->ClaveServicio()->setValor(qEnvironmentVariable("SALVIX_PRUEBA_CLAVE_SERVICIO"));
    configuracion->ClaveCifrado()->setValor(qEnvironmentVariable("SALVIX_PRUEBA_CLAVE"));
    const bool remoto = p.isSet(QStringLiteral("servidor"));
    configuracion->setServidor(remoto ? p.value(QStringLiteral("servidor")) : QStringLiteral("local"));
    configuracion->setPuerto(remoto ? p.value(QStringLiteral("puerto")) : QStringLiteral("0"));
    configuracion->setAppSufijo(QStringLiteral("salvix"));
    configuracion->setRepositorioLocal(p.value(QStringLiteral("repositorio")));
    configuracion->setRutaCache(p.value(QStringLiteral("cache")));
    configuracion->setRutaTmp(p.value(QStringLiteral("tmp")));

    nuvex::Controlador motor;
    motor.setConfiguracion(configuracion);
    motor.setHilos(p.isSet(QStringLiteral("hilos")) ? p.value(QStringLiteral("hilos")).toInt() : 2);
    QObject::connect(
        &motor, &nuvex::Controlador::ProcesoCopia, &motor, [](const nuvex::EntradaRegistroPtr &e, double &porcen) {
            if (e->Tipo() & nuvex::InformeMotor::TipoTotal)
                std::printf("T %.1f\n", porcen);
            if (e->Tipo() & nuvex::InformeMotor::TipoCompletado)
                std::printf("C\n");
            if (e->Tipo() & nuvex::InformeMotor::TipoError)
                std::printf("E %s\n", qUtf8Printable(e->Texto().simplified()));
            std::fflush(stdout);
        });

    if (p.isSet(QStringLiteral("restaurar"))) {
        const qint64 id = p.value(QStringLiteral("restaurar")).toLongLong();
        nuvex::CatalogoCopiaPtr contenido = nuvex::ListadoPorPaginas::Leer(*motor.Cliente(), id, true);
        if (!contenido) {
            std::printf("FIN 1\n");
            return 1;
        }
        contenido->setNombre(p.value(QStringLiteral("catalogo")));
        auto opciones = std::make_shared<nuvex::OpcionesRestauracion>();
        opciones->setUbicacionesOriginales(false);
        opciones->setUsarCarpetaBase(true);
        opciones->setCarpetaBase(p.value(QStringLiteral("base")));
        opciones->setAvisarSobrescribir(false);
        motor.setCatalogo(contenido);
        motor.setOpcionesRestauracion(opciones);
        motor.setIdBackup(qint32(id));
        const bool ok = motor.ProcesarRestauracion();
        std::printf("FIN %d\n", ok ? 0 : 1);
        return ok ? 0 : 1;
    }

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(p.value(QStringLiteral("catalogo")));
    catalogo->setMetodoCopia(QStringLiteral("incremental"));
    catalogo->setAlgoritmo(QStringLiteral("AES256"));
    catalogo->setPoliticaRetencion(1);
    catalogo->setMaximoCopias(0);
    catalogo->AgregarRuta(p.value(QStringLiteral("datos")));

    motor.setBD(dao::Database::Abrir(p.value(QStringLiteral("bd"))));
    motor.setCatalogo(catalogo);
    const bool ok = motor.ProcesarCopia();
    std::printf("FIN %d\n", ok ? 0 : 1);
    return ok ? 0 : 1;
}

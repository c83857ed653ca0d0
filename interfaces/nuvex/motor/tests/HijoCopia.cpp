// One backup run in a process of its own, for the tests that kill it:
//   salvix-motor-hijo --repositorio DIR --datos DIR --cache DIR --tmp DIR --bd FILE --catalogo NAME
// with the account's user code and password and the cipher key in the
// environment (SALVIX_PRUEBA_USUARIO, SALVIX_PRUEBA_CLAVE_SERVICIO,
// SALVIX_PRUEBA_CLAVE), never on the command line. Prints "T <percent>" for
// every total percentage the run reports, and "FIN <0|1>" at the end.
#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/motor/Controlador.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    for (const char *o : {"repositorio", "datos", "cache", "tmp", "bd", "catalogo"})
        p.addOption(QCommandLineOption(QLatin1String(o), QString(), QStringLiteral("valor")));
    p.process(app);

    auto configuracion = std::make_shared<nuvex::Configuracion>();
    configuracion->setUsuario(qEnvironmentVariable("SALVIX_PRUEBA_USUARIO"));
    configuracion->ClaveServicio()->setValor(qEnvironmentVariable("SALVIX_PRUEBA_CLAVE_SERVICIO"));
    configuracion->ClaveCifrado()->setValor(qEnvironmentVariable("SALVIX_PRUEBA_CLAVE"));
    configuracion->setServidor(QStringLiteral("local"));
    configuracion->setPuerto(QStringLiteral("0"));
    configuracion->setAppSufijo(QStringLiteral("salvix"));
    configuracion->setRepositorioLocal(p.value(QStringLiteral("repositorio")));
    configuracion->setRutaCache(p.value(QStringLiteral("cache")));
    configuracion->setRutaTmp(p.value(QStringLiteral("tmp")));

    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(p.value(QStringLiteral("catalogo")));
    catalogo->setMetodoCopia(QStringLiteral("incremental"));
    catalogo->setAlgoritmo(QStringLiteral("AES256"));
    catalogo->setPoliticaRetencion(1);
    catalogo->setMaximoCopias(0);
    catalogo->AgregarRuta(p.value(QStringLiteral("datos")));

    nuvex::Controlador motor;
    motor.setConfiguracion(configuracion);
    motor.setBD(dao::Database::Abrir(p.value(QStringLiteral("bd"))));
    motor.setCatalogo(catalogo);
    motor.setHilos(2);
    QObject::connect(
        &motor, &nuvex::Controlador::ProcesoCopia, &motor, [](const nuvex::EntradaRegistroPtr &e, double &porcen) {
            if (e->Tipo() & 4) {
                std::printf("T %.1f\n", porcen);
                std::fflush(stdout);
            }
        });
    const bool ok = motor.ProcesarCopia();
    std::printf("FIN %d\n", ok ? 0 : 1);
    return ok ? 0 : 1;
}

/*
 * One executable with two roles. With --fase it runs a single phase through FaseSalvix and its
 * exit code is that phase's; without it, it turns the command line into the options of
 * BancoComparativo, choosing the data set, and hands over. The options carry this executable's own
 * path as `programa`. Usage errors found here answer 64.
 */
#include "BancoComparativo.h"
#include "FaseSalvix.h"
#include "server/ServicioLocal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // The Salvix phases back up into the service embedded here, as endpoint `local`.
    servicio::ServicioLocal::Instalar();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Banco de pruebas de rendimiento de Salvix frente a restic y borg"));
    parser.addHelpOption();
    const QCommandLineOption conjunto(QStringLiteral("conjunto"),
        QStringLiteral("Datos que se copian: usr (una copia de --origen), pequenos (100.000 archivos de 1 a "
                       "16 KiB) o grande (un archivo de 2 GiB)."),
        QStringLiteral("usr|pequenos|grande"));
    const QCommandLineOption origen(
        QStringLiteral("origen"), QStringLiteral("Carpeta que se copia en el conjunto usr."), QStringLiteral("DIR"));
    const QCommandLineOption datos(QStringLiteral("datos"),
        QStringLiteral("Carpeta donde se crean los conjuntos y se reutilizan (por omisión, datos/ en la de "
                       "trabajo)."),
        QStringLiteral("DIR"));
    const QCommandLineOption trabajo(
        QStringLiteral("trabajo"), QStringLiteral("Carpeta de trabajo (se vacía)."), QStringLiteral("DIR"));
    const QCommandLineOption fase(
        QStringLiteral("fase"), QStringLiteral("(interna) fase medida."), QStringLiteral("FASE"));
    const QCommandLineOption destino(
        QStringLiteral("destino"), QStringLiteral("(interna) destino de la restauración."), QStringLiteral("DIR"));
    parser.addOptions({conjunto, origen, datos, trabajo, fase, destino});
    // Ends the process by itself on --help or an unknown option, so what follows sees a
    // well-formed command line.
    parser.process(app);
    // Both roles need the work folder; showHelp prints the usage and exits with 64.
    if (!parser.isSet(trabajo))
        parser.showHelp(64);
    // Looked at before the data set, so a phase run need not name one and is not refused for
    // lacking --conjunto.
    if (parser.isSet(fase))
        return salvix::banco::FaseSalvix::Ejecutar(
            parser.value(fase), parser.value(trabajo), parser.value(origen), parser.value(destino));

    using salvix::banco::ConjuntoDatos;
    const QString nombre = parser.value(conjunto).isEmpty() ? QStringLiteral("usr") : parser.value(conjunto);
    salvix::banco::BancoComparativo::Opciones o;
    // Without --origen the default set `usr` matches no branch and falls to the last one, which
    // tells this case from an unknown name.
    if (nombre == QLatin1String("usr") && parser.isSet(origen)) {
        o.conjunto = ConjuntoDatos::Copia(parser.value(origen));
    } else if (nombre == QLatin1String("pequenos")) {
        o.conjunto = ConjuntoDatos::Pequenos();
    } else if (nombre == QLatin1String("grande")) {
        o.conjunto = ConjuntoDatos::Grande();
    } else {
        QTextStream(stderr) << (nombre == QLatin1String("usr") ? QStringLiteral("El conjunto usr necesita --origen.")
                                                               : QStringLiteral("Conjunto desconocido: %1").arg(nombre))
                            << '\n';
        return 64;
    }
    o.trabajo = parser.value(trabajo);
    // Sets kept outside the work folder can serve runs with different work folders; by default
    // they live in its `datos` subfolder.
    o.datos = parser.isSet(datos) ? parser.value(datos) : QDir(o.trabajo).filePath(QStringLiteral("datos"));
    o.programa = QCoreApplication::applicationFilePath();
    return salvix::banco::BancoComparativo::Ejecutar(o);
}

#include "BancoComparativo.h"
#include "FaseSalvix.h"
#include "server/ServicioLocal.h"

#include <QCommandLineParser>
#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // The Salvix phases back up into the service embedded here, as endpoint `local`.
    servicio::ServicioLocal::Instalar();
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Banco de pruebas de rendimiento de Salvix frente a restic y borg"));
    parser.addHelpOption();
    const QCommandLineOption origen(
        QStringLiteral("origen"), QStringLiteral("Carpeta que se copia."), QStringLiteral("DIR"));
    const QCommandLineOption trabajo(
        QStringLiteral("trabajo"), QStringLiteral("Carpeta de trabajo (se vacía)."), QStringLiteral("DIR"));
    const QCommandLineOption grande(QStringLiteral("grande"),
        QStringLiteral("Copia en su lugar una carpeta con un archivo de N MiB creado en la de trabajo."),
        QStringLiteral("N"));
    const QCommandLineOption fase(
        QStringLiteral("fase"), QStringLiteral("(interna) fase medida."), QStringLiteral("FASE"));
    const QCommandLineOption destino(
        QStringLiteral("destino"), QStringLiteral("(interna) destino de la restauración."), QStringLiteral("DIR"));
    parser.addOptions({origen, trabajo, grande, fase, destino});
    parser.process(app);
    if (!parser.isSet(trabajo) || (!parser.isSet(origen) && !parser.isSet(grande)))
        parser.showHelp(64);
    if (parser.isSet(fase))
        return salvix::banco::FaseSalvix::Ejecutar(
            parser.value(fase), parser.value(trabajo), parser.value(origen), parser.value(destino));
    salvix::banco::BancoComparativo::Opciones o;
    o.origen = parser.value(origen);
    o.trabajo = parser.value(trabajo);
    o.programa = QCoreApplication::applicationFilePath();
    o.grandeMiB = parser.value(grande).toLongLong();
    return salvix::banco::BancoComparativo::Ejecutar(o);
}

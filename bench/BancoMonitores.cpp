// The road a user takes: a backup and a restore of the data set through the
// real operation monitors (frmBackupMonitor, frmRestoreMonitor, offscreen)
// over the real engine and the embedded service, beside the engine alone on
// the same data in the same run, each into a fresh service; then a backup
// through the monitor cancelled a third of the way in, timed from the answer
// to the cancel's question to the end of the run. A program, never a test:
// salvix-bench runs it as a phase of its own and reads its last line,
//
//   monitor: copia=A restauracion=B monitor=C cancelacion=D
//
// A and B the monitor's time over the engine's, C the larger of them, D
// seconds.
//
//   salvix-bench-monitor --trabajo DIR --origen DIR
#include "FaseSalvix.h"

#include "client/core/SesionBqz.h"
#include "client/workspace/frmBackupMonitor.h"
#include "client/workspace/frmRestoreMonitor.h"
#include "dao/Database.h"
#include "nuvex/motor/Controlador.h"
#include "plataforma/Mensajes.h"
#include "server/ServicioLocal.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

using salvix::banco::FaseSalvix;

namespace {

QTextStream &Salida()
{
    static QTextStream salida(stdout);
    return salida;
}

// Answers every question as its default button does (the cancel's "Sí"),
// notes when, and notes the run's last message.
class MensajesMedidos : public plataforma::Mensajes
{
public:
    explicit MensajesMedidos(const QElapsedTimer &reloj)
        : m_reloj(reloj)
    {
    }
    Respuesta Mostrar(const Mensaje &mensaje) override
    {
        if (mensaje.botones == Botones::SiNo) {
            respondida = m_reloj.nsecsElapsed();
        } else {
            final = mensaje.texto;
            finalEn = m_reloj.nsecsElapsed();
        }
        return RespuestaPorDefecto(mensaje);
    }
    std::optional<qint64> respondida;
    QString final;
    qint64 finalEn = 0;

private:
    const QElapsedTimer &m_reloj;
};

struct Ronda
{
    bool bien = false;
    double segundos = 0;
};

// The run of a monitor from its show to its last message; `alIniciar` may
// set a timer on it.
Ronda Monitor(MonitorOperacion &monitor, MensajesMedidos &mensajes, const QElapsedTimer &reloj,
    const QStringList &correctos, const std::function<void()> &alIniciar = {})
{
    mensajes.final.clear();
    const qint64 inicio = reloj.nsecsElapsed();
    monitor.show();
    if (alIniciar)
        alIniciar();
    while (mensajes.final.isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    Ronda r;
    r.segundos = double(mensajes.finalEn - inicio) / 1e9;
    r.bien = correctos.contains(mensajes.final);
    if (!r.bien)
        Salida() << "  " << monitor.windowTitle() << ": " << mensajes.final << "\n";
    monitor.close();
    return r;
}

QString Carpeta(const QString &trabajo, const char *nombre)
{
    const QString c = QDir(trabajo).filePath(QLatin1String(nombre));
    QDir(c).removeRecursively();
    QDir().mkpath(c);
    return c;
}

// The client the engine would make from the settings, logged on already.
nuvex::ClientePeticionesPtr Cliente(const nuvex::ConfiguracionPtr &configuracion)
{
    nuvex::Controlador motor;
    motor.setConfiguracion(configuracion);
    nuvex::ClientePeticionesPtr cliente = motor.Cliente();
    cliente->setComando(QStringLiteral("CON"));
    if (!cliente->Ejecutar())
        Salida() << "  la cuenta no inicia sesión\n";
    return cliente;
}

// A fresh service in `carpeta`, the process's settings on it and the
// monitor's backup of `origen`; false when the service could not be made.
bool PrepararCopia(SesionBqz &sesion, frmBackupMonitor &copia, const QString &carpeta, const QString &origen)
{
    if (FaseSalvix::Preparar(carpeta) != 0)
        return false;
    sesion.objConfig = FaseSalvix::Configuracion(carpeta);
    copia.setBD(dao::Database::Abrir(QDir(carpeta).filePath(QStringLiteral("bqz.mdb"))));
    copia.setCatalogo(FaseSalvix::CatalogoOrigen(origen));
    return true;
}

QString Ratio(const Ronda &nuestra, const Ronda &motor)
{
    if (!nuestra.bien || !motor.bien || motor.segundos <= 0)
        return QStringLiteral("nd");
    return QString::number(nuestra.segundos / motor.segundos, 'f', 2);
}

} // namespace

int main(int argc, char *argv[])
{
    servicio::ServicioLocal::Instalar();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption trabajoOpcion(QStringLiteral("trabajo"), QString(), QStringLiteral("DIR"));
    const QCommandLineOption origenOpcion(QStringLiteral("origen"), QString(), QStringLiteral("DIR"));
    parser.addOptions({trabajoOpcion, origenOpcion});
    parser.process(app);
    const QString trabajo = QDir(parser.value(trabajoOpcion)).absolutePath();
    const QString origen = parser.value(origenOpcion);
    if (trabajo.isEmpty() || origen.isEmpty())
        return 64;

    QElapsedTimer reloj;
    reloj.start();
    const auto mensajes = std::make_shared<MensajesMedidos>(reloj);
    plataforma::Mensajes::Establecer(mensajes);

    // The engine alone.
    Ronda copiaMotor;
    Ronda restauracionMotor;
    {
        const QString carpeta = Carpeta(trabajo, "motor");
        if (FaseSalvix::Preparar(carpeta) != 0)
            return 2;
        nuvex::Controlador motor;
        motor.setConfiguracion(FaseSalvix::Configuracion(carpeta));
        // One client for the whole round, as bqz keeps one after its log-on.
        motor.setCliente(Cliente(FaseSalvix::Configuracion(carpeta)));
        motor.setBD(dao::Database::Abrir(QDir(carpeta).filePath(QStringLiteral("bqz.mdb"))));
        motor.setCatalogo(FaseSalvix::CatalogoOrigen(origen));
        qint64 inicio = reloj.nsecsElapsed();
        copiaMotor.bien = motor.ProcesarCopia();
        copiaMotor.segundos = double(reloj.nsecsElapsed() - inicio) / 1e9;
        qint64 id = 0;
        inicio = reloj.nsecsElapsed();
        const nuvex::CatalogoCopiaPtr contenido = FaseSalvix::UltimaCopia(*motor.Cliente(), id);
        if (contenido) {
            motor.setCatalogo(contenido);
            motor.setOpcionesRestauracion(FaseSalvix::OpcionesDestino(Carpeta(trabajo, "restaurado-motor")));
            motor.setIdBackup(qint32(id));
            restauracionMotor.bien = motor.ProcesarRestauracion();
        }
        restauracionMotor.segundos = double(reloj.nsecsElapsed() - inicio) / 1e9;
    }

    // The same through the monitors, over the settings and client they are handed.
    SesionBqz sesion;
    Ronda copiaMonitor;
    Ronda restauracionMonitor;
    {
        frmBackupMonitor copia(sesion);
        if (!PrepararCopia(sesion, copia, Carpeta(trabajo, "monitor"), origen))
            return 2;
        sesion.objCom = Cliente(sesion.objConfig);
        copiaMonitor = Monitor(copia, *mensajes, reloj, {QStringLiteral("La copia ha finalizado correctamente")});

        // The listing is read before the monitor opens, as the workspace does.
        const qint64 inicio = reloj.nsecsElapsed();
        qint64 id = 0;
        const nuvex::CatalogoCopiaPtr contenido = FaseSalvix::UltimaCopia(*sesion.objCom, id);
        if (contenido) {
            frmRestoreMonitor restauracion(sesion);
            restauracion.setCatalogo(contenido);
            restauracion.setRestoreConfig(FaseSalvix::OpcionesDestino(Carpeta(trabajo, "restaurado-monitor")));
            restauracion.setIdBackup(qint32(id));
            restauracionMonitor = Monitor(
                restauracion, *mensajes, reloj, {QStringLiteral("La restauración ha finalizado correctamente")});
        }
        restauracionMonitor.segundos = double(mensajes->finalEn - inicio) / 1e9;
    }

    // A cancel a third of the way into the monitor's backup.
    std::optional<double> cancelacion;
    {
        frmBackupMonitor copia(sesion);
        if (!PrepararCopia(sesion, copia, Carpeta(trabajo, "cancelacion"), origen))
            return 2;
        sesion.objCom = Cliente(sesion.objConfig);
        mensajes->respondida.reset();
        const int espera = std::max(1, int(copiaMonitor.segundos * 1000 / 3));
        const QStringList canceladas {QStringLiteral("Proceso de copia cancelado por el usuario"),
            QStringLiteral("El proceso de copia fue cancelado por el usuario")};
        const Ronda r = Monitor(copia, *mensajes, reloj, canceladas, [&] {
            QTimer::singleShot(espera, &copia, [&copia] {
                if (QPushButton *cancelar = copia.findChild<QPushButton *>(QStringLiteral("cmdCancelar")))
                    cancelar->click();
            });
        });
        if (r.bien && mensajes->respondida)
            cancelacion = double(mensajes->finalEn - *mensajes->respondida) / 1e9;
    }
    plataforma::Mensajes::Establecer(nullptr);
    sesion.objCom.reset();
    sesion.objConfig.reset();

    QTextStream &out = Salida();
    out << QStringLiteral("copia: motor %1 s, monitor %2 s\n")
               .arg(copiaMotor.segundos, 0, 'f', 2)
               .arg(copiaMonitor.segundos, 0, 'f', 2);
    out << QStringLiteral("restauracion: motor %1 s, monitor %2 s\n")
               .arg(restauracionMotor.segundos, 0, 'f', 2)
               .arg(restauracionMonitor.segundos, 0, 'f', 2);
    const QString rCopia = Ratio(copiaMonitor, copiaMotor);
    const QString rRestauracion = Ratio(restauracionMonitor, restauracionMotor);
    const QString mayor = rCopia == QLatin1String("nd") || rRestauracion == QLatin1String("nd")
        ? QStringLiteral("nd")
        : QString::number(std::max(rCopia.toDouble(), rRestauracion.toDouble()), 'f', 2);
    out << "monitor: copia=" << rCopia << " restauracion=" << rRestauracion << " monitor=" << mayor
        << " cancelacion=" << (cancelacion ? QString::number(*cancelacion, 'f', 2) : QStringLiteral("nd")) << "\n";
    out.flush();
    return mayor == QLatin1String("nd") || !cancelacion ? 1 : 0;
}

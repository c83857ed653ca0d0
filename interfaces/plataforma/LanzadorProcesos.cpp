/*
 * Starts programs through QProcess, either detached or run to their end with input, output and a
 * time limit. Both ways first refuse a program without an absolute path. A run to the end goes
 * through the Espera in place, which calls back into the function that owns the QProcess and fills
 * the result by reference. The system launcher is a single shared instance, which the replaceable
 * holder also uses as its default.
 */
#include "plataforma/LanzadorProcesos.h"

#include "plataforma/Costura.h"
#include "plataforma/Espera.h"
#include "plataforma/GrupoProcesos.h"

#include <QDir>
#include <QProcess>

namespace plataforma {

namespace {

class LanzadorQProcess : public LanzadorProcesos
{
public:
    bool IniciarSeparado(
        const QString &programa, const QStringList &argumentos, const QString &carpetaTrabajo, qint64 *pid) override
    {
        // Refused before anything starts, so `pid` is left as the caller had it.
        if (!EsProgramaAbsoluto(programa)) {
            qWarning("LanzadorProcesos: programa sin ruta absoluta rechazado: %s", qUtf8Printable(programa));
            return false;
        }
        QProcess proceso;
        proceso.setProgram(programa);
        proceso.setArguments(argumentos);
        if (!carpetaTrabajo.isEmpty())
            proceso.setWorkingDirectory(carpetaTrabajo);
        if (!proceso.startDetached(pid)) {
            qWarning("LanzadorProcesos: no se pudo iniciar %s", qUtf8Printable(programa));
            return false;
        }
        return true;
    }

    ResultadoProceso Ejecutar(
        const QString &programa, const QStringList &argumentos, int esperaMs, const QByteArray &entrada) override
    {
        ResultadoProceso r;
        if (!EsProgramaAbsoluto(programa)) {
            r.error = QStringLiteral("programa sin ruta absoluta: %1").arg(programa);
            return r;
        }
        // The wait is the seam's: a program with windows keeps them painted.
        Espera::Actual()->Ejecutar([&] { EjecutarAqui(programa, argumentos, esperaMs, entrada, r); });
        return r;
    }

private:
    static void EjecutarAqui(const QString &programa, const QStringList &argumentos, int esperaMs,
        const QByteArray &entrada, ResultadoProceso &r)
    {
        QProcess proceso;
        // Must come before start(): the modifier that sets the process group runs in the child
        // between fork and exec.
        GrupoProcesos::Propio(proceso);
        proceso.start(programa, argumentos);
        // Even a run without limit (-1) waits at most 30000 ms for the start. On failure `estado`
        // keeps its initial NoIniciado.
        if (!proceso.waitForStarted(esperaMs < 0 ? 30000 : esperaMs)) {
            r.error = proceso.errorString();
            return;
        }
        if (!entrada.isEmpty())
            proceso.write(entrada);
        // Closes once the pending input is written. Without it a program that reads to the end of
        // its standard input would wait forever, even when `entrada` is empty.
        proceso.closeWriteChannel();
        if (!proceso.waitForFinished(esperaMs)) {
            GrupoProcesos::Terminar(proceso);
            r.estado = ResultadoProceso::Estado::TiempoAgotado;
            r.error = QStringLiteral("%1 no terminó a tiempo").arg(programa);
        } else if (proceso.exitStatus() == QProcess::CrashExit) {
            r.estado = ResultadoProceso::Estado::Interrumpido;
            r.error = proceso.errorString();
        } else {
            r.estado = ResultadoProceso::Estado::Terminado;
            r.codigoSalida = proceso.exitCode();
        }
        // Read after each of the three endings, so a program that was killed or crashed still
        // hands over what it had printed.
        r.salida = proceso.readAllStandardOutput();
        r.errores = proceso.readAllStandardError();
    }
};

Costura<LanzadorProcesos> &Holder()
{
    static Costura<LanzadorProcesos> costura([] { return LanzadorProcesos::Sistema(); });
    return costura;
}

} // namespace

LanzadorProcesos::~LanzadorProcesos() = default;

bool LanzadorProcesos::EsProgramaAbsoluto(const QString &programa)
{
    // "/bin/ls" passes; "ls", "./ls" and the empty string do not. An embedded null character is
    // refused because the system call would see the path cut off there.
    return !programa.isEmpty() && programa.startsWith(QLatin1Char('/')) && !programa.contains(QChar(0));
}

std::shared_ptr<LanzadorProcesos> LanzadorProcesos::Actual()
{
    return Holder().Actual();
}

void LanzadorProcesos::Establecer(std::shared_ptr<LanzadorProcesos> lanzador)
{
    Holder().Establecer(std::move(lanzador));
}

std::shared_ptr<LanzadorProcesos> LanzadorProcesos::Sistema()
{
    static const std::shared_ptr<LanzadorProcesos> sistema = std::make_shared<LanzadorQProcess>();
    return sistema;
}

} // namespace plataforma

/*
 * Runs an external program, either detached or waited for with an optional time limit. Both ways
 * first settle the path and arguments through Resolver, and a failure leaves its reason in
 * m_textoError. The waited run polls the process, gathers both output streams and emits each line
 * of the error stream as it arrives. Results pass from the waiting code to the caller through
 * local variables, read once the wait has returned.
 */
#include "nuvex/sistema/EjecutorProceso.h"

#include "plataforma/Espera.h"
#include "plataforma/GrupoProcesos.h"
#include "plataforma/LanzadorProcesos.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>

namespace nuvex {

// A program set explicitly wins over the command line, which is then ignored. On failure the
// output arguments may already have been changed.
bool EjecutorProceso::Resolver(QString &programa, QStringList &argumentos)
{
    if (!m_programa.isEmpty()) {
        programa = m_programa;
        argumentos = m_argumentos;
    } else {
        // Quotes are honoured: "/opt/mi app/x" -v, with the path quoted, gives two parts. A blank
        // line gives none and must be refused before the first part is taken.
        QStringList partes = QProcess::splitCommand(m_lineaComando);
        if (partes.isEmpty()) {
            m_textoError = QStringLiteral("No se indicó ningún programa que ejecutar.");
            return false;
        }
        programa = partes.takeFirst();
        argumentos = partes;
    }
    // A bare name is looked up in the working folder only, never in PATH. If "copia.exe" is not
    // there, its last four characters are dropped and "copia" is tried.
    if (!programa.contains(QLatin1Char('/'))) {
        const QDir carpeta(m_carpetaTrabajo.isEmpty() ? QDir::currentPath() : m_carpetaTrabajo);
        QString ruta = carpeta.absoluteFilePath(programa);
        if (!QFileInfo::exists(ruta) && programa.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            ruta = carpeta.absoluteFilePath(programa.left(programa.size() - 4));
        programa = ruta;
    } else if (QFileInfo(programa).isRelative()) {
        programa = QDir(m_carpetaTrabajo.isEmpty() ? QDir::currentPath() : m_carpetaTrabajo).absoluteFilePath(programa);
    }
    // Folders can carry the execute permission too, so being a regular file is checked as well.
    const QFileInfo info(programa);
    if (!info.isFile() || !info.isExecutable()) {
        m_textoError = QStringLiteral("No se encuentra el programa \"%1\" o no se puede ejecutar.").arg(programa);
        return false;
    }
    return true;
}

// Returns an empty string on success and the error text otherwise; exit code and output of an
// earlier waited run stay as they were.
QString EjecutorProceso::Lanzar()
{
    m_textoError.clear();
    QString programa;
    QStringList argumentos;
    if (!Resolver(programa, argumentos))
        return m_textoError;
    if (!plataforma::LanzadorProcesos::Actual()->IniciarSeparado(programa, argumentos, m_carpetaTrabajo)) {
        m_textoError = QStringLiteral("No se pudo iniciar el programa \"%1\".").arg(programa);
        return m_textoError;
    }
    return QString();
}

// True means the program ended normally and in time, whatever its exit code, so callers must look
// at that too. Final is emitted for every run that started, with -1 after a timeout or abnormal
// end, and not at all if the start failed.
bool EjecutorProceso::EjecutarYEsperar()
{
    m_textoError.clear();
    m_codigoSalida = -1;
    m_salida.clear();
    m_salidaErrores.clear();
    QString programa;
    QStringList argumentos;
    if (!Resolver(programa, argumentos))
        return false;

    // The wait is the seam's (a program with windows keeps them painted and
    // runs it on a thread of its own); each line still reaches the
    // handlers on this object's thread, before the run returns.
    QThread *propio = thread();
    // The queued call runs later, so it holds its own copy of the line.
    const auto avisar = [this, propio](const QString &linea) {
        if (QThread::currentThread() == propio)
            emit StdErrNL(linea);
        else
            QMetaObject::invokeMethod(
                this, [this, linea] { emit StdErrNL(linea); }, Qt::QueuedConnection);
    };
    bool iniciado = false;
    bool agotado = false;
    bool normal = false;
    int codigo = -1;
    plataforma::Espera::Actual()->Ejecutar([&] {
        // Created inside the task so that the process object belongs to the thread that waits on
        // it.
        QProcess proceso;
        proceso.setProgram(programa);
        proceso.setArguments(argumentos);
        if (!m_carpetaTrabajo.isEmpty())
            proceso.setWorkingDirectory(m_carpetaTrabajo);
        plataforma::GrupoProcesos::Propio(proceso);
        proceso.start(QIODevice::ReadOnly);
        if (!proceso.waitForStarted(-1)) {
            m_textoError
                = QStringLiteral("No se pudo iniciar el programa \"%1\": %2").arg(programa, proceso.errorString());
            return;
        }

        // Holds the bytes after the last line break until the rest arrives: "ab\ncd" and then
        // "e\n" give "ab" and "cde". Decoding whole lines also keeps a multibyte character from
        // being cut between two reads.
        QByteArray pendiente;
        auto recoger = [&](bool alFinal) {
            m_salida += proceso.readAllStandardOutput();
            const QByteArray errores = proceso.readAllStandardError();
            m_salidaErrores += errores;
            pendiente += errores;
            qsizetype fin;
            while ((fin = pendiente.indexOf('\n')) >= 0) {
                QByteArray linea = pendiente.left(fin);
                pendiente.remove(0, fin + 1);
                if (linea.endsWith('\r'))
                    linea.chop(1);
                avisar(QString::fromUtf8(linea));
            }
            if (alFinal && !pendiente.isEmpty()) {
                avisar(QString::fromUtf8(pendiente));
                pendiente.clear();
            }
        };
        // The floor of 10 ms matters: a negative wait would block until the end and the time limit
        // would go unchecked, while zero would spin.
        const int intervalo = std::max(10, m_intervalo);
        // A negative limit means no limit; zero expires at the first check.
        const QDeadlineTimer limite(m_tiempoLimite < 0 ? QDeadlineTimer::Forever : QDeadlineTimer(m_tiempoLimite));
        while (!proceso.waitForFinished(intervalo)) {
            if (proceso.state() == QProcess::NotRunning)
                break;
            recoger(false);
            // Checked only between waits, so a limit of 1000 ms with an interval of 300 stops the
            // program at about 1200.
            if (limite.hasExpired()) {
                agotado = true;
                plataforma::GrupoProcesos::Terminar(proceso);
                break;
            }
        }
        // Also run after a timeout, to keep what was written until then and hand over a last line
        // without a break.
        recoger(true);
        iniciado = true;
        normal = proceso.exitStatus() == QProcess::NormalExit;
        codigo = proceso.exitCode();
    });
    if (!iniciado)
        return false;
    // Tested before the abnormal end, since a stopped process may report that too and the timeout
    // is the real reason.
    if (agotado) {
        m_textoError
            = QStringLiteral("El programa \"%1\" no terminó en %2 ms y se detuvo.").arg(programa).arg(m_tiempoLimite);
        emit Final(m_codigoSalida);
        return false;
    }
    if (!normal) {
        m_textoError = QStringLiteral("El programa \"%1\" terminó de forma anormal.").arg(programa);
        emit Final(m_codigoSalida);
        return false;
    }
    m_codigoSalida = codigo;
    emit Final(m_codigoSalida);
    return true;
}

} // namespace nuvex

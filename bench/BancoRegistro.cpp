// How long the service log takes to get its next line as it grows: a log of
// N lines is written, then a few more lines are appended through the
// scheduler's own log, and the time of each is printed with the time per
// thousand lines already there, which stays flat while the cost is linear.
// A program, never a test: it prints what it measured.
//
//   registro-bench [lineas...]   (default: 1000 10000 40000)
#include "plataforma/RelojFijo.h"
#include "scheduler/RegistroServicio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

bool EscribirRegistro(const QString &archivo, int lineas)
{
    QByteArray contenido("[LOG]\n");
    for (int i = 0; i < lineas; ++i)
        contenido += QByteArray::number(1000 + i) + "=2026-03-04 10:15:00 (42): Despachando Diario - SVC\n";
    QFile f(archivo);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(contenido) == contenido.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QList<int> tamanos;
    for (const QString &a : QCoreApplication::arguments().mid(1))
        tamanos.append(a.toInt());
    if (tamanos.isEmpty())
        tamanos = {1000, 10000, 40000};

    QTemporaryDir carpeta;
    if (!carpeta.isValid())
        return 1;
    const QString archivo = carpeta.filePath(QStringLiteral("log_serv.ini"));
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 4), QTime(10, 16, 0)));
    constexpr int kNuevas = 5;
    std::printf("%10s %14s %18s\n", "lineas", "ms por linea", "ms por 1000 lineas");
    for (const int lineas : tamanos) {
        if (lineas <= 0 || !EscribirRegistro(archivo, lineas))
            return 1;
        // Every new line falls on a tick already in the file, as lines of
        // several processes in one millisecond do.
        RegistroServicio log(
            archivo, reloj, [lineas] { return 1000 + lineas - 1; }, 7);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kNuevas; ++i) {
            if (!log.Escribir(QStringLiteral("linea nueva")))
                return 1;
        }
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6 / kNuevas;
        std::printf("%10d %14.2f %18.3f\n", lineas, ms, ms * 1000.0 / lineas);
    }
    return 0;
}

#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace salvix::banco {

// Runs a program to its end (no shell, an argument list) and measures it:
// wall time and the peak resident memory of the child, as the kernel counts
// it for the waited process.
class MedidaProceso
{
public:
    struct Resultado
    {
        bool lanzado = false;
        int codigo = -1;
        double segundos = 0;
        double memoriaMB = 0;
        QString salida; // standard output and error, for diagnostics
    };

    static Resultado Ejecutar(const QString &programa, const QStringList &argumentos,
        const QProcessEnvironment &entorno, const QString &carpeta = QString());
};

} // namespace salvix::banco

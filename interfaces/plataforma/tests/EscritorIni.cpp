// Writes <count> keys "<prefix>_<n>" into one section of an INI file, one
// write per key, as a process that shares the file with other writers.
#include "plataforma/PerfilPrivado.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s ARCHIVO PREFIJO CANTIDAD\n", argv[0]);
        return 2;
    }
    const QString archivo = QString::fromLocal8Bit(argv[1]);
    const QString prefijo = QString::fromLocal8Bit(argv[2]);
    const int cantidad = std::atoi(argv[3]);
    for (int n = 0; n < cantidad; ++n) {
        const QString clave = QStringLiteral("%1_%2").arg(prefijo).arg(n);
        if (!plataforma::PerfilPrivado::Escribir(
                archivo, QStringLiteral("Carrera"), clave, QStringLiteral("valor de ") + clave)) {
            std::fprintf(stderr, "fallo al escribir %s\n", qPrintable(clave));
            return 1;
        }
    }
    return 0;
}

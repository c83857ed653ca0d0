// Writes the seed corpus of fuzz_png into the folder named by its argument: the PNG files of the picture tests.
#include "CreadorPNG.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(carpeta.path()))
        return 1;
    for (const auto &[nombre, bytes] : controles::prueba::CreadorPNG::Muestrario()) {
        QFile archivo(carpeta.filePath(nombre));
        if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(archivo.fileName()));
            return 1;
        }
    }
    return 0;
}

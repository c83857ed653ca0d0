// Loads every input as a catalogue file (<name>.bqc), as a catalogue opened by its file path does. Besides the
// sanitizers' findings, these abort: a load that neither fails with an error nor succeeds cleanly, a failed load
// after which the catalogue may still be saved over its file, and a loaded catalogue whose saved definition does
// not load back to the same definition.
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/DefinicionCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

void Verificar(bool condicion)
{
    if (!condicion)
        std::abort();
}

// Writes sync the file and its folder; in memory that costs nothing, so the fuzzer runs many more inputs.
QString CarpetaBase()
{
    return QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm") : QDir::tempPath();
}

QString Ruta(const QString &nombre)
{
    static QTemporaryDir carpeta(CarpetaBase() + QStringLiteral("/fuzz_catalogo-XXXXXX"));
    Verificar(carpeta.isValid());
    return carpeta.filePath(nombre);
}

void Escribir(const QString &ruta, const QByteArray &bytes)
{
    QFile f(ruta);
    Verificar(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
}

QByteArray Contenido(const QString &ruta)
{
    QFile f(ruta);
    Verificar(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
    static const QString archivo = Ruta(QStringLiteral("entrada.bqc"));
    static const QString copia = Ruta(QStringLiteral("copia.bqc"));
    const QByteArray entrada(reinterpret_cast<const char *>(datos), static_cast<qsizetype>(tamano));
    Escribir(archivo, entrada);

    nuvex::CatalogoCopia catalogo;
    catalogo.setRutaArchivo(archivo);
    catalogo.setRutaCatalogos(Ruta(QString()));
    if (!catalogo.Cargar()) {
        Verificar(catalogo.CargaFallida() && !catalogo.Cargado() && catalogo.UltimoError().has_value());
        // A catalogue that could not be read is never saved over its file.
        Verificar(!catalogo.Guardar(QString(), false) && Contenido(archivo) == entrada);
        return 0;
    }
    Verificar(catalogo.Cargado() && !catalogo.CargaFallida() && !catalogo.UltimoError().has_value());
    Verificar(!catalogo.Nombre().isEmpty());

    // What the catalogue holds is a definition that reads back as itself.
    const QByteArray definicion = catalogo.Definicion();
    nuvex::DefinicionCatalogo leida;
    QString motivo;
    Verificar(nuvex::FormatoCatalogo::Leer(definicion, &leida, &motivo));
    Verificar(nuvex::FormatoCatalogo::Escribir(leida) == definicion);

    Verificar(catalogo.Guardar(copia, false));
    nuvex::CatalogoCopia recargado;
    recargado.setRutaArchivo(copia);
    Verificar(recargado.Cargar() && recargado.Definicion() == definicion);
    return 0;
}

/*
 * Compresses or decompresses one file into another through a single loop, with the direction
 * chosen by a flag. Blocks read from the source pass through FlujoZlib, whose output goes by
 * callback into a QSaveFile. The target is replaced only by the final commit, so an exception on
 * the way leaves an earlier file untouched.
 */
#include "nuvex/datos/CompresorZlib.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FlujoZlib.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace nuvex {

namespace {

constexpr qint64 TamanoLectura = 1024 * 1024;

} // namespace

CompresorZlib::CompresorZlib(QObject *parent)
    : QObject(parent)
{
}

void CompresorZlib::ComprimirArchivo(const QString &origen, const QString &destino)
{
    Convertir(origen, destino, true);
}

void CompresorZlib::DescomprimirArchivo(const QString &origen, const QString &destino)
{
    Convertir(origen, destino, false);
}

void CompresorZlib::Convertir(const QString &origen, const QString &destino, bool comprimir)
{
    QFile entrada(origen);
    if (origen.isEmpty() || !entrada.open(QIODevice::ReadOnly))
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede abrir el archivo \"%1\": %2").arg(origen, entrada.errorString()));
    QSaveFile salida(destino);
    if (destino.isEmpty() || !salida.open(QIODevice::WriteOnly))
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede crear el archivo \"%1\": %2").arg(destino, salida.errorString()));

    FlujoZlib flujo(comprimir ? FlujoZlib::Sentido::Comprimir : FlujoZlib::Sentido::Descomprimir);
    const auto escribir = [&](QByteArrayView b) {
        if (salida.write(b.data(), b.size()) != b.size())
            throw Error(ErroresDatos::Archivo,
                QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(destino, salida.errorString()));
    };
    const qint64 total = entrada.size();
    qint64 leidos = 0;
    // Starting at -1 lets the initial 0 through; after that only rising values are emitted.
    int ultimo = -1;
    // 100 only once the target is in place.
    const auto avisar = [&](int porcentaje) {
        if (porcentaje > ultimo) {
            ultimo = porcentaje;
            emit Progreso(porcentaje);
        }
    };
    // The cap at 99 also holds if the source grows while being read; an empty source gives 0
    // without dividing.
    const auto leido = [&] { return total > 0 ? int(std::min<qint64>(99, leidos * 100 / total)) : 0; };
    avisar(0);
    QByteArray bloque(TamanoLectura, Qt::Uninitialized);
    for (;;) {
        const qint64 n = entrada.read(bloque.data(), bloque.size());
        if (n < 0)
            throw Error(ErroresDatos::Archivo,
                QStringLiteral("No se puede leer el archivo \"%1\": %2").arg(origen, entrada.errorString()));
        // A source of 2.5 MiB takes three reads, reporting 40 and 80, and the third carries the
        // end mark. An empty one still makes one call with no bytes, so the stream gets finished.
        const bool fin = n == 0 || entrada.atEnd();
        flujo.Procesar(QByteArrayView(bloque.constData(), n), fin, escribir);
        leidos += n;
        if (fin)
            break;
        avisar(leido());
    }
    // Write errors held back by buffering can surface here, so 100 waits for success.
    if (!salida.commit())
        throw Error(ErroresDatos::Archivo,
            QStringLiteral("No se puede escribir el archivo \"%1\": %2").arg(destino, salida.errorString()));
    avisar(100);
}

} // namespace nuvex

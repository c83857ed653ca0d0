#pragma once

#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/DatosArchivo.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryFile>

#include <memory>

namespace nuvex {

// A file of a backup run whose data is on its way to the service: where its
// data went in the stream of pieces, and what the stored copy records of it
// once the last of them is back.
struct PendienteCopia
{
    // A part of the file's data: a whole piece of the stream, or the content
    // number `parte` of a lote of small contents (each its own piece).
    struct Tramo
    {
        qint64 indice = -1;
        qint64 longitud = 0;
        int parte = -1;
    };

    QString ruta; // catalogue path
    QString almacenada;
    QString disco;
    DatosArchivo datos;
    QString tipo;
    qint64 versionBase = 0;
    qint32 contador = 0;
    qint64 tamanoLeido = 0;
    QList<Tramo> tramos;
    int tramosSinIndice = 0;
    qint64 ultima = -1;
    bool cerrado = false; // every part handed to the stream
    bool fallido = false;
    bool omitido = false; // no longer what the walk saw: a warning, not an error
    QString error;
    // Content hash: given whole, or put together from section digests.
    QString hash;
    // The hash is that of its one content in a lote, made by the worker that
    // packs the lote (so that the reading of small files is not held by it).
    bool hashDelLote = false;
    std::unique_ptr<ResumenContenido> resumen;
    // Signature of a full copy for the cache.
    bool conFirma = false;
    std::unique_ptr<QTemporaryFile> firmaTemporal;
    qint64 idAnterior = 0; // its previous version, recorded when the copy fails
    bool esperando = false; // in the wait list
};

} // namespace nuvex

#pragma once

#include <QObject>
#include <QString>

namespace nuvex {

// Compresses a file into a zlib stream (RFC 1950) and back, in bounded
// memory. The target is written beside its final name and renamed only when
// the whole stream went through, so a failure leaves no partial file.
//
// Progreso is raised synchronously on the calling thread, inside the call,
// each time the whole percentage of the source read goes up (0 to 100).
class CompresorZlib : public QObject
{
    Q_OBJECT
public:
    explicit CompresorZlib(QObject *parent = nullptr);

    // Raise nuvex::Error (ErroresDatos::Archivo, ErroresDatos::Compresion).
    void ComprimirArchivo(const QString &origen, const QString &destino);
    void DescomprimirArchivo(const QString &origen, const QString &destino);

signals:
    void Progreso(double Porcentaje);

private:
    void Convertir(const QString &origen, const QString &destino, bool comprimir);
};

} // namespace nuvex

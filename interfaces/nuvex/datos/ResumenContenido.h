#pragma once

#include "nuvex/datos/Resumen.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>

namespace nuvex {

// The content hash the engine records with every version: the file is cut
// into sections of `Seccion` bytes from its start, each section gets its
// SHA-256, and the hash is the SHA-256 of those digests in order (an empty
// file: of nothing). The sections of a large file can be digested on
// several threads at once and put together here; a stream can be fed as it
// is read as well.
class ResumenContenido
{
public:
    static constexpr qint64 Seccion = qint64(4) * 1024 * 1024;

    ResumenContenido();

    // Feeds content in order, in parts of any size.
    void Agregar(QByteArrayView datos);
    // Takes the digest of the next whole section, made elsewhere with
    // ResumenSeccion (only between whole sections fed with Agregar).
    void AgregarSeccion(const QByteArray &resumenSeccion);
    qint64 Bytes() const { return m_bytes; }
    // The hash as lower-case hexadecimal text; the object is then spent.
    QString Final();

    static QByteArray ResumenSeccion(QByteArrayView seccion);
    // The hash of a content held whole.
    static QString De(QByteArrayView contenido);

private:
    void CerrarSeccion();

    Resumen m_total;
    std::unique_ptr<Resumen> m_seccion;
    qint64 m_enSeccion = 0;
    qint64 m_bytes = 0;
};

} // namespace nuvex

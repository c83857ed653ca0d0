#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace nuvex {

// The base of later differences of a large file, as a full copy leaves it in
// the cache: for each section of ResumenContenido::Seccion bytes, in order,
// its content digest (ResumenContenido::ResumenSeccion) and the identifier of
// the piece that stores it. A difference then reads the new file once: a
// section with its base's digest is a copy of it, and only a changed one
// needs its base's bytes, fetched as that one piece. Costs nothing to make,
// since a full copy digests and names every section anyway, where a librsync
// signature would cost a second pass over the whole file.
//
//   bytes 0..7   "NVXSECC1"
//   then         per section: its digest (32 bytes) and its piece's
//                identifier (32 bytes, binary)
class FirmaSecciones
{
public:
    struct Seccion
    {
        QByteArray resumen; // 32 bytes
        QString pieza; // hexadecimal, as CodecPiezas::Identificador answers it
    };

    static QByteArray Cabecera();
    // One section's record, after the header and the records before it.
    // Raises nuvex::Error (ErroresDatos::Formato) for a digest or identifier
    // of the wrong form.
    static QByteArray Registro(const QByteArray &resumen, const QString &pieza);
    // Whether `inicio` (a file's first bytes) is this layout's header.
    static bool Es(const QByteArray &inicio);
    // The sections of a whole file of this layout; raises nuvex::Error
    // (ErroresDatos::Formato) when it is damaged.
    static QList<Seccion> Leer(const QByteArray &contenido);

    static constexpr int LongitudCabecera = 8;
    static constexpr int LongitudRegistro = 64;
};

} // namespace nuvex

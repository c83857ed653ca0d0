#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace nuvex {

// Signatures, deltas and patches over librsync (rolling checksum with
// BLAKE2 block hashes). A differential copy keeps the signature of a full
// version (a few hundred bytes per MiB, never the old content), makes a delta
// of a new version against it, and a patch of the full version with the
// delta rebuilds the new one. Everything streams in bounded buffers.
//
// A damaged signature or delta raises nuvex::Error (ErroresDatos::Delta); a
// delta that asks for bytes outside its base is refused, never read past it.
// The forms on paths write their output beside the target and rename it into
// place only on success.
class MotorDelta
{
public:
    // Bytes done and bytes in all of the input being read; called between blocks.
    using Avance = std::function<void(qint64 hechos, qint64 total)>;

    static void Firma(QIODevice &base, QIODevice &firma, const Avance &avance = {});
    static void Delta(QIODevice &firma, QIODevice &nuevo, QIODevice &delta, const Avance &avance = {});
    // `base` must allow seeking: the delta copies from anywhere in it.
    static void Parche(QIODevice &base, QIODevice &delta, QIODevice &resultado, const Avance &avance = {});

    // What DeltaPorSecciones read of the new file.
    struct Leido
    {
        qint64 bytes = 0;
        QString hash; // ResumenContenido's
    };
    // Delta, for a large file, on `hilos` workers: with a signature laid out
    // as FirmaTroceada makes it (its block length dividing a section of
    // ResumenContenido::Seccion bytes), a section of the new file whose
    // signature is the base's own for that section is one copy of it, and
    // only the others are searched against the whole base. The new file is
    // read once, for the delta and for its content hash. False, with nothing
    // written, when the signature's layout does not allow it (`firma` is then
    // back at its start for Delta). `firma` must allow seeking.
    static bool DeltaPorSecciones(
        QIODevice &firma, const QString &nuevo, QIODevice &delta, Leido *leido, int hilos, const Avance &avance = {});

    // The plain bytes of section `seccion` of the base; raises nuvex::Error
    // when they cannot be had.
    using BaseSeccion = std::function<QByteArray(qint64 seccion)>;
    // Delta, for a large file whose base is known by its sections' content
    // digests (ResumenContenido::ResumenSeccion, in order; FirmaSecciones):
    // a section of the new file with its base's digest is one copy of it; a
    // changed one is searched against that base section alone, its bytes
    // from `base`; one past the base's end goes as it is. The new file is
    // read once on `hilos` workers, for the delta and for its content hash.
    static void DeltaPorResumenes(const QList<QByteArray> &resumenesBase, const BaseSeccion &base, const QString &nuevo,
        QIODevice &delta, Leido *leido, int hilos, const Avance &avance = {});

    static void Firma(const QString &base, const QString &firma, const Avance &avance = {});
    static void Delta(const QString &firma, const QString &nuevo, const QString &delta, const Avance &avance = {});
    static void Parche(const QString &base, const QString &delta, const QString &resultado, const Avance &avance = {});
};

} // namespace nuvex

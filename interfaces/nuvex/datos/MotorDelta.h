#pragma once

#include <QIODevice>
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

    static void Firma(const QString &base, const QString &firma, const Avance &avance = {});
    static void Delta(const QString &firma, const QString &nuevo, const QString &delta, const Avance &avance = {});
    static void Parche(const QString &base, const QString &delta, const QString &resultado, const Avance &avance = {});
};

} // namespace nuvex

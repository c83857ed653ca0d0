#pragma once

#include <QByteArray>
#include <QString>

namespace plataforma {

// Replaces a file's whole content so that a reader sees either the old or the
// new content, never a mix: the bytes go to a temporary file in the same
// folder, are flushed to disk and then renamed over the target. An existing
// target keeps its permission bits (and its group where the process may set
// it); a new file gets the usual mode of a created file (0666 less the umask).
//
// The temporary file is created, and the rename done, relative to the opened
// folder, never through a link.
class EscrituraAtomica
{
public:
    // What a symbolic link at the target means: the file it points at is
    // replaced (Seguir), or the write is refused (Rechazar), as it must be
    // where a process with more rights writes into a folder others can write.
    enum class Enlaces { Seguir, Rechazar };

    // False, with the reason in `error`, when any step fails; the target is then
    // untouched and no temporary file is left behind. An existing target that
    // the process may not write is refused, as an in-place write would be.
    [[nodiscard]] static bool Reemplazar(
        const QString &ruta, const QByteArray &contenido, QString *error = nullptr, Enlaces enlaces = Enlaces::Seguir);
    // The path a write to `ruta` must go to: the target of a symbolic link
    // (renaming over the link would replace the link itself), else `ruta`
    // made absolute.
    static QString RutaReal(const QString &ruta);
};

} // namespace plataforma

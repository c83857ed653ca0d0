#pragma once

#include <QString>

namespace plataforma {

// An exclusive flock(2) on a side file, held for the object's lifetime.
// Writers of a shared file lock "<file>.lock" rather than the file itself,
// because the file is replaced by rename and a lock on the old inode would
// not stop a writer that opened the new one. The side file is never removed:
// removing it would let two writers lock two different inodes.
class BloqueoArchivo
{
public:
    explicit BloqueoArchivo(const QString &rutaBloqueo);
    ~BloqueoArchivo();
    BloqueoArchivo(const BloqueoArchivo &) = delete;
    BloqueoArchivo &operator=(const BloqueoArchivo &) = delete;

    bool Obtenido() const { return m_fd >= 0; }
    // Why the lock could not be taken; empty when it was.
    QString Error() const { return m_error; }

private:
    int m_fd = -1;
    QString m_error;
};

} // namespace plataforma

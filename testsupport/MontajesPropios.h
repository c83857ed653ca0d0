#pragma once

#include <QByteArray>

#include <sched.h>
#include <sys/mount.h>

namespace salvix::test {

// For a test that needs a small or a looping file system: the process's own
// view of the mounts (never the machine's), so nothing it mounts outlives
// it. False where the system does not allow it (no privilege): the test is
// then skipped.
inline bool MontajesPropios()
{
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// A file system of `bytes` at the existing folder `carpeta`.
inline bool DiscoPequeno(const QByteArray &carpeta, qint64 bytes)
{
    const QByteArray opciones = "size=" + QByteArray::number(bytes) + ",mode=0755";
    return ::mount("tmpfs", carpeta.constData(), "tmpfs", 0, opciones.constData()) == 0;
}

// The folder `origen` seen again at the existing folder `destino`.
inline bool Enlazar(const QByteArray &origen, const QByteArray &destino)
{
    return ::mount(origen.constData(), destino.constData(), nullptr, MS_BIND, nullptr) == 0;
}

inline void Desmontar(const QByteArray &carpeta)
{
    ::umount2(carpeta.constData(), MNT_DETACH);
}

} // namespace salvix::test

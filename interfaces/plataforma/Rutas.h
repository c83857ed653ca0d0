#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace plataforma {

// One line of the mount table.
struct Montaje
{
    QString origen; // "//srv/share", "srv:/export", "/dev/sda1", "proc"
    QString punto; // where it is mounted
    QString tipo; // "cifs", "nfs4", "ext4", ...
};

// Where the programs live and what kind of file system a path lies on.
//
// A network path is one written "//server/share/..." or one that lies on a
// network file system (cifs, smb3, nfs, nfs4, fuse.sshfs), as the mount table
// says; its server is the host part of the share. The mount table is read
// fresh at every call from /proc/self/mounts, or from the file a test named
// with EstablecerTablaMontajes: that path is the one seam of this class.
class Rutas
{
public:
    // The folder of the running executable.
    static QString CarpetaPrograma();

    static QString TablaMontajes();
    // An empty path restores /proc/self/mounts.
    static void EstablecerTablaMontajes(const QString &archivo);
    static QList<Montaje> Montajes();
    // Lines of mount-table text (fields split by blanks, "\040"-style octal
    // escapes decoded); lines with fewer than three fields are skipped.
    static QList<Montaje> AnalizarTablaMontajes(const QByteArray &texto);

    // The mount that holds `ruta` (made absolute, with symbolic links of its
    // existing part resolved): the longest mount point above it, the later
    // line when two share a mount point (the later mount hides the earlier).
    static std::optional<Montaje> MontajeDe(const QString &ruta);
    // Its mount point, or "" when none is known.
    static QString PuntoMontaje(const QString &ruta);

    static bool EsTipoRed(const QString &tipo);
    static bool EsRutaRed(const QString &ruta);
    // The server of a network path ("srv" for "//srv/share/x" and for a path on
    // a mount of "//srv/share", "srv:/export" or "usuario@srv:/x"); "" for a
    // path that is not a network path.
    static QString ServidorDeRuta(const QString &ruta);
    // The host part of a mount source, "" when it names none.
    static QString ServidorDeOrigen(const QString &origen);

    // Pseudo file systems hold no user data: /proc, /sys, /dev and /run and
    // everything below them, and mounts of kernel file systems anywhere.
    static bool EsTipoVirtual(const QString &tipo);
    static bool EsMontajeVirtual(const Montaje &montaje);
    // The folders a walk never reads, for callers that test many paths: /proc,
    // /sys, /dev, /run and every other mount point of a pseudo file system
    // (by the current mount table; "/" itself never counts).
    static QStringList PuntosVirtuales();
    // `ruta` (already clean) is one of `puntos` or lies below one.
    static bool EnPuntos(const QString &ruta, const QStringList &puntos);
    static bool EsRutaVirtual(const QString &ruta);
};

} // namespace plataforma

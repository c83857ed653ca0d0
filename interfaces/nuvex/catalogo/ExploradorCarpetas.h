#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace nuvex {

// Reads folders for the selection walks of a catalogue: the regular files of
// a folder with their sizes and its sub-folders. Symbolic links are never
// followed (neither files nor folders): they and FIFOs are listed apart, as
// entries a backup keeps as what they are. Pseudo file systems (/proc, /sys,
// /dev, /run and kernel mounts anywhere) are never read. What cannot be
// taken (a socket, a device, an entry that cannot be examined) is listed with
// the reason, so that a walk can say what it leaves out; so is the reason a
// folder could not be read. Names are read as NombreDisco reads them, so one
// that is not valid UTF-8 is kept under its exact bytes.
//
// With a cache, every folder is read once for the explorer's life. Without
// one, a walk may announce the folders it reads next (Anticipar) and find
// them read on other threads meanwhile.

class LecturaAnticipada;

class ExploradorCarpetas
{
public:
    enum class Clase { Regular, Enlace, Fifo, Carpeta }; // Carpeta: a folder a backup walks
    struct Archivo
    {
        QString nombre;
        qint64 tamano = 0; // for a link, the length of its target
        Clase clase = Clase::Regular;
        // What the file system said of it as it was read, links not followed:
        // the whole mode, the moments in ns since 1970 UTC (creation: the
        // modification moment where the file system keeps none) and the
        // inode. A backup takes them as they are instead of asking again.
        unsigned modo = 0;
        qint64 instanteNs = 0;
        qint64 creacionNs = 0;
        qint64 cambioNs = 0;
        quint64 inodo = 0;
    };
    struct Omitido
    {
        QString nombre;
        QString motivo;
        bool grave = false; // something the user meant to keep, not a socket or a device
    };
    struct Listado
    {
        bool existe = false;
        bool esVirtual = false; // on a pseudo file system: never read
        int error = 0; // why the folder could not be read (0: it was, or it does not exist)
        // The folder itself, as the system names it apart from its path.
        quint64 dispositivo = 0;
        quint64 inodo = 0;
        QList<Archivo> archivos;
        QList<Archivo> especiales; // links and FIFOs
        QStringList subcarpetas;
        QList<Omitido> omitidos;
    };

    // `anticipar`: folders announced are read ahead on other threads
    // (without a cache only).
    explicit ExploradorCarpetas(bool conCache, bool anticipar = false);
    ~ExploradorCarpetas();
    ExploradorCarpetas(const ExploradorCarpetas &) = delete;
    ExploradorCarpetas &operator=(const ExploradorCarpetas &) = delete;

    // The folder's content; an empty listing when it is missing, unreadable
    // or on a pseudo file system. The reference stays valid until the next
    // call (with the cache: until Vaciar).
    const Listado &Leer(const QString &carpeta);
    void Vaciar();
    // The walk reads these folders next, in this order (see the class).
    void Anticipar(const QStringList &carpetas);
    bool Anticipa() const { return m_anticipada != nullptr; }

    // The size of a regular file that is not a link, or -1.
    static qint64 TamanoArchivo(const QString &ruta);
    // What lies at `ruta`, links not followed: a regular file, a link or a
    // FIFO (true, with its size), or nothing a backup takes (false, with the
    // reason in `omitido` unless the path does not exist).
    static bool Examinar(const QString &ruta, Archivo *archivo, std::optional<Omitido> *omitido);
    // A name's bytes for a person to read: each as \xHH.
    static QString BytesLegibles(const QByteArray &bytes);

private:
    bool EsVirtual(const QString &carpeta);
    static Listado LeerDisco(const QString &carpeta);

    bool m_conCache;
    QHash<QString, Listado> m_cache;
    Listado m_ultimo;
    std::optional<QStringList> m_puntosVirtuales;
    std::unique_ptr<LecturaAnticipada> m_anticipada;
};

} // namespace nuvex

Q_DECLARE_TYPEINFO(nuvex::ExploradorCarpetas::Archivo, Q_RELOCATABLE_TYPE);

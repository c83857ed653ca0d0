#pragma once

#include "nuvex/motor/AtributosExtendidos.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace nuvex {

// Where a restore writes, kept inside one root folder (the base folder, or
// "/" for the original places). Folders are opened one component at a time
// from the root, relative to the folder above, and never through a symbolic
// link, so no path can leave the root, whatever the names and whatever links
// lie in the tree; missing folders are made on the way. A file is written to
// a temporary file beside its target, in the same folder, and renamed over
// the target only when it is whole, so a failure never leaves a half file
// (nor a garbage one) in its place, and neither does a process killed while
// it writes: what such a process leaves behind is a temporary file, which
// QuitarRestos removes on the next restore into that folder. The root
// itself is opened as given.
class DestinoRestauracion
{
public:
    // A folder below the root, open (moved, not copied).
    class Carpeta
    {
    public:
        Carpeta() = default;
        explicit Carpeta(int fd)
            : m_fd(fd)
        {
        }
        ~Carpeta();
        Carpeta(Carpeta &&otra) noexcept;
        Carpeta &operator=(Carpeta &&otra) noexcept;
        Carpeta(const Carpeta &) = delete;
        Carpeta &operator=(const Carpeta &) = delete;
        bool Valida() const { return m_fd >= 0; }
        int Fd() const { return m_fd; }
        // Made by the Abrir that opened it: it held nothing then.
        bool Nueva() const { return m_nueva; }

    private:
        friend class DestinoRestauracion;
        int m_fd = -1;
        bool m_nueva = false;
    };

    // A file being written under a temporary name in a folder.
    struct Temporal
    {
        int fd = -1;
        QString nombre;
        // Where Escribir goes on, and whether it left a hole (the file's
        // size is set when it is put in place, a hole at its end being no
        // write).
        qint64 largo = 0;
        bool huecos = false;
    };

    enum class Estado { NoExiste, Archivo, Especial, Otro }; // Especial: a link or a FIFO

    // Raises nuvex::Error when `raiz` is not a folder that can be opened.
    explicit DestinoRestauracion(const QString &raiz);
    QString Raiz() const { return m_raiz; }

    // Folders (as components below the root) up to which a path may pass
    // through symbolic links: the catalogue's own folders when restoring to
    // the original places, since the backup followed the links above them
    // too. Below them, and everywhere else, no link is followed.
    void setEnlacesHasta(QList<QStringList> carpetas) { m_enlacesHasta = std::move(carpetas); }

    // The folder `componentes` below the root, made when missing (names
    // checked by RutaAlmacenada::Componentes beforehand). An invalid folder,
    // with the reason in `motivo`, when a component is a link (unless
    // setEnlacesHasta allows it) or no folder. Nueva() tells a folder this
    // call made.
    Carpeta Abrir(const QStringList &componentes, QString *motivo) const;

    // What lies at `nombre` in the folder, links not followed.
    static Estado Consultar(const Carpeta &carpeta, const QString &nombre);
    // A new, empty temporary file beside `nombre` (mode 0600 while written).
    static std::optional<Temporal> CrearTemporal(const Carpeta &carpeta, const QString &nombre, QString *motivo);
    // Whether `nombre` is one of the temporary names this class gives.
    static bool EsTemporal(const QByteArray &nombre);
    // Removes what an earlier run killed in the middle left in the folder:
    // entries under a temporary name that are no folders. Answers how many
    // went.
    static int QuitarRestos(const Carpeta &carpeta);
    // Writes all of `datos` to the temporary file, after what it holds.
    static bool Escribir(Temporal &temporal, const char *datos, qint64 largo, QString *motivo);
    // Writes `largo` bytes of `datos` at `posicion` of `fd`, at most
    // ComunTrabajos::TramoEscritura per call, and leaves each whole block of
    // zeros (of the file's blocks) a hole instead, so that a sparse file
    // comes back sparse; `huecos` is set when one was left. The file's size
    // is the caller's to set when a hole ends it.
    static bool EscribirEn(int fd, const char *datos, qint64 largo, qint64 posicion, bool *huecos, QString *motivo);
    // Leaves each whole block of zeros of `datos`, the bytes of `fd` at
    // `posicion` as they were just read, a hole: for a file written whole
    // by other code (a difference applied). Where the file system makes no
    // holes the zeros stay, which reads the same.
    static void Ahuecar(int fd, const char *datos, qint64 largo, qint64 posicion);
    // Gives the temporary file its extended attributes (`extendidos`, when
    // given), its mode (the permission bits only; none: the usual mode for
    // new files) and its modification moment (none: now), gives it its size
    // when a hole ends it, and renames it over `nombre`. The temporary file
    // is gone afterwards, whatever the outcome. Attributes the file system
    // does not take leave the file as it is, with the reason in `aviso`.
    static bool Colocar(const Carpeta &carpeta, Temporal &temporal, const QString &nombre, std::optional<unsigned> modo,
        std::optional<qint64> instanteNs, QString *motivo, const AtributosExtendidos::Lista *extendidos = nullptr,
        QString *aviso = nullptr);
    // The text of a warning for attributes AtributosExtendidos::Aplicar could not set.
    static QString AvisoExtendidos(const QString &fallos);
    // Makes a symbolic link to `enlace` (with a value) or else a FIFO under a
    // temporary name, gives it its mode (a FIFO only: a link has none) and
    // its modification moment, and renames it over `nombre`, which may be a
    // link or a FIFO already (never followed) but not a folder.
    static bool ColocarEspecial(const Carpeta &carpeta, const QString &nombre, const std::optional<QByteArray> &enlace,
        std::optional<unsigned> modo, std::optional<qint64> instanteNs, QString *motivo);
    // Gives an open folder its mode (the permission, set-group-id and
    // sticky bits) and its modification moment, each when given.
    static bool AtribuirCarpeta(
        const Carpeta &carpeta, std::optional<unsigned> modo, std::optional<qint64> instanteNs, QString *motivo);
    // Removes a temporary file that will not be used.
    static void Descartar(const Carpeta &carpeta, Temporal &temporal);

private:
    QString m_raiz;
    Carpeta m_carpetaRaiz;
    QList<QStringList> m_enlacesHasta;
};

} // namespace nuvex

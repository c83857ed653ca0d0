#pragma once

#include "dao/Database.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace nuvex {

// The local cache of the backup engine: per catalogue and file, what the last
// copy of the file recorded (size, modification moment, content hash, the
// version on the service) and, for differential copies, the signature of the
// file's last full version, the base the next differences are computed
// against: its sections' digests and pieces (FirmaSecciones), or, written by
// an older run, a librsync signature. Only signatures are kept, never the
// old content.
//
// The index is table `fichero_version` of bqz.mdb (`BD`); the signatures are
// files below `RutaCache`, named after a digest of the catalogue and path
// (never after a text that came from outside), and a row names its file
// relative to the cache folder, so the folder can move. Columns the table
// lacks (an older bqz.mdb) are added at first use.
//
// Emptying the cache loses only the bases of differential copies: the next
// copy of each file is full again.
class CacheArchivos
{
public:
    // One row of the index.
    struct Entrada
    {
        QString catalogo;
        QString ruta; // the recorded path of the file
        qint64 tamano = 0;
        // The modification moment, in nanoseconds since 1970-01-01 UTC.
        qint64 instanteNs = 0;
        QString hash;
        // The full version whose signature is kept (0: none).
        qint64 versionBase = 0;
        // Differential copies since that full version.
        qint32 contador = 0;
        // The file's last version on the service.
        qint64 idVersion = 0;
        // The key that enciphered the full version.
        QString idClave;
        // Signature file relative to the cache folder; "" for none.
        QString firma;
    };

    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    void setBD(std::shared_ptr<dao::Database> bd);
    QString RutaCache() const { return m_rutaCache; }
    void setRutaCache(const QString &ruta) { m_rutaCache = ruta; }

    // Empties the whole cache: every row and, when `archivos`, every
    // signature file. Raises nuvex::Error when the database fails.
    void Purgar(bool archivos = true);
    // The rows and signature files of one catalogue (after the catalogue was
    // deleted). Raises nuvex::Error without a database or when it fails.
    void PurgarCatalogo(const QString &catalogo);
    // Housekeeping: rows whose signature file is gone lose their base (the
    // next copy is full), rows of files that no longer exist on disk go, and
    // so do signature files and left-over temporary files no row names.
    // Raises nuvex::Error without a database or when it fails.
    void MantenimientoCache();
    // The cache content was moved from `anterior` to `nueva`: signatures the
    // move left behind are moved too, rows whose signature is in neither
    // place lose their base, and `nueva` becomes RutaCache. False when a
    // signature could not be moved (its row then loses its base too).
    bool CambiarUbicacion(const QString &anterior, const QString &nueva);

    // --- For the engine ---------------------------------------------------
    // Every row of a catalogue, by recorded path.
    QHash<QString, Entrada> Entradas(const QString &catalogo);
    // Writes the rows (insert or replace by catalogue and path) in one
    // transaction.
    void Guardar(const QList<Entrada> &entradas);
    // Deletes the rows of these paths and their signature files.
    void Quitar(const QString &catalogo, const QStringList &rutas);
    // The signature file's name (relative to the cache folder) for a file.
    static QString NombreFirma(const QString &catalogo, const QString &ruta);
    // The absolute path of a signature file under RutaCache.
    QString RutaFirma(const QString &nombre) const;

    // The account's salt of the cipher key (not a secret: the service hands
    // it to the account's every workstation), kept so that the slow key
    // derivation can start before the service answers. Empty when none is
    // kept or it cannot be read.
    QByteArray SalCuenta(const QString &usuario) const;
    void GuardarSalCuenta(const QString &usuario, const QByteArray &sal) const;

    // Folder of the signature files, under the cache folder.
    static inline const QString CarpetaFirmas = QStringLiteral("firmas");

private:
    dao::Database &Bd(const char *operacion);
    void AsegurarColumnas();
    static void Transaccion(dao::Database &bd, const std::function<void()> &trabajo);

    std::shared_ptr<dao::Database> m_bd;
    bool m_columnasRevisadas = false;
    QString m_rutaCache;
};

using CacheArchivosPtr = std::shared_ptr<CacheArchivos>;

} // namespace nuvex

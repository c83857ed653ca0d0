#pragma once

#include "server/LotePiezas.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace dao {
class Database;
}

namespace servicio {

struct Contexto;
class Repositorio;

// The binary pieces of the accounts. A piece is stored once per account
// under its identifier (deduplicated), written to a temporary file that is
// renamed into place, and counted against the account's quota: a large one
// as a file of its own, the small ones of a lote together in one pack file.
// Pieces that no file version names any more are removed by Limpiar, which
// then rewrites the packs that lost some.
class AlmacenPiezas
{
public:
    // Where a stored piece is: its size, and its pack and the position of its
    // entry there (no pack: a file of its own). A negative size: no such piece.
    struct Ubicacion
    {
        qint64 tamano = -1;
        QString paquete;
        qint64 posicion = 0;
        qint64 numero = 0; // the piece's number, by which versions name it
    };

    static constexpr qint64 kTamanoMaximo = 5 * 1024 * 1024;
    static constexpr qint64 kBytesGB = 1000LL * 1000 * 1000;

    // 64 lower-case hexadecimal digits.
    static bool IdValido(const QString &id);
    // A piece's id as the tables key it: its 32 bytes. As text each key took
    // twice the room in every table and index that holds it, the bulk of a
    // small-file account's metadata.
    static QByteArray Clave(const QString &id);
    // The id of a key read from the tables (a key an older build left as
    // text, which no valid id matches, reads as it is).
    static QString IdDeClave(const QVariant &clave);
    // A pack's name (the file's) as the tables key it, and back.
    static QVariant ClavePaquete(const QString &nombre);
    static QString NombrePaquete(const QVariant &clave);

    // Stores a piece inside the open write transaction; answers true for a new
    // piece, false when the account already had it (its arrival moment is
    // refreshed). Raises ErrorPeticion 50 when it would pass the quota.
    static bool Poner(Contexto &ctx, const QString &id, const QByteArray &datos);
    // The slow half of Poner, for outside the service's lock: the data written
    // to a temporary file of the repository and flushed to disk; answers the
    // file's path or raises ErrorPeticion 1. Poner with `preparado` then only
    // renames that file into place; the caller removes it when it is still
    // there afterwards (a piece the account had, a refused request).
    static QString Preparar(const Repositorio &repositorio, const QByteArray &datos);
    static bool Poner(Contexto &ctx, const QString &id, const QByteArray &datos, const QString &preparado);
    // Flushes the folder entry of a piece Poner renamed into place. The
    // service's database syncs its log only at checkpoints, so doing this
    // after the commit, before the upload is answered, still puts the name on
    // disk before the row that names it; done outside the lock, the flushes of
    // several uploads overlap.
    static void SincronizarNombre(const Repositorio &repositorio, qint64 cuenta, const QString &id);
    // Stores inside the open write transaction the pieces of a lote whose
    // pack (PaquetePiezas::DeLote) Preparar wrote to `preparado`: all of
    // them, or none when the new ones would pass the quota (ErrorPeticion
    // 50). Pieces the account has are skipped and renewed. Answers how many
    // were new; the caller removes `preparado` when it is still there.
    static int PonerLote(Contexto &ctx, const QList<LotePiezas::Entrada> &entradas, const QString &preparado);
    // Flushes the folder entry of the account's packs (see SincronizarNombre).
    static void SincronizarPaquetes(const Repositorio &repositorio, qint64 cuenta);
    static bool Existe(dao::Database &bd, qint64 cuenta, const QString &id);
    // Marks an existing piece as just used, so that a clean-up running before
    // the version that names it arrives keeps it.
    static void Renovar(Contexto &ctx, const QString &id);
    // Of `ids` (valid ones), those the account has, each renewed as Renovar does.
    static QSet<QString> Existentes(Contexto &ctx, const QStringList &ids);
    // The piece's content, or nothing when the account has no such piece.
    static std::optional<QByteArray> Leer(
        Repositorio &repositorio, dao::Database &bd, qint64 cuenta, const QString &id);
    // Leer's second half, for outside the service's lock: the bytes of a
    // piece where Localizar found it; nothing when its file is gone (the piece
    // was removed, or its pack rewritten, meanwhile: look it up again),
    // ErrorPeticion 1 when what is there is not that piece of that size.
    // `abierto`, where given, keeps the pack read last open for the next
    // piece (a read of many pieces finds most of them in a few packs); it
    // then reads the pack it opened even if it was rewritten since, whose
    // bytes are those the look-up found.
    static std::optional<QByteArray> LeerArchivo(const Repositorio &repositorio, qint64 cuenta, const QString &id,
        const Ubicacion &ubicacion, std::unique_ptr<QFile> *abierto = nullptr);
    // The same, the bytes appended to `destino` (false, `destino` as it was:
    // the file is gone), read straight into it: an answer of many pieces is
    // made without a buffer per piece.
    static bool LeerArchivoEn(const Repositorio &repositorio, qint64 cuenta, const QString &id,
        const Ubicacion &ubicacion, std::unique_ptr<QFile> *abierto, QByteArray &destino);
    static Ubicacion Localizar(dao::Database &bd, qint64 cuenta, const QString &id);
    // Where each of `ids` (valid ids) is, in their order, with one statement.
    static QList<Ubicacion> Localizar(dao::Database &bd, qint64 cuenta, const QStringList &ids);
    // Stored size of a piece the account has, or -1.
    static qint64 Tamano(dao::Database &bd, qint64 cuenta, const QString &id);

    // Bytes the account's pieces take, and its quota in bytes.
    static qint64 Usado(dao::Database &bd, qint64 cuenta);
    static qint64 Cuota(dao::Database &bd, qint64 cuenta);

    // Removes the pieces that no version of the account names, except those
    // that arrived after the start of a stored copy still being made (their
    // version may be on its way), and rewrites every pack that holds bytes no
    // piece of it uses any more with its live pieces only (or removes it when
    // none is left). Answers how many pieces were removed.
    static int Limpiar(Contexto &ctx);
    // A version of the account is going: its pieces may be left unnamed, so
    // the next clean-up looks at every piece, not only those that came since
    // the last one. Called wherever a version is deleted.
    static void RevisarTodas(Contexto &ctx);

private:
    // A piece written or renewed at a moment before the last clean-up's mark
    // (the clock went back) would be below it unseen: the mark goes.
    static void SubidaAhora(Contexto &ctx);
    static void Compactar(Contexto &ctx);
};

} // namespace servicio

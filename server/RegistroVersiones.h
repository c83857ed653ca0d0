#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace servicio {

struct Contexto;
class Parametros;

// The versions a SAR request records: one file checked and stored, or a list
// of new versions with a handful of statements whatever its length.
class RegistroVersiones
{
public:
    // Id and number of the version a file record names.
    struct VersionRegistrada
    {
        qint64 id = 0;
        qint64 numero = 0;
    };

    static VersionRegistrada RegistrarArchivo(
        Contexto &ctx, qint64 idBackup, const QString &catalogo, const QString &fechaCopia, const Parametros &p);
    // The same checks and the same rows as RegistrarArchivo per file, for a
    // list with no entry naming an existing version, in two steps: the list
    // read and checked on its own (it needs no database, so the service reads
    // it outside its lock), then recorded. Answers the versions' ids and
    // numbers in the list's order.
    struct LoteNuevas;
    static std::shared_ptr<const LoteNuevas> LeerLote(const QList<QHash<QString, QString>> &entradas);
    static void RegistrarLote(Contexto &ctx, qint64 idBackup, const QString &catalogo, const QString &fechaCopia,
        const LoteNuevas &lote, QStringList *ids, QStringList *numeros);
    // A file's change moment and inode as the engine gives them ("ns:inode"):
    // with the size and the modification moment they tell an unchanged file.
    static bool HuellaValida(QStringView huella);
};

} // namespace servicio

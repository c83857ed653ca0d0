#pragma once

#include "nuvex/motor/CacheArchivos.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryFile;

namespace nuvex {

class InformeMotor;
class PuenteLlamante;

// What a backup run changes in the file cache of differential copies: a row
// for each file recorded in the stored copy (a full copy's row with its
// signature, the base of later differences; a difference's row keeping its
// base's), and the rows that no longer name a usable base. Gathered on the
// job's thread while files are recorded and written once at the end, on the
// cache's own thread.
class ActualizacionCache
{
public:
    // `anteriores`: the catalogue's rows as the run began.
    ActualizacionCache(std::shared_ptr<CacheArchivos> cache, QString catalogo, QString idClave,
        const QHash<QString, CacheArchivos::Entrada> &anteriores);

    // A file recorded as a difference against its full version `versionBase`.
    void Diferencial(const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash, qint64 idVersion,
        qint64 versionBase, qint32 contador);
    // A file recorded whole, with its signature in `firmaTemporal` (moved
    // into the cache); without one (`conFirma` false), or when it cannot be
    // kept, the file's older row goes.
    void Completa(const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash, qint64 idVersion,
        bool conFirma, QTemporaryFile *firmaTemporal);

    // Writes the rows gathered, through the bridge; a failure is a warning of
    // the run (the next run copies those files whole).
    void Guardar(PuenteLlamante &puente, InformeMotor &informe);

private:
    CacheArchivos::Entrada Fila(
        const QString &almacenada, qint64 tamano, qint64 instanteNs, const QString &hash, qint64 idVersion) const;

    std::shared_ptr<CacheArchivos> m_cache;
    QString m_catalogo;
    QString m_idClave;
    const QHash<QString, CacheArchivos::Entrada> &m_anteriores;
    QList<CacheArchivos::Entrada> m_filas;
    QStringList m_obsoletas;
};

} // namespace nuvex

#pragma once

#include "dao/Database.h"

#include <QList>
#include <QString>

#include <memory>

// One upload of the pending local log records with the event-log request:
// the records are read once (Preparar), their text goes with the request
// when it is long enough to hold one (DebeEnviarse), and once the service has
// taken it exactly the records that were read are deleted (Confirmar). A
// record that another program (the scheduler) saves in between stays for
// the next upload.
class SubidaRegistrosLocales
{
public:
    // The shortest text sent: anything shorter cannot hold a record.
    static constexpr int LongitudMinima = 11;

    explicit SubidaRegistrosLocales(std::shared_ptr<dao::Database> bd);

    // Reads the records. Failures (the database, a record that does not
    // load) reach the caller and leave nothing prepared.
    void Preparar();
    QString Texto() const { return m_texto; }
    QList<qint64> Ids() const { return m_ids; }
    bool DebeEnviarse() const { return m_texto.size() >= LongitudMinima; }
    // Deletes the records read by Preparar, once; answers how many went.
    // Raises when the database fails (nothing is then deleted).
    qint64 Confirmar();

private:
    std::shared_ptr<dao::Database> m_bd;
    QString m_texto;
    QList<qint64> m_ids;
};

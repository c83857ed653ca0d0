#pragma once

#include "dao/Database.h"

#include <QList>
#include <QString>

#include <memory>

// The pending local log records of bqz.mdb (tables `log` and `elog`), as the
// event-log upload sends them.
namespace Utilidades {

// Every record of `log`, in id order, as its Registro serialises it, each
// followed by CRLF CRLF; "" when the table is empty. `ids`, when given,
// receives the ids of the records in the text (a row that went meanwhile is
// left out of both). Failures (the database, a record that does not load)
// reach the caller.
QString SerializarLogLocal(const std::shared_ptr<dao::Database> &bd, QList<qint64> *ids = nullptr);

// Empties `log` and then `elog`. True when both ran; at the first failure it
// stops (a failure on `log` leaves `elog` untouched) and answers False.
bool VaciarLogLocal(dao::Database &bd);

} // namespace Utilidades

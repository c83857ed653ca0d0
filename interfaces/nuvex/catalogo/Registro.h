#pragma once

#include "dao/Database.h"
#include "nuvex/catalogo/EntradaRegistro.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

namespace nuvex {

// A log record: event code (level digit and three-digit event), description,
// user, computer, moment and its entries. Local records live in tables `log`
// (one row per record) and `elog` (its entries, in order) until the event-log
// upload sends and purges them.
//
// Text form (Serializado, CargarDesdeTexto, GuardarComoTexto), the one the
// service reads from the upload and answers with the detail request: lines
// joined by CRLF, none empty; the first line
//   codigo TAB fecha_hora TAB usuario TAB equipo TAB descripcion
// and then one line per entry, in order,
//   tipo TAB fecha_hora TAB texto
// with moments "yyyy-MM-dd HH:mm:ss" (empty for none), the type in decimal
// and every text encoded as CampoCodificado does, so no value holds a raw
// TAB, CR or LF and the text never holds CRLF CRLF, the separator of the
// uploaded list.
class Registro
{
public:
    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    void setBD(std::shared_ptr<dao::Database> bd) { m_bd = std::move(bd); }

    // The row id in `log` after Guardar or CargarPorId; 0 otherwise.
    qint64 Id() const { return m_id; }
    // Kept exactly as written ("006", then "1006").
    QString Codigo() const { return m_codigo; }
    void setCodigo(const QString &codigo) { m_codigo = codigo; }
    QString Descripcion() const { return m_descripcion; }
    void setDescripcion(const QString &descripcion) { m_descripcion = descripcion; }
    QString Usuario() const { return m_usuario; }
    void setUsuario(const QString &usuario) { m_usuario = usuario; }
    QString Equipo() const { return m_equipo; }
    void setEquipo(const QString &equipo) { m_equipo = equipo; }
    // Invalid for a record that was neither saved, loaded nor given one.
    QDateTime FechaHora() const { return m_fechaHora; }
    void setFechaHora(const QDateTime &fechaHora) { m_fechaHora = fechaHora; }

    int NumEntradas() const { return static_cast<int>(m_entradas.size()); }
    // The entry at `indice`, counted from 1; raises Error outside 1 to
    // NumEntradas.
    EntradaRegistroPtr Entradas(int indice) const;
    // Appends the very entry given; raises Error for no entry.
    void AgregarEntrada(EntradaRegistroPtr entrada);

    // Stores the record as a new row of `log` and its entries in `elog`, in
    // one transaction. What the caller left empty is filled first: the moment
    // (now, to the second), the user (the operating-system account) and the
    // computer (the host name); an entry without a moment takes the
    // record's. Raises Error without a database or when the database fails
    // (nothing is then stored).
    void Guardar();
    // Loads the record `id` of `log` with its entries. False when there is no
    // such record (the record is then empty). Raises Error without a
    // database, when the database fails and for a row whose values do not
    // convert, so that nothing unreadable is uploaded and purged.
    bool CargarPorId(qint64 id);

    QString Serializado() const;
    // Rebuilds the record from its text form (LF alone also ends a line, and
    // any "%XX" escape is read). A text that is not one (empty, a header
    // without five fields, an entry without three, an empty line inside, a
    // bad encoding, type or date) leaves the record empty and answers False,
    // the reason in `motivo`. Never raises.
    bool CargarDesdeTexto(const QString &texto, QString *motivo = nullptr);
    // Writes the text form (UTF-8, ending in CRLF) to `ruta`, replacing the
    // file atomically. False when it cannot be written.
    bool GuardarComoTexto(const QString &ruta) const;

    // Deletes the records `ids` of `log` and their entries in `elog`, in one
    // transaction, and nothing else: a record saved after the caller read the
    // ids stays. Answers how many records went. Raises Error when the
    // database fails (nothing is then deleted).
    static qint64 PurgarPorIds(dao::Database &bd, const QList<qint64> &ids);

private:
    void Vaciar();

    std::shared_ptr<dao::Database> m_bd;
    qint64 m_id = 0;
    QString m_codigo;
    QString m_descripcion;
    QString m_usuario;
    QString m_equipo;
    QDateTime m_fechaHora;
    QList<EntradaRegistroPtr> m_entradas;
};

using RegistroPtr = std::shared_ptr<Registro>;

} // namespace nuvex

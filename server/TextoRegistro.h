#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace servicio {

// What the service reads from the text of one log record (an uploaded local
// record or the log of a backup run). The text keeps travelling whole (CL
// answers it as it came); the service only needs the header to list it.
//
// Layout: lines separated by CRLF (a lone LF is accepted); the first line is
// the header "codigo TAB fecha TAB usuario TAB equipo TAB descripcion", every
// further line one entry "tipo TAB fecha TAB texto". Texts are
// percent-encoded (UTF-8), so no value holds a TAB, CR or LF; dates are
// "yyyy-MM-dd HH:mm:ss". There is no empty line, so a record never holds
// CRLF CRLF.
struct CabeceraRegistro
{
    QString codigo; // level digit (1, 2, 3) + three-digit event, "1006"
    QString fecha; // "yyyy-MM-dd HH:mm:ss"
    QString usuario;
    QString equipo;
    QString descripcion;
    int entradas = 0;
};

class TextoRegistro
{
public:
    // The header of a record, or nothing (with the reason in `error`) when the
    // text does not follow the layout.
    static std::optional<CabeceraRegistro> Leer(const QString &texto, QString *error);
    // The records of an upload: each followed by CRLF CRLF; a last record
    // without the closing separator is taken as well; empty pieces are skipped.
    static QStringList Separar(const QString &datoslog);
    // The header line of a record built from its parts (tests and tools).
    static QString Componer(const CabeceraRegistro &cabecera, const QStringList &entradas = {});
    // Dates as the layout writes them; also accepts the ISO form with "T".
    static std::optional<QString> NormalizarFecha(const QString &texto);
};

} // namespace servicio

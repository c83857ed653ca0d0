#pragma once

#include "nuvex/canal/ClientePeticiones.h"

#include <QString>

// The support request of the help menu without its window: the checks of the
// typed data, the one text the request FST carries and its sending.
class ConsultaSoporte
{
public:
    struct Campos
    {
        QString telefono; // Text1
        QString fax; // Text5
        QString email; // Text2
        QString departamento; // Text3
        QString atencion; // Text4, "A la atención de"
        QString observaciones; // Text6, several lines
    };

    static const QString MensajeEnviada;
    static const QString TitularError;

    // The message of the first check that fails, in their fixed order, or ""
    // when the data may be sent. The checks look at trimmed texts.
    static QString Comprobar(const Campos &campos);

    // The parameter datos_frmsoporte: the six fields in order, each of the
    // first five followed by CRLF, untrimmed. The service splits the fields
    // at CRLF, so a CR or LF pasted into a single-line field is dropped and
    // every line end of the observations (CRLF or a lone CR) becomes LF: no
    // field can shift the others.
    static QString Datos(const Campos &campos);

    // Sends FST with the data on `cliente`; the client's answer.
    static bool Enviar(nuvex::ClientePeticiones &cliente, const Campos &campos);
};

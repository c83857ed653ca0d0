#pragma once

#include "nuvex/canal/ClientePeticiones.h"

#include <QString>

// The one display of a refused request: `titular`, CRLF CRLF, "[" number
// "]: " description of the client's last error, with the error icon and the
// product name as title. Each sender chooses its headline.
void MostrarErrorPeticion(const nuvex::ClientePeticiones &cliente, const QString &titular);

// The message text alone, for the places that compose it themselves.
QString TextoErrorPeticion(const nuvex::ClientePeticiones &cliente, const QString &titular);

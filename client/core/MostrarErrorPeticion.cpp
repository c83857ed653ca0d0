/*
 * Builds the message for a request that failed, for example a headline followed by "[5]: " and the
 * description. Call it only once the client has recorded an error.
 */
#include "client/core/MostrarErrorPeticion.h"

#include "common/Utilidades.h"

QString TextoErrorPeticion(const nuvex::ClientePeticiones &cliente, const QString &titular)
{
    const nuvex::ErrorComunicacionPtr error = cliente.Errores()->UltimoError();
    return titular + QStringLiteral("\r\n\r\n[") + QString::number(error->Numero()) + QStringLiteral("]: ")
        + error->Descripcion();
}

void MostrarErrorPeticion(const nuvex::ClientePeticiones &cliente, const QString &titular)
{
    Utilidades::MostrarMensaje(TextoErrorPeticion(cliente, titular), Utilidades::Indicadores::IconoError);
}

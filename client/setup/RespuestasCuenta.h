#pragma once

#include "nuvex/canal/ListaParametros.h"

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// The account answers the settings dialog reads (OCSM: the server-held
// settings; ODS: the service data) and the date texts it shows. Display
// only: the dialog keeps the dates as values and never reads them back from
// these texts.
class RespuestasCuenta
{
public:
    struct ConfigServidor
    {
        // Authorised quota excess and its maximum, in GB.
        qint16 exceso = 0;
        qint16 excesoMaximo = 0;
        QString emailGrupoA;
        qint32 propNotiGrupoA = 0;
        QString emailGrupoB;
        qint32 propNotiGrupoB = 0;
        // The particular conditions of the excess, as the server sent them.
        QString condiciones;
    };

    struct DatosServicio
    {
        // Nothing when cuota_total is no number in the locale: the box then
        // keeps what it showed.
        std::optional<QString> cuotaTotal;
        QString cuotaUsada;
        // Nothing when fecha_caducidad is no date: the box and the kept
        // value stay as they were.
        std::optional<QDateTime> caducidad;
    };

    // The numbers are each field's leading decimal number rounded half to
    // even; one outside its integer type reads as 0, as a missing one does.
    static ConfigServidor LeerConfigServidor(const nuvex::ListaParametros &respuesta);
    // cuota_total read in `locale`, cuota_usada as its leading number, both
    // shown with two decimals in decimal units.
    static DatosServicio LeerDatosServicio(const nuvex::ListaParametros &respuesta, const QLocale &locale);

    // A size of bytes as the "Servicio" page shows it ("2,5KB").
    static QString TextoTamano(double bytes);
    // "dd-MM-yyyy H:m": day and month of two digits, hour and minutes
    // without a leading zero.
    static QString TextoFechaServicio(const QDateTime &momento);
    // The short date ("dd/MM/yyyy"), followed by the time ("H:mm:ss") when it
    // is not midnight; "" for no date.
    static QString TextoFechaCorta(const QDateTime &momento);
    // A date of the wire ("yyyy-MM-dd HH:mm:ss", or the date alone).
    static std::optional<QDateTime> LeerFechaServicio(const QString &texto);
};

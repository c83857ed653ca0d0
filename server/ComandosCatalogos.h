#pragma once

#include <QJsonObject>

namespace servicio {

struct Contexto;
class Parametros;

// Requests about the account's catalogues and their schedules: list (CLC),
// name grant (CNL), save and load of a definition (GCAT, OCAT), deletion
// (KC) and the schedule of a catalogue (GT).
class ComandosCatalogos
{
public:
    static QJsonObject Clc(Contexto &ctx, const Parametros &p);
    static QJsonObject Cnl(Contexto &ctx, const Parametros &p);
    static QJsonObject Gcat(Contexto &ctx, const Parametros &p);
    static QJsonObject Ocat(Contexto &ctx, const Parametros &p);
    static QJsonObject Kc(Contexto &ctx, const Parametros &p);
    static QJsonObject Gt(Contexto &ctx, const Parametros &p);

    // The catalogue name of a request, checked; raises ErrorPeticion 30.
    static QString NombreCatalogo(const Parametros &p, const QString &parametro = QStringLiteral("nombre_catalogo"));
};

} // namespace servicio

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>

namespace dao {
class Recordset;
}

namespace servicio {

struct Contexto;

// What the requests about stored copies share: the limits of their numbers,
// the account's copies and quota, and the fields and lines they read.
class ApoyoCopias
{
public:
    static constexpr qint64 kMaximoId = (1LL << 31) - 1;
    static constexpr qint64 kMaximoTamano = 1LL << 62;

    [[noreturn]] static void Rechazar(int numero, const QString &texto);
    static QString Texto(const std::unique_ptr<dao::Recordset> &rs, const char *campo);
    static QJsonObject CifrasCuota(Contexto &ctx);
    // A stored copy of the account; `abierta` asks for one still being made.
    static QString CatalogoDeCopia(Contexto &ctx, qint64 idBackup, bool abierta);
    static QStringList Lineas(const QString &texto);
    // Appends `texto` as a JSON string: for the lists handed to SQLite's
    // json_each and the long answers written as text rather than built as
    // JSON objects.
    static void AnadirJson(QString &destino, QStringView texto);
};

} // namespace servicio

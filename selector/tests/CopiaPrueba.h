#pragma once

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/ListadoCopia.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>

namespace archpick::prueba {

// One recorded file of a stored copy, as the server's answer lists it.
struct Registrado
{
    QString ruta;
    QString tamanoDescarga = QStringLiteral("2048");
    QString tamanoReal = QStringLiteral("4096");
    QDateTime modificado = QDateTime(QDate(2024, 3, 5), QTime(10, 30));
    QString tipoCopia = QStringLiteral("Completa");
};

// The text the service answers for request OCB with these files, one line
// each, its fields joined by `frontera`.
inline QString TextoListado(std::initializer_list<Registrado> archivos, const QString &frontera)
{
    QStringList lineas;
    for (const Registrado &r : archivos) {
        const QString modificado
            = r.modificado.isValid() ? r.modificado.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
        lineas.append(QStringList {r.ruta, r.tipoCopia, QStringLiteral("1"), r.tamanoDescarga, QStringLiteral("1"),
            QStringLiteral("0f0f"), QStringLiteral("2024-03-06 02:00:00"), modificado, modificado, QStringLiteral("0"),
            QStringLiteral("AES256"), r.tamanoReal}
                          .join(frontera));
    }
    return lineas.join(QStringLiteral("\r\n"));
}

// The catalogue of a stored copy's contents, built as the workspace builds
// it: the service's listing read by the library's parser.
inline nuvex::CatalogoCopiaPtr CopiaRegistrada(const QString &nombre, std::initializer_list<Registrado> archivos)
{
    const QString frontera = QStringLiteral("<|f|>");
    const nuvex::CatalogoCopiaPtr catalogo
        = nuvex::ListadoCopia::Parsear(TextoListado(archivos, frontera), frontera, false);
    catalogo->setNombre(nombre);
    return catalogo;
}

} // namespace archpick::prueba

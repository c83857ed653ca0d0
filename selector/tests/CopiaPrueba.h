#pragma once

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QDateTime>
#include <QString>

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

// The catalogue of a stored copy's contents, built the way the client turns
// the server's list of recorded files into one: each path split at its last
// separator into folder and name, and added with its recorded file.
inline nuvex::CatalogoCopiaPtr CopiaRegistrada(const QString &nombre, std::initializer_list<Registrado> archivos)
{
    auto catalogo = std::make_shared<nuvex::CatalogoCopia>();
    catalogo->setNombre(nombre);
    for (const Registrado &r : archivos) {
        const qsizetype i = r.ruta.lastIndexOf(u'/');
        QString carpeta = r.ruta.left(i);
        if (carpeta.isEmpty())
            carpeta = r.ruta.left(1);
        auto archivo = std::make_shared<nuvex::ArchivoCatalogo>();
        archivo->setTipoCopia(r.tipoCopia);
        archivo->setTamanoDescarga(r.tamanoDescarga);
        archivo->setTamanoReal(r.tamanoReal);
        archivo->setFhModificado(r.modificado);
        archivo->setRuta(r.ruta);
        catalogo->AgregarArchivo(r.ruta.mid(i + 1), carpeta, archivo);
    }
    return catalogo;
}

} // namespace archpick::prueba

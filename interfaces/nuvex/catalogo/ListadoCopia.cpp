/*
 * Turns the text of a copy's listing into recorded files inside a catalogue. Agregar cuts the text
 * into lines and fields, checks the path with EsRutaRegistrada, has Archivo fill an object from
 * the fields, and files it under its folder and name. One LectorMomentos serves a whole call, so
 * moments repeated between lines are not worked out again. A line that is refused or throws is
 * skipped without stopping the rest.
 */
#include "nuvex/catalogo/ListadoCopia.h"

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/LectorMomentos.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include <QDateTime>
#include <QStringList>

#include <exception>

namespace nuvex {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

} // namespace

bool ListadoCopia::EsRutaRegistrada(const QString &ruta)
{
    // Tested on the text as recorded, before any prefix is taken off.
    if (ruta.contains(QChar(0)) || ruta.contains(QLatin1Char('\r')) || ruta.contains(QLatin1Char('\n')))
        return false;
    const QString enDisco = RutaCatalogo::RutaDisco(ruta);
    // "docs/a" is refused as relative, and "/docs/" because nothing follows its last separator.
    if (!enDisco.startsWith(QLatin1Char('/')) || enDisco.endsWith(QLatin1Char('/')))
        return false;
    // Only "/" separates: "..\x" is a name of its own. Looked at in place:
    // a listing asks this of every one of its files.
    bool alguna = false;
    for (const QStringView parte : QStringView(enDisco).tokenize(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (parte == QLatin1String(".") || parte == QLatin1String(".."))
            return false;
        alguna = true;
    }
    return alguna;
}

ArchivoCatalogoPtr ListadoCopia::Archivo(const QStringList &campos)
{
    LectorMomentos momentos;
    return Archivo(campos, momentos);
}

ArchivoCatalogoPtr ListadoCopia::Archivo(const QStringList &f, LectorMomentos &momentos)
{
    auto archivo = std::make_shared<ArchivoCatalogo>();
    // Null past the end of a short line, so that the matching setter is not called.
    const auto campo = [&f](int i) -> const QString * { return i < f.size() ? &f[i] : nullptr; };
    bool ok = false;
    if (const QString *v = campo(1))
        archivo->setTipoCopia(*v);
    if (const QString *v = campo(2))
        archivo->setCampo2(*v);
    if (const QString *v = campo(3))
        archivo->setTamanoDescarga(*v);
    if (const QString *v = campo(4)) {
        const qint32 numero = v->trimmed().toInt(&ok);
        if (ok)
            archivo->setCampo4(numero);
    }
    if (const QString *v = campo(5))
        archivo->setCampo5(*v);
    // Sets a date through the given setter only when the text holds a valid moment.
    const auto momento = [&](int i, void (ArchivoCatalogo::*poner)(const QDateTime &)) {
        if (const QString *v = campo(i)) {
            const QDateTime m = momentos.Leer(*v);
            if (m.isValid())
                (*archivo.*poner)(m);
        }
    };
    momento(6, &ArchivoCatalogo::setFechaCampo6);
    momento(7, &ArchivoCatalogo::setFhModificado);
    momento(8, &ArchivoCatalogo::setFechaCampo8);
    if (const QString *v = campo(9)) {
        // Text outside the 16-bit range fails to convert: "40000" leaves the member unset, while "
        // 32 " is trimmed and gives 32.
        const qint16 numero = v->trimmed().toShort(&ok);
        if (ok)
            archivo->setCampo9(numero);
    }
    if (const QString *v = campo(11))
        archivo->setTamanoReal(*v);
    if (!f.isEmpty())
        archivo->setRuta(f[0]);
    return archivo;
}

CatalogoCopiaPtr ListadoCopia::Parsear(const QString &texto, const QString &frontera, bool marcar)
{
    auto catalogo = std::make_shared<CatalogoCopia>();
    Agregar(*catalogo, texto, frontera, marcar);
    return catalogo;
}

void ListadoCopia::Agregar(
    CatalogoCopia &catalogo, const QString &texto, const QString &frontera, bool marcar, QString *ultima)
{
    // Cleared first, so that a text without lines leaves it empty and not with the caller's old
    // value.
    if (ultima)
        ultima->clear();
    LectorMomentos momentos;
    QString tipoAnterior;
    // A line at a time, never the whole text split: a copy's listing may be
    // tens of megabytes.
    for (const QStringView linea : QStringView(texto).tokenize(kCRLF)) {
        try {
            if (linea.isEmpty())
                continue; // no file: nothing to add
            // Without a separator the whole line is the path: splitting by an empty text would cut
            // it between its characters.
            QStringList f = frontera.isEmpty() ? QStringList {linea.toString()} : linea.toString().split(frontera);
            // The copy type is one of two texts: every file shares one.
            if (f.size() > 1 && f[1] == tipoAnterior)
                f[1] = tipoAnterior;
            else if (f.size() > 1)
                tipoAnterior = f[1];
            // Noted before the path is checked: a caller that pages by this value must get past a
            // line that is left out.
            if (ultima)
                *ultima = f[0];
            if (!EsRutaRegistrada(f[0]))
                continue;
            QString carpeta;
            QString nombre;
            RutaCatalogo::Separar(f[0], &carpeta, &nombre);
            const ArchivoCatalogoPtr archivo = Archivo(f, momentos);
            if (marcar)
                archivo->setSeleccionado(true);
            catalogo.AgregarArchivo(nombre, carpeta, archivo);
        } catch (const std::exception &) {
            // A line that cannot be taken is left out; the others follow.
        }
    }
}

} // namespace nuvex

#include "nuvex/catalogo/ListadoCopia.h"

#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/RutaCatalogo.h"

#include <QDateTime>
#include <QStringList>

#include <exception>

namespace nuvex {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// A moment of the wire ("yyyy-MM-dd HH:mm:ss", a "T" in place of the blank,
// or a day alone); invalid when the text is none.
QDateTime Momento(const QString &texto)
{
    const QString t = texto.trimmed();
    QDateTime m = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!m.isValid())
        m = QDateTime::fromString(t, Qt::ISODate);
    if (!m.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            m = d.startOfDay();
    }
    return m;
}

} // namespace

bool ListadoCopia::EsRutaRegistrada(const QString &ruta)
{
    if (ruta.contains(QChar(0)) || ruta.contains(QLatin1Char('\r')) || ruta.contains(QLatin1Char('\n')))
        return false;
    const QString enDisco = RutaCatalogo::RutaDisco(ruta);
    if (!enDisco.startsWith(QLatin1Char('/')) || enDisco.endsWith(QLatin1Char('/')))
        return false;
    // Only "/" separates: "..\x" is a name of its own.
    const QStringList partes = enDisco.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &parte : partes) {
        if (parte == QLatin1String(".") || parte == QLatin1String(".."))
            return false;
    }
    return !partes.isEmpty();
}

ArchivoCatalogoPtr ListadoCopia::Archivo(const QStringList &f)
{
    auto archivo = std::make_shared<ArchivoCatalogo>();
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
    if (const QString *v = campo(6); v && Momento(*v).isValid())
        archivo->setFechaCampo6(Momento(*v));
    if (const QString *v = campo(7); v && Momento(*v).isValid())
        archivo->setFhModificado(Momento(*v));
    if (const QString *v = campo(8); v && Momento(*v).isValid())
        archivo->setFechaCampo8(Momento(*v));
    if (const QString *v = campo(9)) {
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
    if (texto.isEmpty())
        return catalogo;
    for (const QString &linea : texto.split(kCRLF)) {
        try {
            if (linea.isEmpty())
                continue; // no file: nothing to add
            const QStringList f = frontera.isEmpty() ? QStringList {linea} : linea.split(frontera);
            if (!EsRutaRegistrada(f[0]))
                continue;
            QString carpeta;
            QString nombre;
            RutaCatalogo::Separar(f[0], &carpeta, &nombre);
            const ArchivoCatalogoPtr archivo = Archivo(f);
            if (marcar)
                archivo->setSeleccionado(true);
            catalogo->AgregarArchivo(nombre, carpeta, archivo);
        } catch (const std::exception &) {
            // A line that cannot be taken is left out; the others follow.
        }
    }
    return catalogo;
}

} // namespace nuvex

/*
 * Reads template files and finds the one whose JSON name equals the name asked for. Data runs from
 * LeerObjeto, which turns a file into a JSON object, to Interpretar, which checks the fields and
 * builds the template with its resources. The helpers raise Defecto, which carries only the
 * complaint; LeerArchivo and Plantilla catch it and add the file name, so it never leaves them.
 * Nothing is cached: each call of Plantilla goes through the folder again.
 */
#include "nuvex/aplicaciones/GestorPlantillas.h"

#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <optional>

namespace nuvex {

namespace {

// In bytes, 1048576; a file of exactly that size is still accepted.
constexpr qint64 kTamanoMaximo = 1024 * 1024;

// What is wrong with a file, raised inside the reader and given its file name
// by the caller.
struct Defecto
{
    // A clause without a final full stop, since the callers put it after a colon and close the
    // sentence themselves.
    QString texto;
};

[[noreturn]] void Fallo(const QString &texto)
{
    throw Defecto {texto};
}

// An absent key gives an empty text when optional and a Defecto when obligatory. JSON null counts
// as present, so it is refused as a number is. An obligatory text may still be empty: callers that
// need content test for it.
QString Texto(const QJsonObject &o, const QString &clave, bool obligatorio, const QString &donde)
{
    const QJsonValue v = o.value(clave);
    if (v.isUndefined()) {
        if (obligatorio)
            Fallo(QStringLiteral("falta \"%1\" en %2").arg(clave, donde));
        return QString();
    }
    if (!v.isString())
        Fallo(QStringLiteral("\"%1\" de %2 no es un texto").arg(clave, donde));
    return v.toString();
}

// Only an absent key stands for false; 0, null or "false" in quotes is refused, not converted.
bool Booleano(const QJsonObject &o, const QString &clave, const QString &donde)
{
    const QJsonValue v = o.value(clave);
    if (v.isUndefined())
        return false;
    if (!v.isBool())
        Fallo(QStringLiteral("\"%1\" de %2 no es true ni false").arg(clave, donde));
    return v.toBool();
}

// An absent key and an empty list give the same result, no patterns. One bad entry, an empty text
// included, rejects the whole list.
QStringList Patrones(const QJsonObject &o, const QString &clave, const QString &donde)
{
    const QJsonValue v = o.value(clave);
    if (v.isUndefined())
        return {};
    if (!v.isArray())
        Fallo(QStringLiteral("\"%1\" de %2 no es una lista").arg(clave, donde));
    QStringList lista;
    for (const QJsonValue &p : v.toArray()) {
        if (!p.isString() || p.toString().isEmpty())
            Fallo(QStringLiteral("\"%1\" de %2 tiene un patrón que no es un texto").arg(clave, donde));
        lista.append(p.toString());
    }
    return lista;
}

// Works on the text alone, without touching the disk. The marker is cut off first (7 characters
// for "{datos}", 10 for "{programa}"), so a brace left afterwards is unknown or out of place:
// "x/{datos}" is refused.
void ComprobarCarpeta(const QString &carpeta, const QString &donde)
{
    QString resto = carpeta;
    if (resto.startsWith(QLatin1String("{datos}")))
        resto = resto.mid(7);
    else if (resto.startsWith(QLatin1String("{programa}")))
        resto = resto.mid(10);
    else if (resto.startsWith(QLatin1Char('/')))
        Fallo(QStringLiteral("la carpeta de %1 es absoluta").arg(donde));
    if (resto.contains(QLatin1Char('{')) || resto.contains(QLatin1Char('}')))
        Fallo(QStringLiteral("la carpeta de %1 usa un marcador desconocido").arg(donde));
    if (resto.contains(QLatin1Char('\0')))
        Fallo(QStringLiteral("la carpeta de %1 tiene un carácter nulo").arg(donde));
    // Whole parts are compared, so "a..b" passes, while "{datos}/../../etc" leaves "", "..", "..",
    // "etc" and is refused at the second part.
    for (const QString &parte : resto.split(QLatin1Char('/'))) {
        if (parte == QLatin1String(".."))
            Fallo(QStringLiteral("la carpeta de %1 sale de la aplicación (\"..\")").arg(donde));
    }
}

PlantillaAplicacionPtr Interpretar(const QJsonObject &raiz)
{
    const QJsonValue formato = raiz.value(QStringLiteral("formato"));
    // The type is tested along with the value, so "1" given as a text is refused too.
    if (!formato.isUndefined() && !(formato.isDouble() && formato.toDouble() == 1.0))
        Fallo(QStringLiteral("formato de plantilla desconocido"));
    const QString nombre = Texto(raiz, QStringLiteral("nombre"), true, QStringLiteral("la plantilla"));
    // Trimming serves this test only; the name is stored with its spaces, and Plantilla compares
    // it that way.
    if (nombre.trimmed().isEmpty())
        Fallo(QStringLiteral("la plantilla no tiene nombre"));
    // An absent list is refused; an empty one is accepted and gives a template without resources.
    const QJsonValue recursos = raiz.value(QStringLiteral("recursos"));
    if (!recursos.isArray())
        Fallo(QStringLiteral("falta la lista \"recursos\""));

    auto plantilla = std::make_shared<PlantillaAplicacion>();
    plantilla->setNombre(nombre);
    // Counts from 1 for the messages, since a faulty resource may have no usable name to cite.
    int n = 0;
    for (const QJsonValue &v : recursos.toArray()) {
        ++n;
        const QString donde = QStringLiteral("el recurso %1").arg(n);
        if (!v.isObject())
            Fallo(QStringLiteral("%1 no es un objeto").arg(donde));
        const QJsonObject o = v.toObject();
        auto r = std::make_shared<RecursoPlantilla>();
        const QString nombreRecurso = Texto(o, QStringLiteral("nombre"), true, donde);
        if (nombreRecurso.isEmpty() || nombreRecurso.contains(QLatin1Char('@'))
            || nombreRecurso.contains(QLatin1Char('/')))
            Fallo(QStringLiteral("%1 tiene un nombre no válido").arg(donde));
        r->setNombre(nombreRecurso);
        r->setDescripcion(Texto(o, QStringLiteral("descripcion"), true, donde));
        const QString carpeta = Texto(o, QStringLiteral("carpeta"), true, donde);
        ComprobarCarpeta(carpeta, donde);
        r->setCarpeta(carpeta);
        r->setIcono(Texto(o, QStringLiteral("icono"), false, donde));
        r->setMostrarSiNoExiste(Booleano(o, QStringLiteral("mostrar_si_no_existe"), donde));
        r->setListaDocumentos(Booleano(o, QStringLiteral("lista_documentos"), donde));
        const QJsonValue profundidad = o.value(QStringLiteral("profundidad"));
        if (!profundidad.isUndefined()) {
            // A value that is not a number becomes -1. The range is tested before the cast to int,
            // so the cast cannot overflow, and the last comparison refuses fractions: 2.5 differs
            // from 2. What is left fits a quint8.
            const double p = profundidad.toDouble(-1);
            if (!profundidad.isDouble() || p < 0 || p > 255 || p != static_cast<int>(p))
                Fallo(QStringLiteral("la profundidad de %1 no es un número de 0 a 255").arg(donde));
            r->setProfundidad(static_cast<quint8>(p));
        }
        r->setFiltro(Patrones(o, QStringLiteral("incluir"), donde), Patrones(o, QStringLiteral("excluir"), donde));
        try {
            // The name must be set by now, since AgregarRecurso compares names. Its error is
            // turned into a Defecto so that a repeated resource is reported as a damaged file,
            // with the file's name.
            plantilla->AgregarRecurso(r);
        } catch (const Error &) {
            Fallo(QStringLiteral("hay dos recursos \"%1\"").arg(nombreRecurso));
        }
        // The resource holds its template weakly, so this back link makes no ownership cycle.
        r->setPlantilla(plantilla);
    }
    return plantilla;
}

QJsonObject LeerObjeto(const QString &ruta)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        Fallo(QStringLiteral("no se puede leer (%1)").arg(f.errorString()));
    if (f.size() > kTamanoMaximo)
        Fallo(QStringLiteral("es demasiado grande"));
    // One byte over the limit is asked for, so a file that grew after the size test is still
    // caught below.
    const QByteArray datos = f.read(kTamanoMaximo + 1);
    if (datos.size() > kTamanoMaximo)
        Fallo(QStringLiteral("es demasiado grande"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(datos, &error);
    if (error.error != QJsonParseError::NoError)
        Fallo(QStringLiteral("no es JSON válido (%1, posición %2)").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        Fallo(QStringLiteral("no es un objeto JSON"));
    return doc.object();
}

[[noreturn]] void Danada(const QString &ruta, const QString &texto)
{
    throw Error(ErroresAplicaciones::PlantillaDanada,
        QStringLiteral("La plantilla \"%1\" está dañada: %2.").arg(QFileInfo(ruta).fileName(), texto));
}

} // namespace

// Danada does not return, which is why the catch block needs no return value.
PlantillaAplicacionPtr GestorPlantillas::LeerArchivo(const QString &ruta)
{
    try {
        return Interpretar(LeerObjeto(ruta));
    } catch (const Defecto &d) {
        Danada(ruta, d.texto);
    }
}

PlantillaAplicacionPtr GestorPlantillas::Plantilla(const QString &nombre, bool, const QString &) const
{
    const QDir carpeta(m_rutaPlantillas);
    // An empty path would make QDir list the current directory, so it is taken as a folder without
    // files. Sorting by name settles which damaged file counts as the first.
    const QStringList archivos = m_rutaPlantillas.isEmpty()
        ? QStringList()
        : carpeta.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);

    PlantillaAplicacionPtr hallada;
    QString archivoHallado;
    std::optional<std::pair<QString, QString>> primeraDanada;
    // The loop goes on after a match, because a second file of the same name has to be found and
    // refused.
    for (const QString &archivo : archivos) {
        const QString ruta = carpeta.filePath(archivo);
        QJsonObject objeto;
        try {
            objeto = LeerObjeto(ruta);
        } catch (const Defecto &d) {
            // Without a JSON object the file's template name is unknown, so it might be the one
            // wanted. The first such defect is kept and reported only if nothing is found.
            if (!primeraDanada)
                primeraDanada.emplace(ruta, d.texto);
            continue;
        }
        const QJsonValue suNombre = objeto.value(QStringLiteral("nombre"));
        // Worked out before the full check, so that a damaged file is still recognised as the one
        // asked for and raises at once, even after a sound one was found.
        const bool esLaPedida = suNombre.isString() && suNombre.toString() == nombre;
        PlantillaAplicacionPtr plantilla;
        try {
            plantilla = Interpretar(objeto);
        } catch (const Defecto &d) {
            if (esLaPedida)
                Danada(ruta, d.texto);
            if (!primeraDanada)
                primeraDanada.emplace(ruta, d.texto);
            continue;
        }
        if (!esLaPedida)
            continue;
        if (hallada)
            throw Error(ErroresAplicaciones::ClaveDuplicada,
                QStringLiteral("Hay dos plantillas de \"%1\": \"%2\" y \"%3\".").arg(nombre, archivoHallado, archivo));
        hallada = plantilla;
        archivoHallado = archivo;
    }
    if (hallada)
        return hallada;
    if (primeraDanada)
        throw Error(ErroresAplicaciones::PlantillaDanada,
            QStringLiteral("No se encontró la plantilla de \"%1\", y la plantilla \"%2\" está dañada: %3.")
                .arg(nombre, QFileInfo(primeraDanada->first).fileName(), primeraDanada->second));
    throw Error(ErroresAplicaciones::PlantillaInexistente,
        QStringLiteral("No hay ninguna plantilla de la aplicación \"%1\" en \"%2\".").arg(nombre, m_rutaPlantillas));
}

} // namespace nuvex

/*
 * Turns a DefinicionCatalogo into JSON text and back. Escribir builds the whole object at once;
 * Leer runs LeerDefinicion, which takes each key through small typed helpers built on Campo and
 * hands each folder entry to LeerCarpeta. A failed check calls Rechazar, whose exception leaves
 * all these levels and is caught in Leer, so the readers need no error return. Writer and reader
 * share their keys only as repeated literals: a key renamed or dropped in one must change in the
 * other, or Leer refuses the text Escribir made.
 */
#include "nuvex/catalogo/FormatoCatalogo.h"

#include "nuvex/catalogo/RutaCatalogo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <limits>

namespace nuvex {

namespace {

const QString kFormato = QStringLiteral("salvix.catalogo");

// A reading failure inside the reader; Leer turns it into its answer.
struct Defecto
{
    QString motivo;
};

// Being noreturn, it lets each check stand without an else: the code after it runs only when the
// check held.
[[noreturn]] void Rechazar(const QString &motivo)
{
    throw Defecto {motivo};
}

// `donde` follows the key in the message with no separator, so it is empty or begins with a space:
// " de la carpeta 2" gives falta "ruta" de la carpeta 2. A key present with a JSON null passes
// here and fails the caller's type check.
QJsonValue Campo(const QJsonObject &objeto, const QString &clave, const QString &donde)
{
    const auto it = objeto.constFind(clave);
    if (it == objeto.constEnd())
        Rechazar(QStringLiteral("falta \"%1\"%2").arg(clave, donde));
    return *it;
}

// An empty text is accepted; a caller that needs one with content checks it itself, as LeerCarpeta
// does with the path.
QString Texto(const QJsonObject &objeto, const QString &clave, const QString &donde = QString())
{
    const QJsonValue valor = Campo(objeto, clave, donde);
    if (!valor.isString())
        Rechazar(QStringLiteral("\"%1\"%2 no es un texto").arg(clave, donde));
    const QString texto = valor.toString();
    if (texto.contains(QChar(0)))
        Rechazar(QStringLiteral("\"%1\"%2 contiene un carácter nulo").arg(clave, donde));
    return texto;
}

bool Logico(const QJsonObject &objeto, const QString &clave, const QString &donde = QString())
{
    const QJsonValue valor = Campo(objeto, clave, donde);
    if (!valor.isBool())
        Rechazar(QStringLiteral("\"%1\"%2 no es verdadero ni falso").arg(clave, donde));
    return valor.toBool();
}

qint64 Entero(
    const QJsonObject &objeto, const QString &clave, qint64 minimo, qint64 maximo, const QString &donde = QString())
{
    const QJsonValue valor = Campo(objeto, clave, donde);
    if (!valor.isDouble())
        Rechazar(QStringLiteral("\"%1\"%2 no es un número").arg(clave, donde));
    const double numero = valor.toDouble();
    // JSON numbers arrive as doubles, so wholeness and range are tested before the cast: 12.0
    // passes as 12, 12.5 fails because its floor is 12. The bounds used in this reader fit in 32
    // bits, which a double holds exactly; bounds beyond 2^53 could be rounded in this comparison.
    if (!std::isfinite(numero) || std::floor(numero) != numero || numero < double(minimo) || numero > double(maximo))
        Rechazar(
            QStringLiteral("\"%1\"%2 no es un número entero entre %3 y %4").arg(clave, donde).arg(minimo).arg(maximo));
    return static_cast<qint64>(numero);
}

QJsonArray Lista(const QJsonObject &objeto, const QString &clave, const QString &donde = QString())
{
    const QJsonValue valor = Campo(objeto, clave, donde);
    if (!valor.isArray())
        Rechazar(QStringLiteral("\"%1\"%2 no es una lista").arg(clave, donde));
    return valor.toArray();
}

QStringList Nombres(const QJsonObject &objeto, const QString &clave, const QString &donde)
{
    QStringList nombres;
    for (const QJsonValue &valor : Lista(objeto, clave, donde)) {
        if (!valor.isString() || valor.toString().isEmpty() || valor.toString().contains(QChar(0)))
            Rechazar(QStringLiteral("\"%1\"%2 tiene un nombre que no es un texto válido").arg(clave, donde));
        // A repeated name is dropped, not refused, and the first one keeps its place: a, b, a is
        // read as a, b.
        if (!nombres.contains(valor.toString()))
            nombres.append(valor.toString());
    }
    return nombres;
}

// The limits of T serve as the accepted range, so the cast cannot cut a value: for qint16, 32767
// is read and 32768 is refused. T must match the field's type for this to hold.
template <typename T> T Ajustado(const QJsonObject &objeto, const QString &clave)
{
    return static_cast<T>(Entero(objeto, clave, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

QJsonArray ListaTextos(const QStringList &textos)
{
    QJsonArray lista;
    for (const QString &texto : textos)
        lista.append(texto);
    return lista;
}

} // namespace

CarpetaCatalogoPtr FormatoCatalogo::LeerCarpeta(const QJsonValue &valor, int indice)
{
    // `indice` counts from 0 and the messages from 1, so the first entry is reported as folder 1.
    const QString donde = QStringLiteral(" de la carpeta %1").arg(indice + 1);
    if (!valor.isObject())
        Rechazar(QStringLiteral("la carpeta %1 no es un objeto").arg(indice + 1));
    const QJsonObject o = valor.toObject();
    // The emptiness test comes after normalising, so it also catches a path that Normalizar
    // reduces to nothing. m_src keeps the normalised path, not the text as written.
    const QString ruta = RutaCatalogo::Normalizar(Texto(o, QStringLiteral("ruta"), donde));
    if (ruta.isEmpty())
        Rechazar(QStringLiteral("la carpeta %1 no tiene ruta").arg(indice + 1));
    auto carpeta = std::make_shared<CarpetaCatalogo>();
    carpeta->m_src = ruta;
    carpeta->m_modoDinamico = Logico(o, QStringLiteral("dinamica"), donde);
    // The range 0 to 255 is that of quint8, so the cast loses nothing.
    carpeta->m_profundidad = static_cast<quint8>(Entero(o, QStringLiteral("profundidad"), 0, 255, donde));
    carpeta->m_excluida = Logico(o, QStringLiteral("excluida"), donde);
    carpeta->m_datosGestion = Logico(o, QStringLiteral("datos_gestion"), donde);
    carpeta->m_mostrarSiNoExiste = Logico(o, QStringLiteral("mostrar_si_no_existe"), donde);
    carpeta->m_implicita = Logico(o, QStringLiteral("implicita"), donde);
    carpeta->m_nombres = Nombres(o, QStringLiteral("archivos"), donde);
    carpeta->m_excluidos = Nombres(o, QStringLiteral("archivos_excluidos"), donde);
    carpeta->m_nombrePlantilla = Texto(o, QStringLiteral("plantilla"), donde);
    carpeta->m_nombreRecurso = Texto(o, QStringLiteral("recurso"), donde);
    return carpeta;
}

DefinicionCatalogo FormatoCatalogo::LeerDefinicion(const QByteArray &texto)
{
    // Tested before parsing, so an oversized text costs no parse; a text of exactly TamanoMaximo
    // bytes still passes.
    if (texto.size() > FormatoCatalogo::TamanoMaximo)
        Rechazar(QStringLiteral("ocupa más de %1 bytes").arg(FormatoCatalogo::TamanoMaximo));
    QJsonParseError analisis;
    const QJsonDocument documento = QJsonDocument::fromJson(texto, &analisis);
    if (analisis.error != QJsonParseError::NoError)
        Rechazar(
            QStringLiteral("no es JSON válido (%1, posición %2)").arg(analisis.errorString()).arg(analisis.offset));
    if (!documento.isObject())
        Rechazar(QStringLiteral("no es un objeto JSON"));
    const QJsonObject o = documento.object();
    // The format mark and then the version are checked before any setting, so a text of version 2
    // is refused for its version and not for some key that differs.
    if (Texto(o, QStringLiteral("formato")) != kFormato)
        Rechazar(QStringLiteral("no es una definición de catálogo"));
    const qint64 version = Entero(o, QStringLiteral("version"), 0, std::numeric_limits<qint32>::max());
    // Only the exact version is read: there is no conversion from a lower or higher one, so
    // raising Version makes the reader refuse texts already stored unless a conversion is added.
    if (version != FormatoCatalogo::Version)
        Rechazar(QStringLiteral("es de la versión %1 del formato, y esta es la %2")
                     .arg(version)
                     .arg(FormatoCatalogo::Version));

    // Filled field by field and returned only when complete; a failure on the way discards it.
    // Keys that are not asked for here are ignored.
    DefinicionCatalogo d;
    d.nombre = Texto(o, QStringLiteral("nombre"));
    d.descripcion = Texto(o, QStringLiteral("descripcion"));
    d.metodoCopia = Texto(o, QStringLiteral("metodo_copia"));
    d.porcentajeDiferencial = Ajustado<qint16>(o, QStringLiteral("porcentaje_diferencial"));
    d.copiasDiferenciales = Ajustado<qint32>(o, QStringLiteral("copias_diferenciales"));
    d.algoritmo = Texto(o, QStringLiteral("algoritmo"));
    d.maximoCopias = Ajustado<qint32>(o, QStringLiteral("maximo_copias"));
    d.notificarAplicaciones = Logico(o, QStringLiteral("notificar_aplicaciones"));
    d.politicaRetencion = Ajustado<qint16>(o, QStringLiteral("politica_retencion"));
    d.copiasRetencion = Ajustado<qint16>(o, QStringLiteral("copias_retencion"));
    d.retencionBorradosSistema = Logico(o, QStringLiteral("retencion_borrados_sistema"));
    d.retencionQuitadosGrupo = Logico(o, QStringLiteral("retencion_quitados_grupo"));
    d.aplicaciones = Nombres(o, QStringLiteral("aplicaciones"), QString());

    const QJsonArray recursos = Lista(o, QStringLiteral("recursos_incluidos"));
    for (int i = 0; i < recursos.size(); ++i) {
        if (!recursos.at(i).isObject())
            Rechazar(QStringLiteral("el recurso incluido %1 no es un objeto").arg(i + 1));
        const QString donde = QStringLiteral(" del recurso incluido %1").arg(i + 1);
        const QPair<QString, QString> par(Texto(recursos.at(i).toObject(), QStringLiteral("plantilla"), donde),
            Texto(recursos.at(i).toObject(), QStringLiteral("recurso"), donde));
        // A repeated pair is dropped and the first keeps its place. Both parts must match: the
        // same resource under another template is a different pair.
        if (!d.recursosIncluidos.contains(par))
            d.recursosIncluidos.append(par);
    }

    const QJsonArray carpetas = Lista(o, QStringLiteral("carpetas"));
    QSet<QString> vistas;
    for (int i = 0; i < carpetas.size(); ++i) {
        CarpetaCatalogoPtr carpeta = LeerCarpeta(carpetas.at(i), i);
        // Unlike names and resource pairs, a repeated folder is refused, since its two entries
        // could carry different settings and neither could be dropped without a choice. Paths are
        // compared after LeerCarpeta has normalised them.
        if (vistas.contains(carpeta->Src()))
            Rechazar(QStringLiteral("la carpeta \"%1\" está dos veces").arg(carpeta->Src()));
        vistas.insert(carpeta->Src());
        d.carpetas.append(carpeta);
    }
    return d;
}

// The pointers in `d.carpetas` must not be null, as each is dereferenced. Folders go into an
// array, which keeps their order.
QByteArray FormatoCatalogo::Escribir(const DefinicionCatalogo &d)
{
    QJsonArray recursos;
    for (const auto &par : d.recursosIncluidos)
        recursos.append(
            QJsonObject {{QStringLiteral("plantilla"), par.first}, {QStringLiteral("recurso"), par.second}});
    QJsonArray carpetas;
    for (const CarpetaCatalogoPtr &c : d.carpetas) {
        carpetas.append(QJsonObject {
            {QStringLiteral("ruta"), c->m_src},
            {QStringLiteral("dinamica"), c->m_modoDinamico},
            {QStringLiteral("profundidad"), int(c->m_profundidad)},
            {QStringLiteral("excluida"), c->m_excluida},
            {QStringLiteral("datos_gestion"), c->m_datosGestion},
            {QStringLiteral("mostrar_si_no_existe"), c->m_mostrarSiNoExiste},
            {QStringLiteral("implicita"), c->m_implicita},
            {QStringLiteral("archivos"), ListaTextos(c->m_nombres)},
            {QStringLiteral("archivos_excluidos"), ListaTextos(c->m_excluidos)},
            {QStringLiteral("plantilla"), c->m_nombrePlantilla},
            {QStringLiteral("recurso"), c->m_nombreRecurso},
        });
    }
    // QJsonObject sorts its keys, so the order written here is not the order in the text; the
    // reader looks keys up by name and does not depend on it.
    const QJsonObject o {
        {QStringLiteral("formato"), kFormato},
        {QStringLiteral("version"), Version},
        {QStringLiteral("nombre"), d.nombre},
        {QStringLiteral("descripcion"), d.descripcion},
        {QStringLiteral("metodo_copia"), d.metodoCopia},
        {QStringLiteral("porcentaje_diferencial"), int(d.porcentajeDiferencial)},
        {QStringLiteral("copias_diferenciales"), d.copiasDiferenciales},
        {QStringLiteral("algoritmo"), d.algoritmo},
        {QStringLiteral("maximo_copias"), d.maximoCopias},
        {QStringLiteral("notificar_aplicaciones"), d.notificarAplicaciones},
        {QStringLiteral("politica_retencion"), int(d.politicaRetencion)},
        {QStringLiteral("copias_retencion"), int(d.copiasRetencion)},
        {QStringLiteral("retencion_borrados_sistema"), d.retencionBorradosSistema},
        {QStringLiteral("retencion_quitados_grupo"), d.retencionQuitadosGrupo},
        {QStringLiteral("aplicaciones"), ListaTextos(d.aplicaciones)},
        {QStringLiteral("recursos_incluidos"), recursos},
        {QStringLiteral("carpetas"), carpetas},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

bool FormatoCatalogo::Leer(const QByteArray &texto, DefinicionCatalogo *destino, QString *error)
{
    // The assignment happens only once LeerDefinicion has returned, which is what leaves `destino`
    // untouched on a failure. Only Defecto is caught, so any other exception passes on to the
    // caller; `error` may be null.
    try {
        *destino = LeerDefinicion(texto);
        return true;
    } catch (const Defecto &defecto) {
        if (error)
            *error = defecto.motivo;
        return false;
    }
}

} // namespace nuvex

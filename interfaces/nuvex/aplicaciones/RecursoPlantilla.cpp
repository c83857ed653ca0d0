/*
 * Turns a resource's folder pattern into a real path and decides which file names the resource
 * takes. Ruta reads the bound application's folders on each call, so it follows later changes to
 * them; the filter is compiled once in setFiltro and reused by IncluyeArchivo.
 */
#include "nuvex/aplicaciones/RecursoPlantilla.h"

#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

namespace nuvex {

namespace {

QList<QRegularExpression> Compilar(const QStringList &patrones)
{
    QList<QRegularExpression> lista;
    for (const QString &p : patrones) {
        // The converted wildcard is anchored at both ends, so "*.dat" takes "a.dat" but not
        // "a.dat.bak".
        lista.append(QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(p), QRegularExpression::CaseInsensitiveOption));
    }
    return lista;
}

bool Alguno(const QList<QRegularExpression> &expresiones, const QString &nombre)
{
    for (const QRegularExpression &re : expresiones) {
        if (re.match(nombre).hasMatch())
            return true;
    }
    return false;
}

QString Unir(const QString &base, const QString &resto)
{
    if (resto.isEmpty())
        return base;
    if (base.endsWith(QLatin1Char('/')))
        return base + resto;
    return base + QLatin1Char('/') + resto;
}

} // namespace

// With program folder "/opt/conta", "{programa}/cfg/" leaves "/cfg/", then "cfg/", and gives
// "/opt/conta/cfg". A bare "{datos}" leaves nothing and gives the data folder itself.
QString RecursoPlantilla::Ruta() const
{
    if (!m_aplicacion)
        throw Error(ErroresAplicaciones::RecursoSinAplicacion,
            QStringLiteral("El recurso \"%1\" no está asociado a ninguna aplicación.").arg(m_nombre));
    const QString datos = AplicacionIntegrada::SinSeparadorFinal(m_aplicacion->RutaDatos());
    const QString programa = AplicacionIntegrada::SinSeparadorFinal(m_aplicacion->Ruta());
    QString base = datos;
    QString resto = m_carpeta;
    if (resto.startsWith(QLatin1String("{datos}"))) {
        resto = resto.mid(7);
    } else if (resto.startsWith(QLatin1String("{programa}"))) {
        base = programa;
        resto = resto.mid(10);
    }
    while (resto.startsWith(QLatin1Char('/')))
        resto = resto.mid(1);
    return AplicacionIntegrada::SinSeparadorFinal(Unir(base, resto));
}

void RecursoPlantilla::setFiltro(const QStringList &incluir, const QStringList &excluir)
{
    m_incluir = incluir;
    m_excluir = excluir;
    m_reIncluir = Compilar(incluir);
    m_reExcluir = Compilar(excluir);
}

bool RecursoPlantilla::IncluyeArchivo(const QString &nombre) const
{
    // Exclusion has the last word: a name that matches both lists is refused.
    if (!m_reIncluir.isEmpty() && !Alguno(m_reIncluir, nombre))
        return false;
    return !Alguno(m_reExcluir, nombre);
}

} // namespace nuvex

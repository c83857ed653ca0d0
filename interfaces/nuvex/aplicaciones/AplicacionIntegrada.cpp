/*
 * Registers an application as a row of aplica_qz, and looks for or deletes that row by its data
 * folder. Existe, Insertar and Eliminar all pass through Comprobar before they touch the database,
 * and a dao::ErrorDao raised there leaves as a nuvex::Error. Insertar stores the folder as it was
 * given, so Existe and Eliminar search for it both with and without the final separator.
 */
#include "nuvex/aplicaciones/AplicacionIntegrada.h"

#include "nuvex/aplicaciones/ErroresAplicaciones.h"
#include "nuvex/base/Error.h"

#include "dao/ErrorDao.h"

namespace nuvex {

namespace {

// The two stored forms that name the same data folder.
QVariantList FormasClave(const QString &rutaDatos)
{
    // Stripping first gives the same pair for either spelling: "/datos" and "/datos/" both yield
    // "/datos" and "/datos/". For "/" both values are "/", so the two placeholders of the queries
    // still get a value each.
    const QString base = AplicacionIntegrada::SinSeparadorFinal(rutaDatos);
    const QString conSeparador = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return {base, conSeparador};
}

// Being noreturn, it can close the catch block of Existe, where no bool is returned.
[[noreturn]] void ErrorBaseDatos(const dao::ErrorDao &e)
{
    throw Error(ErroresAplicaciones::BaseDatos,
        QStringLiteral("Error en la tabla de aplicaciones integradas: %1 (%2)").arg(e.Descripcion()).arg(e.Numero()));
}

} // namespace

QString AplicacionIntegrada::SinSeparadorFinal(const QString &ruta)
{
    // A single separator goes, so "/datos//" becomes "/datos/".
    if (ruta.size() > 1 && ruta.endsWith(QLatin1Char('/')))
        return ruta.left(ruta.size() - 1);
    return ruta;
}

ElementoAplicacionPtr AplicacionIntegrada::Elemento(const QString &clave) const
{
    for (const ElementoAplicacionPtr &e : m_elementos) {
        // Null entries are skipped, and the match is case-sensitive.
        if (e && e->Clave() == clave)
            return e;
    }
    throw Error(ErroresAplicaciones::ClaveInexistente,
        QStringLiteral("La aplicación \"%1\" no tiene ningún elemento \"%2\".").arg(m_nombre, clave));
}

void AplicacionIntegrada::Comprobar() const
{
    if (!m_bd)
        throw Error(ErroresAplicaciones::SinBaseDatos,
            QStringLiteral("No se indicó la base de datos de las aplicaciones integradas."));
    // Fails for an empty path alone, since "/" is kept whole and passes.
    if (SinSeparadorFinal(m_rutaDatos).isEmpty())
        throw Error(ErroresAplicaciones::SinRutaDatos,
            QStringLiteral("La aplicación \"%1\" no tiene carpeta de datos.").arg(m_nombre));
}

bool AplicacionIntegrada::Existe() const
{
    Comprobar();
    try {
        auto rs = m_bd->AbrirRecordset(
            QStringLiteral("select datos_dir from aplica_qz where datos_dir = ? or datos_dir = ?"),
            FormasClave(m_rutaDatos));
        return !rs->Fin();
    } catch (const dao::ErrorDao &e) {
        ErrorBaseDatos(e);
    }
}

void AplicacionIntegrada::Insertar()
{
    // Existe also runs Comprobar, so m_bd is set from here on. It finds the other spelling too: a
    // stored "/datos/" stops "/datos".
    if (Existe())
        throw Error(ErroresAplicaciones::ClaveDuplicada,
            QStringLiteral("La aplicación con la carpeta de datos \"%1\" ya está integrada.").arg(m_rutaDatos));
    // QString() would bind as NULL; every column must hold a text.
    auto texto = [](const QString &s) { return QVariant(s.isNull() ? QStringLiteral("") : s); };
    try {
        m_bd->Ejecutar(QStringLiteral("insert into aplica_qz (nombre, equipo, nombre_clave, ruta, datos_dir, "
                                      "ver_al_integrar) values (?, ?, ?, ?, ?, ?)"),
            {texto(m_nombre), texto(m_equipo), texto(m_nombreClave), texto(m_ruta), texto(m_rutaDatos),
                texto(m_verAlIntegrar)});
    } catch (const dao::ErrorDao &e) {
        // A row added by someone else after Existe answered makes the insert itself collide;
        // callers get the same error code as from the check above.
        if (e.Numero() == dao::ErrorDao::ClaveDuplicada)
            throw Error(ErroresAplicaciones::ClaveDuplicada,
                QStringLiteral("La aplicación con la carpeta de datos \"%1\" ya está integrada.").arg(m_rutaDatos));
        ErrorBaseDatos(e);
    }
}

void AplicacionIntegrada::Eliminar()
{
    Comprobar();
    try {
        m_bd->Ejecutar(
            QStringLiteral("delete from aplica_qz where datos_dir = ? or datos_dir = ?"), FormasClave(m_rutaDatos));
    } catch (const dao::ErrorDao &e) {
        ErrorBaseDatos(e);
    }
}

} // namespace nuvex

/*
 * Loads table aplica_qz into a holder of application objects. ObtenerAplicasInt walks the rows,
 * AplicacionDeFila builds an object from the current one, and Texto reads each column, throwing on
 * a null, which ends the whole load.
 */
#include "common/UtilidadesAplicaciones.h"

#include "common/Utilidades.h"
#include "dao/Recordset.h"

namespace Utilidades {

namespace {

// VB's "invalid use of Null": a column that holds no value.
constexpr int kErrorValorNulo = 94;

QString Texto(const dao::Recordset &filas, const QString &columna)
{
    const QVariant valor = filas.Campo(columna);
    // Tested before toString, which would turn a null into an empty text and hide the missing
    // value.
    if (valor.isNull())
        throw ErrorEjecucion(kErrorValorNulo, QStringLiteral("La columna %1 de aplica_qz no tiene valor").arg(columna));
    return valor.toString();
}

} // namespace

nuvex::AplicacionIntegradaPtr AplicacionDeFila(const dao::Recordset &filas)
{
    auto aplicacion = std::make_shared<nuvex::AplicacionIntegrada>();
    aplicacion->setNombre(Texto(filas, QStringLiteral("nombre")));
    aplicacion->setEquipo(Texto(filas, QStringLiteral("equipo")));
    aplicacion->setNombreClave(Texto(filas, QStringLiteral("nombre_clave")));
    aplicacion->setRuta(Texto(filas, QStringLiteral("ruta")));
    aplicacion->setRutaDatos(Texto(filas, QStringLiteral("datos_dir")));
    aplicacion->setVerAlIntegrar(Texto(filas, QStringLiteral("ver_al_integrar")));
    return aplicacion;
}

nuvex::AplicacionesIntegradasPtr ObtenerAplicasInt(dao::Database &bd)
{
    auto holder = std::make_shared<nuvex::AplicacionesIntegradas>();
    const std::unique_ptr<dao::Recordset> filas = bd.AbrirRecordset(QStringLiteral("aplica_qz"));
    for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
        const nuvex::AplicacionIntegradaPtr aplicacion = AplicacionDeFila(*filas);
        // The trimmed folder is stored back before Agregar, so the key and the object's own folder
        // are the same text: "/srv/x/" becomes "/srv/x" in both.
        aplicacion->setRutaDatos(QuitarSeparador(aplicacion->RutaDatos(), QLatin1Char('/')));
        holder->Aplicaciones()->Agregar(aplicacion, aplicacion->RutaDatos());
    }
    return holder;
}

} // namespace Utilidades

/*
 * Turns the rows of one table into application objects inside a new holder, in one pass from the
 * first row to the end.
 */
#include "scheduler/AplicacionesBD.h"

#include "common/Utilidades.h"
#include "dao/Recordset.h"
#include "nuvex/AplicacionIntegrada.h"

namespace Utilidades {

nuvex::AplicacionesIntegradasPtr ObtenerAplicasInt(const std::shared_ptr<dao::Database> &bd)
{
    auto holder = std::make_shared<nuvex::AplicacionesIntegradas>();
    const std::unique_ptr<dao::Recordset> filas = bd->AbrirRecordset(QStringLiteral("aplica_qz"));
    // Without rows the caller gets an empty holder, not a null pointer, and the cursor is never
    // moved.
    if (!HayRegistros(filas.get()))
        return holder;
    const auto texto = [&](const char *campo) { return filas->Campo(QLatin1String(campo)).toString(); };
    for (filas->MoverPrimero(); !filas->Fin(); filas->MoverSiguiente()) {
        auto aplicacion = std::make_shared<nuvex::AplicacionIntegrada>();
        aplicacion->setBD(bd);
        aplicacion->setNombre(texto("nombre"));
        aplicacion->setEquipo(texto("equipo"));
        aplicacion->setNombreClave(texto("nombre_clave"));
        aplicacion->setRuta(texto("ruta"));
        aplicacion->setRutaDatos(QuitarSeparador(texto("datos_dir"), QLatin1Char('/')));
        aplicacion->setVerAlIntegrar(texto("ver_al_integrar"));
        // The key is read back from the application, so setRutaDatos has to come before this call.
        holder->Aplicaciones()->Agregar(aplicacion, aplicacion->RutaDatos());
    }
    return holder;
}

} // namespace Utilidades

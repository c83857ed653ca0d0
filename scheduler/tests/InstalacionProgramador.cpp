#include "InstalacionProgramador.h"

#include "common/Utilidades.h"

#include <QDateTime>

namespace prueba {

InstalacionProgramador::InstalacionProgramador(bool conPrograma)
{
    Preparar();
    if (conPrograma) {
        CopiarPrograma(QStringLiteral("Programador"));
        // The built program reads the machine's own boot clock: on a machine
        // booted less than ten minutes ago its start would pass for a fresh
        // boot unless the last run is recorded as now, after that boot.
        EscribirProgramador(QStringLiteral("FHUltimaEjecucion"), Utilidades::TextoIni(QDateTime::currentDateTime()));
    }
}

EntornoProgramador InstalacionProgramador::Entorno(std::shared_ptr<plataforma::Reloj> reloj, qint64 ticks) const
{
    EntornoProgramador e;
    e.carpetaPrograma = Programas();
    e.ejecutable = Ejecutable();
    e.version = QStringLiteral("1.0.0");
    e.reloj = std::move(reloj);
    e.ticks = [ticks] { return ticks; };
    e.idProceso = 4242;
    e.intervaloMs = 0;
    e.esperaFinalMs = 0;
    e.esperaCompactacionMs = 0;
    return e;
}

} // namespace prueba

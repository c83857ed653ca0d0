/*
 * Reads two tables back as lines of text that a test can compare with a literal list, and builds
 * the fixed settings and weekly task that tests start from. Nothing is kept between calls.
 */
#include "DatosCatalogoPrueba.h"

namespace espacio::prueba {

QStringList DatosCatalogoPrueba::ProgramacionesServicio(const QString &repositorio)
{
    // The schedules are read from the repositorio.db file inside the repository folder, not from
    // the client database that Registros is handed.
    const auto repo = dao::Database::Abrir(repositorio + QStringLiteral("/repositorio.db"), true);
    QStringList textos;
    // Sorting by name makes the result independent of the order in which the schedules were
    // stored.
    const auto rs = repo->AbrirRecordset(QStringLiteral("select nombre, texto from programaciones order by nombre"));
    for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente())
        textos << rs->Campo("nombre").toString() + QLatin1Char('=') + rs->Campo("texto").toString();
    return textos;
}

QStringList DatosCatalogoPrueba::Registros(dao::Database &bd)
{
    QStringList r;
    // Ordering by id keeps the records in numbering order; a row with codigo 7 and descripcion
    // "fin" becomes "7 fin".
    const auto rs = bd.AbrirRecordset(QStringLiteral("select codigo, descripcion from log order by id"));
    for (rs->MoverPrimero(); !rs->Fin(); rs->MoverSiguiente())
        r << rs->Campo("codigo").toString() + QLatin1Char(' ') + rs->Campo("descripcion").toString();
    return r;
}

void DatosCatalogoPrueba::EstablecerValoresNuevos(nuvex::Configuracion &config)
{
    config.setMetodoCopia(QStringLiteral("incremental"));
    config.setAlgoritmo(QStringLiteral("3DES"));
    config.setPorcentajeDiferencial(40);
    config.setMaximoCopias(12);
    config.setCopiasDiferenciales(6);
    config.setPoliticaRetencion(3);
    config.setCopiasRetencion(0);
}

nuvex::TareaProgramadaPtr DatosCatalogoPrueba::Semanal()
{
    auto t = std::make_shared<nuvex::TareaProgramada>();
    t->setPeriodicidad(nuvex::TareaProgramada::PeriodicidadSemanal);
    t->setIntervaloSemanas(1);
    t->setDiasSemana(1);
    t->setHoraInicio(QStringLiteral("21:30"));
    t->setActiva(true);
    return t;
}

} // namespace espacio::prueba

#pragma once

#include <QString>

namespace salvix::banco {

// One measured phase of our engine, run in a process of its own so that its
// time and peak memory are its own: "preparar" (a fresh embedded service with
// one account and a fresh local database), "copia" (a backup of the source
// folder) and "restauracion" (the newest stored copy restored under a base
// folder, dates and attributes kept). The cipher key comes in the environment
// variable SALVIX_BANCO_CLAVE, never on the command line.
class FaseSalvix
{
public:
    // Answers the process's exit code (0: the phase ended without errors).
    static int Ejecutar(const QString &fase, const QString &trabajo, const QString &origen, const QString &destino);

    static inline const QString Catalogo = QStringLiteral("Banco");
    static inline const QString Usuario = QStringLiteral("BANCO01");
};

} // namespace salvix::banco

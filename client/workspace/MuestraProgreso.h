#pragma once

#include "nuvex/catalogo/EntradaRegistro.h"

#include <QtGlobal>

#include <optional>
#include <vector>

// What a monitor has yet to show of the engine's events, and when it is due.
// The engine reports every file; painting each report held the run behind
// the window, so the reports are kept here and shown in batches, at most once
// every `Intervalo` milliseconds. Log entries keep their order; of the two
// percentages only the last of each counts.
class MuestraProgreso
{
public:
    static constexpr qint64 Intervalo = 40;

    struct Lote
    {
        std::vector<nuvex::EntradaRegistroPtr> entradas;
        std::optional<double> porcenActual;
        std::optional<double> porcenTotal;
        bool Vacio() const { return entradas.empty() && !porcenActual && !porcenTotal; }
    };

    // An engine event: flag 2 sets the current percentage, flag 4 the
    // total's, any other entry becomes a row. A null entry is nothing.
    void Anotar(const nuvex::EntradaRegistroPtr &entrada, double porcen);
    bool Pendiente() const { return !m_lote.Vacio(); }
    // True when the last batch was shown `Intervalo` or more before `ahoraMs`
    // (the first batch is always due).
    bool Vencida(qint64 ahoraMs) const;
    // What is pending, in order; the moment starts the next interval.
    Lote Tomar(qint64 ahoraMs);

private:
    Lote m_lote;
    std::optional<qint64> m_ultima;
};

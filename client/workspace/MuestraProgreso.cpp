/*
 * Collects engine events into one batch, keeping rows in order and overwriting percentages, until
 * the caller takes it.
 */
#include "client/workspace/MuestraProgreso.h"

#include <utility>

namespace {

bool Tiene(quint8 tipo, quint8 bandera)
{
    return (tipo & bandera) == bandera;
}

} // namespace

void MuestraProgreso::Anotar(const nuvex::EntradaRegistroPtr &entrada, double porcen)
{
    if (!entrada)
        return;
    const quint8 t = entrada->Tipo();
    // A type of 6 carries both flags and sets both percentages.
    if (Tiene(t, 2) || Tiene(t, 4)) {
        if (Tiene(t, 2))
            m_lote.porcenActual = porcen;
        if (Tiene(t, 4))
            m_lote.porcenTotal = porcen;
        return;
    }
    m_lote.entradas.push_back(entrada);
}

bool MuestraProgreso::Vencida(qint64 ahoraMs) const
{
    // Shown at 100, the next batch falls due at 140.
    return !m_ultima || ahoraMs - *m_ultima >= Intervalo;
}

MuestraProgreso::Lote MuestraProgreso::Tomar(qint64 ahoraMs)
{
    m_ultima = ahoraMs;
    return std::exchange(m_lote, Lote());
}

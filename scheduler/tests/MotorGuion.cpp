/*
 * Plays a scripted copy run against the progress handler it receives and notes in the shared
 * Observado what the handler did to each percentage, so a test can still read it once the engine
 * is gone.
 */
#include "MotorGuion.h"

#include "nuvex/catalogo/CatalogoCopia.h"

namespace prueba {

void MotorGuion::setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo)
{
    m_proceso = std::move(catalogo);
    if (m_proceso && m_config && m_proceso->RutaCatalogos().isEmpty())
        m_proceso->setRutaCatalogos(m_config->RutaCatalogos());
}

nuvex::ClientePeticionesPtr MotorGuion::Cliente()
{
    if (!cliente)
        cliente = std::make_shared<nuvex::ClientePeticiones>();
    return cliente;
}

bool MotorGuion::ProcesarCopia(const Progreso &progreso)
{
    ++m_observado->copias;
    for (const auto &[tipo, valor] : m_guion.progreso) {
        nuvex::EntradaRegistro entrada(tipo, QStringLiteral("paso"));
        double porcen = valor;
        progreso(entrada, porcen);
        m_observado->porcenDevueltos.append(porcen);
        // Read only after the entry has been noted, so the entry during which the cancel arrives
        // still counts in porcenDevueltos.
        if (m_cancelar) {
            m_cancelado = true;
            return false;
        }
    }
    if (!m_guion.error.isEmpty()) {
        nuvex::EntradaRegistro entrada(16, m_guion.error);
        double porcen = 0;
        progreso(entrada, porcen);
    }
    if (m_guion.durante)
        m_guion.durante(*this);
    return m_guion.resultado;
}

} // namespace prueba

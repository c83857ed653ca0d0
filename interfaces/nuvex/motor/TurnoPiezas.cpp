/*
 * Decides, for each write of a piece into a file, whether the piece must be fetched, the write
 * queued or the write done now. Asignar gives each piece to fetch the next place in the stream and
 * queues writes by place. Llegada records a result, after which TomarLista hands out the writes
 * queued for that place. Take them all before the next Llegada: a leftover at the front would
 * match no later place and block the queue.
 */
#include "nuvex/motor/TurnoPiezas.h"

#include <algorithm>

namespace nuvex {

TurnoPiezas::TurnoPiezas(std::size_t recientes)
    : m_maximoRecientes(recientes)
{
}

bool TurnoPiezas::Conoce(const QString &pieza) const
{
    return pieza == m_ultima || m_enVuelo.contains(pieza)
        || std::any_of(m_recientes.cbegin(), m_recientes.cend(), [&](const Reciente &r) { return r.pieza == pieza; });
}

// Writes wait in the order of their pieces (the order results come back),
// those of the same piece in the order they were queued.
void TurnoPiezas::Esperar(Escritura &&e)
{
    // upper_bound lands after equal places: with 3, 5, 5 waiting, a new 5 goes last and a 4 goes
    // second.
    const auto lugar = std::upper_bound(m_esperas.begin(), m_esperas.end(), e.indice,
        [](qint64 indice, const Escritura &otra) { return indice < otra.indice; });
    m_esperas.insert(lugar, std::move(e));
}

TurnoPiezas::Asignacion TurnoPiezas::Asignar(Escritura e)
{
    PlanArchivo &plan = *e.plan;
    Asignacion a;
    const QString &id = e.pieza;
    const auto reciente
        = std::find_if(m_recientes.begin(), m_recientes.end(), [&](const Reciente &r) { return r.pieza == id; });
    if (id != m_ultima && reciente != m_recientes.end()) {
        a.fallida = reciente->fallida;
        a.motivo = reciente->motivo;
        if (plan.pendientes > 1 && plan.ultimaEscritura > m_entregado) {
            // Earlier parts of the file are still on their way: this one is
            // written after them, with the data kept now.
            e.indice = plan.ultimaEscritura;
            // The write keeps its own hold on the bytes, since Llegada may drop the piece from
            // m_recientes before its turn.
            e.datos = reciente->datos;
            Esperar(std::move(e));
            a.paso = Paso::Esperar;
        } else {
            a.paso = Paso::Escribir;
            a.datos = &reciente->datos;
        }
        return a;
    }
    const auto volando = m_enVuelo.constFind(id);
    // Joining an earlier place would put this write ahead of the file's previous one: with that
    // one at 5 and the piece due at 3, the piece is asked for again at a new place.
    if (id != m_ultima && volando != m_enVuelo.cend() && *volando >= plan.ultimaEscritura) {
        // On its way already: the write waits for it, in the order of the pieces.
        e.indice = *volando;
        plan.ultimaEscritura = e.indice;
        Esperar(std::move(e));
        a.paso = Paso::Esperar;
        return a;
    }
    if (id == m_ultima && m_ultimoIndice >= 0) {
        e.indice = m_ultimoIndice;
        plan.ultimaEscritura = std::max(plan.ultimaEscritura, e.indice);
        // No place above m_ultimoIndice has been given out, so once it is back m_datos still holds
        // that piece.
        if (m_ultimoIndice <= m_entregado) {
            a.paso = Paso::Escribir;
            a.datos = &m_datos;
            a.seccion = &m_seccion;
            a.fallida = m_fallida;
            a.motivo = m_motivo;
        } else {
            Esperar(std::move(e));
            a.paso = Paso::Esperar;
        }
        return a;
    }
    e.indice = m_siguiente++;
    plan.ultimaEscritura = e.indice;
    m_enVuelo.insert(id, e.indice);
    m_ultima = id;
    m_ultimoIndice = e.indice;
    // id refers into e, so this move must follow its last use.
    Esperar(std::move(e));
    a.paso = Paso::Pedir;
    return a;
}

void TurnoPiezas::Llegada(
    qint64 indice, const QString &pieza, QByteArray datos, QByteArray seccion, bool fallida, const QString &motivo)
{
    m_enVuelo.remove(pieza);
    m_entregado = indice;
    m_datos = std::move(datos);
    m_seccion = std::move(seccion);
    m_fallida = fallida;
    m_motivo = motivo;
    m_recientes.push_back({pieza, m_datos, fallida, motivo});
    if (m_recientes.size() > m_maximoRecientes)
        m_recientes.pop_front();
}

bool TurnoPiezas::TomarLista(Escritura *e, bool *fallida)
{
    if (m_esperas.empty() || m_esperas.front().indice != m_entregado)
        return false;
    *e = std::move(m_esperas.front());
    m_esperas.pop_front();
    *fallida = m_fallida && !e->datos;
    return true;
}

} // namespace nuvex

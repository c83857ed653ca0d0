#include "nuvex/motor/EscritoresRestauracion.h"

#include "nuvex/datos/ResumenContenido.h"

namespace nuvex {

EscritoresRestauracion::EscritoresRestauracion(
    const DestinoRestauracion &destino, int hilos, int maximo, qint64 maximoBytes, Obtener obtener)
    : m_destino(destino)
    , m_obtener(std::move(obtener))
    , m_maximo(std::max(1, maximo))
    , m_maximoBytes(maximoBytes)
{
    // A wake per file cost the handing thread more than the file.
    m_aviso.setAvisoTras(kAvisoTras);
    for (int i = 0; i < std::max(1, hilos); ++i)
        m_hilos.emplace_back([this] { Escribir(); });
}

EscritoresRestauracion::~EscritoresRestauracion()
{
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_fin = true;
    }
    m_hayTrabajo.notify_all();
    for (std::thread &h : m_hilos)
        h.join();
}

void EscritoresRestauracion::Entregar(Trabajo trabajo)
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    // A piece some work holds already costs nothing more; one work at least
    // always goes, whatever its size.
    const qint64 nuevos = m_piezas.count(trabajo.datos.constData()) ? 0 : trabajo.datos.size();
    const auto hayHueco = [&] { return m_enCurso == 0 || (m_enCurso < m_maximo && m_bytes + nuevos <= m_maximoBytes); };
    if (!hayHueco()) {
        // Room comes only from the writers: none may sleep on queued work.
        m_aviso.Avisar(m_cola.size());
        m_hayHueco.wait(bloqueo, hayHueco);
    }
    ++m_enCurso;
    Retener(trabajo.datos);
    m_cola.push_back(std::move(trabajo));
    m_aviso.Puesto(m_cola.size());
}

void EscritoresRestauracion::Avisar()
{
    std::lock_guard<std::mutex> bloqueo(m_mutex);
    m_aviso.Avisar(m_cola.size());
}

void EscritoresRestauracion::Retener(const QByteArray &datos)
{
    if (m_piezas[datos.constData()]++ == 0)
        m_bytes += datos.size();
}

void EscritoresRestauracion::Soltar(const QByteArray &datos)
{
    const auto it = m_piezas.find(datos.constData());
    if (it == m_piezas.end() || --it->second > 0)
        return;
    m_bytes -= datos.size();
    m_piezas.erase(it);
}

std::vector<EscritoresRestauracion::Hecho> EscritoresRestauracion::Recoger()
{
    std::vector<Hecho> hechos;
    // Asked after every piece: the writers' lock is taken only when there is
    // something to take.
    if (!m_hayHechos.load(std::memory_order_acquire))
        return hechos;
    std::lock_guard<std::mutex> bloqueo(m_mutex);
    hechos.swap(m_hechos);
    m_hayHechos.store(false, std::memory_order_relaxed);
    return hechos;
}

void EscritoresRestauracion::Esperar()
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_aviso.Avisar(m_cola.size());
    m_hayHueco.wait(bloqueo, [this] { return m_enCurso == 0; });
}

int EscritoresRestauracion::EnCurso() const
{
    std::lock_guard<std::mutex> bloqueo(m_mutex);
    return m_enCurso;
}

void EscritoresRestauracion::Escribir()
{
    // Each writer keeps the folder it wrote in last open.
    QStringList carpetaAbierta;
    DestinoRestauracion::Carpeta carpeta;
    for (;;) {
        Trabajo t;
        {
            std::unique_lock<std::mutex> bloqueo(m_mutex);
            if (m_cola.empty() && !m_fin)
                m_aviso.Buscar(bloqueo);
            m_hayTrabajo.wait(bloqueo, [this] { return m_fin || !m_cola.empty(); });
            if (m_cola.empty())
                return;
            t = std::move(m_cola.front());
            m_cola.pop_front();
            m_aviso.Tomado(m_cola.size());
        }
        Hecho h = Hacer(t, &carpetaAbierta, &carpeta);
        {
            std::lock_guard<std::mutex> bloqueo(m_mutex);
            m_hechos.push_back(std::move(h));
            m_hayHechos.store(true, std::memory_order_release);
            --m_enCurso;
            Soltar(t.datos);
        }
        t.datos = QByteArray(); // the piece may go as soon as its files are written
        m_hayHueco.notify_all();
    }
}

EscritoresRestauracion::Hecho EscritoresRestauracion::Hacer(
    const Trabajo &t, QStringList *carpetaAbierta, DestinoRestauracion::Carpeta *carpeta) const
{
    Hecho h;
    h.dueno = t.dueno;
    if (!carpeta->Valida() || *carpetaAbierta != t.carpetas) {
        *carpeta = m_destino.Abrir(t.carpetas, &h.motivo);
        *carpetaAbierta = t.carpetas;
        if (!carpeta->Valida()) {
            carpetaAbierta->clear();
            return h;
        }
    }
    QByteArray obtenida;
    if (!t.pieza.isEmpty()) {
        if (!m_obtener) {
            h.motivo = QStringLiteral("no se puede obtener la pieza %1").arg(t.pieza);
            return h;
        }
        if (!m_obtener(t.pieza, &obtenida, &h.numero, &h.motivo))
            return h;
        if (obtenida.size() != t.largo) {
            h.motivo = QStringLiteral("los datos restaurados no tienen el tamaño registrado");
            return h;
        }
    }
    const QByteArrayView contenido
        = t.pieza.isEmpty() ? QByteArrayView(t.datos.constData() + t.desde, t.largo) : QByteArrayView(obtenida);
    if (!t.hash.isEmpty() && ResumenContenido::De(contenido) != t.hash) {
        h.motivo = QStringLiteral("los datos restaurados no coinciden con los copiados");
        return h;
    }
    // Under a temporary name even where nothing is there yet: a process
    // killed in the middle of the write must not leave a short file under
    // the real name.
    std::optional<DestinoRestauracion::Temporal> temporal
        = DestinoRestauracion::CrearTemporal(*carpeta, t.nombre, &h.motivo);
    if (!temporal)
        return h;
    if (!DestinoRestauracion::Escribir(*temporal, contenido.data(), contenido.size(), &h.motivo)) {
        DestinoRestauracion::Descartar(*carpeta, *temporal);
        return h;
    }
    h.ok = DestinoRestauracion::Colocar(
        *carpeta, *temporal, t.nombre, t.modo, t.instanteNs, &h.motivo, t.extendidos.get(), &h.aviso);
    return h;
}

} // namespace nuvex

#include "nuvex/motor/EscrituraParalela.h"

#include "nuvex/motor/DestinoRestauracion.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace nuvex {

EscrituraParalela::EscrituraParalela(int hilos, qint64 maximoBytes)
    : m_maximoBytes(maximoBytes)
{
    for (int i = 0; i < std::max(1, hilos); ++i)
        m_hilos.emplace_back([this] { Escribir(); });
}

EscrituraParalela::~EscrituraParalela()
{
    EsperarTodas();
    {
        std::lock_guard<std::mutex> bloqueo(m_mutex);
        m_fin = true;
    }
    m_hayTrabajo.notify_all();
    for (std::thread &h : m_hilos)
        h.join();
}

void EscrituraParalela::Entregar(
    const void *dueno, int fd, const QByteArray &datos, qint64 desde, qint64 largo, qint64 posicion)
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_hecho.wait(bloqueo, [&] { return m_enCurso == 0 || m_bytes + largo <= m_maximoBytes; });
    ++m_enCurso;
    m_bytes += largo;
    ++m_cuentas[dueno].pendientes;
    m_cola.push_back({dueno, fd, datos, desde, largo, posicion});
    m_hayTrabajo.notify_one();
}

QString EscrituraParalela::Esperar(const void *dueno)
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_hecho.wait(bloqueo, [&] {
        const auto it = m_cuentas.find(dueno);
        return it == m_cuentas.end() || it->second.pendientes == 0;
    });
    const auto it = m_cuentas.find(dueno);
    if (it == m_cuentas.end())
        return {};
    const QString fallo = it->second.fallo;
    m_cuentas.erase(it);
    return fallo;
}

void EscrituraParalela::EsperarTodas()
{
    std::unique_lock<std::mutex> bloqueo(m_mutex);
    m_hecho.wait(bloqueo, [this] { return m_enCurso == 0; });
}

void EscrituraParalela::Escribir()
{
    for (;;) {
        Trabajo t;
        {
            // A file takes one write at a time: the file system writes to
            // one file under a lock of that file anyway, and threads that
            // wait for it there spin for it (in a slow restore of one large
            // file, most of its system time). Writes to other files go
            // meanwhile.
            std::unique_lock<std::mutex> bloqueo(m_mutex);
            auto libre = m_cola.end();
            m_hayTrabajo.wait(bloqueo, [&] {
                libre = std::find_if(
                    m_cola.begin(), m_cola.end(), [this](const Trabajo &w) { return !m_ocupados.contains(w.fd); });
                return libre != m_cola.end() || (m_fin && m_cola.empty());
            });
            if (libre == m_cola.end())
                return;
            t = std::move(*libre);
            m_cola.erase(libre);
            m_ocupados.insert(t.fd);
        }
        QString fallo;
        bool huecos = false; // the caller sets the file's size
        DestinoRestauracion::EscribirEn(t.fd, t.datos.constData() + t.desde, t.largo, t.posicion, &huecos, &fallo);
        t.datos = QByteArray(); // the piece may go as soon as it is written
        {
            std::lock_guard<std::mutex> bloqueo(m_mutex);
            Cuenta &cuenta = m_cuentas[t.dueno];
            --cuenta.pendientes;
            if (!fallo.isEmpty() && cuenta.fallo.isEmpty())
                cuenta.fallo = fallo;
            --m_enCurso;
            m_bytes -= t.largo;
            m_ocupados.erase(t.fd);
        }
        m_hecho.notify_all();
        m_hayTrabajo.notify_all();
    }
}

} // namespace nuvex

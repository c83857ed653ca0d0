#include "server/LimiteIntentos.h"

#include <algorithm>

namespace servicio {

namespace {
// A workstation that has not logged on for this long is no longer trusted
// past the account's wait.
constexpr qint64 kConfianza = 90 * 24 * 60 * 60;
// Bounds the memory a guesser with many addresses or user codes can take.
constexpr qsizetype kMaximoEntradas = 100'000;
} // namespace

qint64 LimiteIntentos::EsperaTras(int fallos)
{
    if (fallos < kFallosLibres)
        return 0;
    const int pasos = std::min(fallos - kFallosLibres, 16);
    return std::min<qint64>(qint64(1) << pasos, kEsperaMaxima);
}

QString LimiteIntentos::Par(const QString &usuario, const QString &origen)
{
    return usuario + QLatin1Char('\n') + origen;
}

qint64 LimiteIntentos::EsperaDe(const QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora) const
{
    const auto it = tabla.constFind(clave);
    if (it == tabla.constEnd() || ahora - it->ultimo >= kOlvido)
        return 0;
    return std::max<qint64>(0, it->ultimo + EsperaTras(it->seguidos) - ahora);
}

qint64 LimiteIntentos::Espera(const QString &usuario, const QString &origen, qint64 ahora) const
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    return EsperaSinCerrojo(usuario, origen, ahora);
}

qint64 LimiteIntentos::EsperaSinCerrojo(const QString &usuario, const QString &origen, qint64 ahora) const
{
    qint64 espera = EsperaDe(m_porOrigen, origen, ahora);
    const auto conocido = m_conocidos.constFind(Par(usuario, origen));
    if (conocido == m_conocidos.constEnd() || ahora - *conocido > kConfianza)
        espera = std::max(espera, EsperaDe(m_porCuenta, usuario, ahora));
    return espera;
}

void LimiteIntentos::Anotar(QHash<QString, Fallos> &tabla, const QString &clave, qint64 ahora)
{
    Fallos &f = tabla[clave];
    if (ahora - f.ultimo >= kOlvido)
        f.seguidos = 0;
    ++f.seguidos;
    f.ultimo = ahora;
}

qint64 LimiteIntentos::Reservar(
    const QString &usuario, const QString &origen, qint64 ahora, std::chrono::steady_clock::time_point hasta)
{
    // The wait and the count under one lock: of the attempts that arrive at
    // once, each sees the ones let in before it.
    std::unique_lock<std::mutex> guarda(m_cerrojo);
    for (;;) {
        const qint64 espera = EsperaSinCerrojo(usuario, origen, ahora);
        if (espera == 0)
            break;
        const quint64 antes = m_terminados;
        const bool enCurso = m_enCursoCuenta.contains(usuario) || m_enCursoOrigen.contains(origen);
        if (!enCurso || !m_terminado.wait_until(guarda, hasta, [&] { return m_terminados != antes; }))
            return espera;
    }
    Olvidar(ahora);
    Anotar(m_porOrigen, origen, ahora);
    Anotar(m_porCuenta, usuario, ahora);
    ++m_enCursoCuenta[usuario];
    ++m_enCursoOrigen[origen];
    return 0;
}

void LimiteIntentos::Terminar(const QString &usuario, const QString &origen)
{
    {
        std::lock_guard<std::mutex> guarda(m_cerrojo);
        for (auto [tabla, clave] : {std::pair {&m_enCursoCuenta, &usuario}, std::pair {&m_enCursoOrigen, &origen}}) {
            const auto it = tabla->find(*clave);
            if (it != tabla->end() && --*it <= 0)
                tabla->erase(it);
        }
        ++m_terminados;
    }
    m_terminado.notify_all();
}

void LimiteIntentos::Exito(const QString &usuario, const QString &origen, qint64 ahora)
{
    std::lock_guard<std::mutex> guarda(m_cerrojo);
    Olvidar(ahora);
    m_porOrigen.remove(origen);
    // Only its own attempt: clearing the account's failures would let the
    // guesses of every other address in again.
    const auto cuenta = m_porCuenta.find(usuario);
    if (cuenta != m_porCuenta.end() && --cuenta->seguidos <= 0)
        m_porCuenta.erase(cuenta);
    m_conocidos.insert(Par(usuario, origen), ahora);
}

void LimiteIntentos::Olvidar(qint64 ahora)
{
    const bool llenas = m_porCuenta.size() > kMaximoEntradas / 2 || m_porOrigen.size() > kMaximoEntradas / 2
        || m_conocidos.size() > kMaximoEntradas;
    if (!llenas && ahora - m_ultimaLimpieza < kOlvido)
        return;
    m_ultimaLimpieza = ahora;
    for (QHash<QString, Fallos> *tabla : {&m_porCuenta, &m_porOrigen})
        tabla->removeIf([ahora](const auto &e) { return ahora - e.value().ultimo >= kOlvido; });
    m_conocidos.removeIf([ahora](const auto &e) { return ahora - e.value() > kConfianza; });
    // Still full of recent entries: someone tries very many user codes or
    // addresses. The account table goes first: a guesser spraying user codes
    // stays slowed by its own address.
    for (QHash<QString, Fallos> *tabla : {&m_porCuenta, &m_porOrigen}) {
        if (tabla->size() > kMaximoEntradas / 2)
            tabla->clear();
    }
    if (m_conocidos.size() > kMaximoEntradas)
        m_conocidos.clear();
}

} // namespace servicio

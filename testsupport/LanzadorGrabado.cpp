/*
 * Keeps a record of launch requests and settles their outcome afterwards, so a test can also see a
 * start that was then refused. Detached starts and runs go into separate lists, and Programas and
 * Ordenes read only the starts.
 */
#include "testsupport/LanzadorGrabado.h"

namespace salvix::test {

LanzadorGrabado::LanzadorGrabado(std::shared_ptr<plataforma::LanzadorProcesos> real)
    : m_real(std::move(real))
{
}

bool LanzadorGrabado::IniciarSeparado(
    const QString &programa, const QStringList &argumentos, const QString &carpeta, qint64 *pid)
{
    if (!EsProgramaAbsoluto(programa))
        return false;
    inicios.append({programa, argumentos, carpeta, {}});
    // The hook runs before acepta is read, so it can still decide this start. Its argument refers
    // into inicios and is valid only until that list changes.
    if (alIniciar)
        alIniciar(inicios.last());
    if (!acepta)
        return false;
    // Without a real launcher the start counts as done and pid is left untouched.
    if (!m_real)
        return true;
    return m_real->IniciarSeparado(programa, argumentos, carpeta, pid);
}

plataforma::ResultadoProceso LanzadorGrabado::Ejecutar(
    const QString &programa, const QStringList &argumentos, int esperaMs, const QByteArray &entrada)
{
    ejecuciones.append({programa, argumentos, {}, entrada});
    return m_real ? m_real->Ejecutar(programa, argumentos, esperaMs, entrada) : resultado;
}

QStringList LanzadorGrabado::Programas() const
{
    QStringList programas;
    for (const Llamada &l : inicios)
        programas.append(l.programa);
    return programas;
}

QList<QStringList> LanzadorGrabado::Ordenes() const
{
    QList<QStringList> ordenes;
    for (const Llamada &l : inicios)
        ordenes.append(QStringList {l.programa} + l.argumentos);
    return ordenes;
}

} // namespace salvix::test

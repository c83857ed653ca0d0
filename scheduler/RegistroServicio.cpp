#include "scheduler/RegistroServicio.h"

#include "common/Utilidades.h"
#include "plataforma/BloqueoArchivo.h"
#include "plataforma/PerfilPrivado.h"
#include "scheduler/Encendido.h"

#include <QSet>

RegistroServicio::RegistroServicio(
    QString archivo, std::shared_ptr<plataforma::Reloj> reloj, Ticks ticks, qint64 idProceso)
    : m_archivo(std::move(archivo))
    , m_reloj(std::move(reloj))
    , m_ticks(std::move(ticks))
    , m_idProceso(idProceso)
    , m_sufijo(SufijoServicio())
{
}

QString RegistroServicio::SufijoServicio()
{
    return QStringLiteral(" - SVC");
}

QString RegistroServicio::SufijoBasurero()
{
    return QStringLiteral(" - MrProper");
}

QString RegistroServicio::SufijoCopia(const QString &tarea)
{
    return QStringLiteral(" - Instancia de copia para \"%1\"").arg(tarea);
}

bool RegistroServicio::Escribir(const QString &mensaje)
{
    const QString momento = Utilidades::TextoIni(m_reloj->Ahora());
    return EscribirValor(QStringLiteral("%1 (%2): %3%4").arg(momento).arg(m_idProceso).arg(mensaje, m_sufijo));
}

bool RegistroServicio::EscribirValor(const QString &valor)
{
    // The free key is chosen and written under one lock shared by every
    // process, so that lines of the same tick never replace each other. The
    // profile layer takes its own lock on another side file.
    const plataforma::BloqueoArchivo bloqueo(m_archivo + QStringLiteral(".claves.lock"));
    const QString base = QString::number(Encendido::Ticks32(m_ticks()));
    const QStringList claves = plataforma::PerfilPrivado::Claves(m_archivo, Seccion);
    QString clave = base;
    if (claves.contains(base)) {
        const QSet<QString> usadas(claves.cbegin(), claves.cend());
        for (int n = 1; usadas.contains(clave); ++n)
            clave = base + QLatin1Char('.') + QString::number(n);
    }
    return plataforma::PerfilPrivado::Escribir(m_archivo, Seccion, clave, valor);
}

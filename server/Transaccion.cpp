#include "server/Transaccion.h"

#include "dao/Database.h"

#include <QtGlobal>

namespace servicio {

Transaccion::Transaccion(dao::Database &bd, Modo modo)
    : m_bd(bd)
{
    m_bd.Ejecutar(modo == Modo::Escritura ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

Transaccion::Transaccion(Transaccion &entera)
    : m_bd(entera.m_bd)
    , m_entera(&entera)
{
    m_bd.Ejecutar(QStringLiteral("SAVEPOINT parte"));
}

Transaccion::~Transaccion()
{
    if (m_confirmada)
        return;
    // Files first, while the write lock still keeps other processes from
    // storing the same piece again.
    for (auto it = m_deshacer.rbegin(); it != m_deshacer.rend(); ++it)
        (*it)();
    try {
        if (m_entera) {
            m_bd.Ejecutar(QStringLiteral("ROLLBACK TO parte"));
            m_bd.Ejecutar(QStringLiteral("RELEASE parte"));
        } else {
            m_bd.Ejecutar(QStringLiteral("ROLLBACK"));
        }
    } catch (const dao::ErrorDao &e) {
        // SQLite may already have rolled back by itself (after a full disk,
        // for instance); the rows are then as before either way.
        qWarning("servicio: rollback failed: %s", qUtf8Printable(e.Descripcion()));
    }
}

void Transaccion::Confirmar()
{
    if (m_entera) {
        // Room first: once the savepoint is released, nothing may fail
        // before the whole holds the part's actions.
        m_entera->m_deshacer.reserve(m_entera->m_deshacer.size() + m_deshacer.size());
        m_entera->m_confirmar.reserve(m_entera->m_confirmar.size() + m_confirmar.size());
        m_bd.Ejecutar(QStringLiteral("RELEASE parte"));
        m_confirmada = true;
        // Until the whole commits, the part's files are undone with it.
        for (auto &accion : m_deshacer)
            m_entera->m_deshacer.push_back(std::move(accion));
        for (auto &accion : m_confirmar)
            m_entera->m_confirmar.push_back(std::move(accion));
        return;
    }
    for (const auto &accion : ConfirmarSinAcciones())
        accion();
}

std::vector<std::function<void()>> Transaccion::ConfirmarSinAcciones()
{
    Q_ASSERT(!m_entera);
    m_bd.Ejecutar(QStringLiteral("COMMIT"));
    m_confirmada = true;
    return std::move(m_confirmar);
}

void Transaccion::AlDeshacer(std::function<void()> accion)
{
    m_deshacer.push_back(std::move(accion));
}

void Transaccion::AlConfirmar(std::function<void()> accion)
{
    m_confirmar.push_back(std::move(accion));
}

} // namespace servicio

#pragma once

#include <QHash>
#include <QString>

#include <mutex>

namespace servicio {

// The open connections of each client address, so that one workstation (or
// one hostile host) cannot take every worker of the server. Several threads
// may call at once.
class ContadorOrigenes
{
public:
    explicit ContadorOrigenes(int maximoPorOrigen)
        : m_maximo(maximoPorOrigen)
    {
    }

    // Counts a connection from `origen`; false (and nothing counted) when
    // the address holds its most connections already.
    bool Entrar(const QString &origen);
    void Salir(const QString &origen);
    int Abiertas(const QString &origen) const;

private:
    const int m_maximo;
    mutable std::mutex m_cerrojo;
    QHash<QString, int> m_abiertas;
};

} // namespace servicio

#pragma once

#include <QString>

#include <memory>

namespace nuvex {

// One endpoint of the service: address, port and application suffix (the
// first path segment of the service's address). The address "local" names
// the service embedded in the process; an address may carry "https://" or
// "http://" in front (without one the channel is HTTPS).
//
// The port is held wider than the 16 bits of the settings files: a real
// server may listen on any port up to 65535.
class Host
{
public:
    QString IP() const { return m_ip; }
    void setIP(const QString &ip) { m_ip = ip; }
    int Puerto() const { return m_puerto; }
    void setPuerto(int puerto) { m_puerto = puerto; }
    QString AppSM() const { return m_appSM; }
    void setAppSM(const QString &appSM) { m_appSM = appSM; }

    // An independent copy.
    std::shared_ptr<Host> Clonar() const;

    bool operator==(const Host &otro) const = default;

private:
    QString m_ip;
    int m_puerto = 0;
    QString m_appSM;
};

using HostPtr = std::shared_ptr<Host>;

} // namespace nuvex

#pragma once

#include "nuvex/ajustes/Host.h"

#include <QList>
#include <QString>

namespace nuvex {

// Section HOSTS of a master.ini: MAX_HOSTS and, for n from 1, HostIP<n>,
// HostPuerto<n> and HostAppSM<n> (n in plain decimal).
//
// Numbers are read in the plain form ("8080.5") or the Spanish one
// ("8080,5"), rounded half to even; an empty text, one that is not a number
// or one out of range raises nuvex::Error (13 type mismatch, 6 overflow).
class LectorHosts
{
public:
    static constexpr int ErrorTipo = 13;
    static constexpr int ErrorDesbordamiento = 6;

    static qint16 NumeroHosts(const QString &archivo);
    // A new entry for host n (its port may be any from -32768 to 65535).
    static HostPtr LeerHost(int n, const QString &archivo);
    // Every host up to MAX_HOSTS, in order; none when it is below 1.
    static QList<HostPtr> LeerTodos(const QString &archivo);
    // Rewrites the section from `hosts`, removing entries beyond their count
    // and leaving every other key of the file as it was.
    [[nodiscard]] static bool Escribir(const QString &archivo, const QList<HostPtr> &hosts, QString &error);

    // `texto` as a whole number between `minimo` and `maximo`; raises as
    // above, naming `que` in the description.
    static qint64 Convertir(const QString &texto, qint64 minimo, qint64 maximo, const QString &que);
};

} // namespace nuvex

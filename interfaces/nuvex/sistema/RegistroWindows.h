#pragma once

#include "plataforma/RegistroAlmacen.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace nuvex {

// Writes values into the registry store of the programs
// (plataforma::RegistroAlmacen), where the log-on "Run" key becomes desktop
// autostart entries.
class RegistroWindows
{
public:
    static constexpr int ErrorNinguno = 0;
    // The registry's numbers for the failures it reports.
    static constexpr int ErrorAccesoDenegado = 5;
    static constexpr int ErrorParametro = 87;

    RegistroWindows() = default;
    // A store kept in `raiz` (as RegistroAlmacen's root folder).
    explicit RegistroWindows(const QString &raiz);

    // Writes value `nombre` of key `clave`. The key path may begin with its
    // hive; else `raiz` (0x80000001 HKEY_CURRENT_USER, 0x80000002
    // HKEY_LOCAL_MACHINE) names it, and a path whose hive differs from `raiz`
    // is refused. `tipo` is 1 (text), 2 (expandable text) or 4 (number).
    // `error` receives 0 when the value was written, else a registry error
    // number; the same number is answered. The flag (create the key) is
    // always honoured: keys come into being with their first value.
    int EscribirValor(const QString &clave, const QString &nombre, const QVariant &valor, quint32 raiz, int tipo,
        bool crear, int &error);

private:
    plataforma::RegistroAlmacen m_almacen;
};

using RegistroWindowsPtr = std::shared_ptr<RegistroWindows>;

} // namespace nuvex

/*
 * Checks a registry write against the two hives and the value types taken here, turns the QVariant
 * into a RegistroAlmacen::Valor and hands it to the store.
 */
#include "nuvex/sistema/RegistroWindows.h"

namespace nuvex {

using plataforma::RegistroAlmacen;

RegistroWindows::RegistroWindows(const QString &raiz)
    : m_almacen(raiz)
{
}

int RegistroWindows::EscribirValor(
    const QString &clave, const QString &nombre, const QVariant &valor, quint32 raiz, int tipo, bool, int &error)
{
    // Set first, so every early return below reports a bad parameter; only the write at the end
    // replaces it.
    error = ErrorParametro;
    const auto hiveRaiz = raiz == static_cast<quint32>(RegistroAlmacen::Colmena::HKEY_CURRENT_USER)
            || raiz == static_cast<quint32>(RegistroAlmacen::Colmena::HKEY_LOCAL_MACHINE)
        ? std::optional<RegistroAlmacen::Colmena>(static_cast<RegistroAlmacen::Colmena>(raiz))
        : std::nullopt;
    if (!hiveRaiz)
        return error;
    QString ruta = clave;
    // A path that names its own hive goes on unchanged once it agrees with `raiz`; any other gets
    // the hive in front: "Software\X" with 0x80000001 becomes "HKEY_CURRENT_USER\Software\X".
    if (const auto hiveClave = RegistroAlmacen::ColmenaDe(clave)) {
        if (*hiveClave != *hiveRaiz)
            return error;
    } else {
        ruta = (*hiveRaiz == RegistroAlmacen::Colmena::HKEY_CURRENT_USER ? QStringLiteral("HKEY_CURRENT_USER\\")
                                                                         : QStringLiteral("HKEY_LOCAL_MACHINE\\"))
            + clave;
    }

    RegistroAlmacen::Valor v;
    switch (tipo) {
    case 1:
    case 2:
        if (!valor.canConvert<QString>())
            return error;
        v.tipo = tipo == 1 ? RegistroAlmacen::Tipo::Texto : RegistroAlmacen::Tipo::TextoExpandible;
        v.texto = valor.toString();
        break;
    case 4: {
        bool numero = false;
        const qlonglong n = valor.toLongLong(&numero);
        // Stored as 32 unsigned bits: 4294967295 still fits, while -1 and 4294967296 are refused
        // instead of wrapping round.
        if (!numero || n < 0 || n > 0xFFFFFFFFLL)
            return error;
        v.tipo = RegistroAlmacen::Tipo::Numero;
        v.numero = static_cast<quint32>(n);
        break;
    }
    default:
        return error;
    }
    error = m_almacen.Escribir(ruta, nombre, v) ? ErrorNinguno : ErrorAccesoDenegado;
    return error;
}

} // namespace nuvex

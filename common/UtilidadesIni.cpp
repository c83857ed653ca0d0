// INI files, key by key, over the private-profile stand-in.
#include "common/Utilidades.h"

#include "plataforma/PerfilPrivado.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Utilidades {

namespace {

// Blanks only, as the values were always trimmed: tabs stay.
QString QuitarBlancos(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto.at(inicio) == u' ')
        ++inicio;
    while (fin > inicio && texto.at(fin - 1) == u' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

} // namespace

QString LeerIni(const QString &seccion, const QString &clave, const QString &archivo)
{
    return QuitarBlancos(plataforma::PerfilPrivado::Leer(
        archivo, seccion, clave, QString(), plataforma::PerfilPrivado::LongitudLectura));
}

QString LeerIniOVacio(const QString &seccion, const QString &clave, const QString &archivo, int tamanoBuffer)
{
    const int maximo = std::max(tamanoBuffer - 1, 0);
    if (maximo == 0)
        return QString();
    const QString valor = plataforma::PerfilPrivado::Leer(archivo, seccion, clave, clave, maximo);
    // A missing key answers the key name, cut to the buffer like any value:
    // the cut name must not pass for a value.
    if (valor == clave || valor == clave.left(maximo))
        return QString();
    return valor;
}

int EscribirIni(const QString &seccion, const QString &clave, const QString &valor, const QString &archivo)
{
    return plataforma::PerfilPrivado::Escribir(archivo, seccion, clave, valor) ? 1 : 0;
}

int EscribirIni(const QString &seccion, const QString &clave, const char *valor, const QString &archivo)
{
    return EscribirIni(seccion, clave, QString::fromUtf8(valor), archivo);
}

int EscribirIni(const QString &seccion, const QString &clave, const QDateTime &valor, const QString &archivo)
{
    return EscribirIni(seccion, clave, TextoIni(valor), archivo);
}

int EscribirIni(const QString &seccion, const QString &clave, const QDate &valor, const QString &archivo)
{
    return EscribirIni(seccion, clave, TextoIni(valor), archivo);
}

QString TextoIni(double valor)
{
    if (!std::isfinite(valor))
        return QStringLiteral("0");
    // The shortest text that reads back as the same number, with the decimal
    // comma and no grouping; never the system locale, which varies.
    std::array<char, 400> buffer {};
    const auto [fin, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valor, std::chars_format::fixed);
    if (error != std::errc())
        return QStringLiteral("0");
    QString texto = QString::fromLatin1(buffer.data(), fin - buffer.data());
    texto.replace(u'.', u',');
    if (texto == QStringLiteral("-0"))
        texto = QStringLiteral("0");
    return texto;
}

QString TextoIni(const QDateTime &valor)
{
    // Several programs and workstations read these files: one form for every
    // locale, the one the service exchanges.
    return valor.isValid() ? valor.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString TextoIni(const QDate &valor)
{
    return valor.isValid() ? valor.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace Utilidades

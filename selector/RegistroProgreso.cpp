/*
 * Keeps the texts and bar positions of a progress display up to date. EntradaLog turns one engine
 * entry into a list row and, on the way, adds one to the counters its flags match and replaces the
 * state line. The counters are held as text and pass through Incrementar each time, so there is no
 * separate number to keep in step with a label. Both percentages go through AplicarPorcentaje,
 * which uses RedondearPar for the label and for the bar.
 */
#include "selector/RegistroProgreso.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace archpick {

namespace {

const QString kSinValor = QStringLiteral("-");

// The engine's flag byte: several bits name one kind, and a bit counts as
// set when or-ing it in changes nothing.
constexpr quint8 kBitsError = 16 | 32;
constexpr quint8 kBitsAviso = 8 | 64;
constexpr quint8 kBitInformacion = 1;
constexpr quint8 kBitCompletado = 128;

// The loop ends when the bit leaves the byte: 128 shifted once more is 0 after the cast. One
// shared bit is enough, so a flag byte of 16 matches kBitsError although 32 is not set.
bool Tiene(quint8 tipo, quint8 bits)
{
    for (quint8 bit = 1; bit != 0; bit = static_cast<quint8>(bit << 1)) {
        if ((bits & bit) && (tipo | bit) == tipo)
            return true;
    }
    return false;
}

// A whole double as digits with no exponent and no "-0".
QString TextoEntero(double entero)
{
    if (entero == 0)
        return QStringLiteral("0");
    return QLocale::c().toString(entero, 'f', 0);
}

} // namespace

RegistroProgreso::RegistroProgreso()
    : m_descripcion(kSinValor)
    , m_estado(kSinValor)
    , m_procesados(kSinValor)
    , m_errores(kSinValor)
    , m_avisos(kSinValor)
    , m_porcenActual(kSinValor)
    , m_porcenTotal(kSinValor)
{
}

FilaLog RegistroProgreso::EntradaLog(const nuvex::EntradaRegistro &entrada)
{
    const quint8 tipo = entrada.Tipo();
    FilaLog fila;
    // The tests do not exclude each other. Flags 144 (128 + 16) add one to the errors and one to
    // the processed items, and the row ends with icon "j" and "Información".
    if (Tiene(tipo, kBitsError)) {
        fila.Icono = QStringLiteral("i");
        fila.Tipo = QStringLiteral("Error");
        m_errores = Incrementar(m_errores);
    }
    if (Tiene(tipo, kBitsAviso)) {
        fila.Icono = QStringLiteral("h");
        fila.Tipo = QStringLiteral("Aviso");
        m_avisos = Incrementar(m_avisos);
    }
    if (Tiene(tipo, kBitInformacion)) {
        fila.Icono = QStringLiteral("g");
        fila.Tipo = QStringLiteral("Información");
    }
    if (Tiene(tipo, kBitCompletado)) {
        fila.Icono = QStringLiteral("j");
        fila.Tipo = QStringLiteral("Información");
        m_procesados = Incrementar(m_procesados);
    }
    fila.FechaHora = FechaGeneral(entrada.FechaHora());
    fila.Informacion = entrada.Texto();
    m_estado = entrada.Texto();
    return fila;
}

void RegistroProgreso::SetPorcenActual(double valor)
{
    AplicarPorcentaje(valor, m_porcenActual, m_barraActual);
}

void RegistroProgreso::SetPorcenTotal(double valor)
{
    AplicarPorcentaje(valor, m_porcenTotal, m_barraTotal);
}

// 250.4 gives the label "250" and a bar at 100; -0.3 gives the label "0" and does not move the
// bar.
void RegistroProgreso::AplicarPorcentaje(double valor, QString &etiqueta, int &barra)
{
    if (!std::isfinite(valor))
        return;
    const double redondeado = RedondearPar(valor);
    etiqueta = TextoEntero(redondeado);
    // A bar runs from 0 to 100: a value below that, even one that rounds to
    // 0, leaves it showing what it showed.
    if (valor >= 0)
        barra = static_cast<int>(RedondearPar(std::min(valor, 100.0)));
}

// The scan stops at the first character that cannot belong to the number: "12 de 40" gives "13".
// The initial "-" is a sign with no digits after it, so it counts as 0 and gives "1".
QString RegistroProgreso::Incrementar(const QString &texto)
{
    int i = 0;
    const int n = static_cast<int>(texto.size());
    while (i < n && (texto[i] == u' ' || texto[i] == u'\t'))
        ++i;
    const int inicio = i;
    if (i < n && (texto[i] == u'-' || texto[i] == u'+'))
        ++i;
    const int inicioDigitos = i;
    while (i < n && texto[i].isDigit() && texto[i].unicode() < 128)
        ++i;
    bool hayDigitos = i > inicioDigitos;
    if (i < n && texto[i] == u'.') {
        int j = i + 1;
        while (j < n && texto[j].isDigit() && texto[j].unicode() < 128)
            ++j;
        if (j > i + 1 || hayDigitos) {
            hayDigitos = hayDigitos || j > i + 1;
            i = j;
        }
    }
    double numero = 0;
    if (hayDigitos) {
        bool ok = false;
        numero = QLocale::c().toDouble(texto.mid(inicio, i - inicio), &ok);
        if (!ok || !std::isfinite(numero))
            numero = 0;
    }
    const double siguiente = numero + 1;
    // Whole results take the plain form; a fraction is kept, so "3.5" gives "4.5".
    if (siguiente == std::floor(siguiente) && std::fabs(siguiente) < 1e15)
        return TextoEntero(siguiente);
    return QLocale::c().toString(siguiente, 'g', 15);
}

double RegistroProgreso::RedondearPar(double valor)
{
    if (!std::isfinite(valor))
        return valor;
    const double abajo = std::floor(valor);
    const double resto = valor - abajo;
    double entero = abajo;
    // At exactly one half the even neighbour wins, below zero too: -1.5 has the floor -2, which is
    // even and stays.
    if (resto > 0.5 || (resto == 0.5 && std::fmod(abajo, 2.0) != 0))
        entero = abajo + 1;
    return entero == 0 ? 0.0 : entero;
}

QString RegistroProgreso::FechaGeneral(const QDateTime &momento)
{
    if (!momento.isValid())
        return QString();
    return momento.toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace archpick

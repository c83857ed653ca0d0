// Texts, markers, names and size texts.
#include "common/Utilidades.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace Utilidades {

// An empty text stays empty: adding "/" to it would turn no path into the root folder.
QString AgregarSeparador(const QString &texto, QChar separador)
{
    if (texto.isEmpty() || texto.endsWith(separador))
        return texto;
    return texto + separador;
}

QString QuitarSeparador(const QString &texto, QChar separador)
{
    // The root folder has no name without its separator: "/" would become ""
    // and stop being a path.
    if (separador == u'/' && texto == QStringLiteral("/"))
        return texto;
    // Takes off one separator at most: "a//" becomes "a/".
    if (texto.endsWith(separador))
        return texto.left(texto.size() - 1);
    return texto;
}

// "a/b" gives "b" and "a/" gives "", but a text without the separator comes back whole.
QString TextoTrasUltimo(const QString &texto, QChar separador)
{
    const qsizetype pos = texto.lastIndexOf(separador);
    return pos < 0 ? texto : texto.mid(pos + 1);
}

// "a/b/c" gives "a/b" and "/a" gives "", so the root is not kept as the parent.
QString TextoAntesDeUltimo(const QString &texto, QChar separador)
{
    const qsizetype pos = texto.lastIndexOf(separador);
    return pos < 0 ? texto : texto.left(pos);
}

// Differs from TextoTrasUltimo only when the separator is missing: "abc" gives "" here, so a
// caller can tell that there was nothing to cut.
QString TextoTrasUltimoOVacio(const QString &texto, QChar separador)
{
    const qsizetype pos = texto.lastIndexOf(separador);
    return pos < 0 ? QString() : texto.mid(pos + 1);
}

// The marker counts wherever it stands in the name, not just at the start, and its case must
// match.
bool EsMarcaAccess(const QString &nombre)
{
    return nombre.contains(MarcaAccess);
}

bool EsMarcaSQLServer(const QString &nombre)
{
    return nombre.contains(MarcaSQLServer);
}

bool EsMarcaBaseDatos(const QString &nombre)
{
    return EsMarcaAccess(nombre) || EsMarcaSQLServer(nombre);
}

// Every occurrence of both markers goes, wherever it stands, so names without a marker come back
// unchanged.
QString QuitarMarcasBaseDatos(const QString &nombre)
{
    QString resultado = nombre;
    resultado.remove(MarcaSQLServer);
    resultado.remove(MarcaAccess);
    return resultado;
}

QString QuitarPrefijoED(const QString &ruta)
{
    QString resultado = ruta;
    resultado.remove(PrefijoED);
    return resultado;
}

bool SinCaracteres(const QString &texto, const QString &prohibidos)
{
    return nuvex::CaracteresNombre::Sin(texto, prohibidos);
}

bool SinCaracteresNiControl(const QString &texto, const QString &prohibidos)
{
    return nuvex::CaracteresNombre::SinNiControl(texto, prohibidos);
}

// Only the value 1 also rejects control characters; any other number, not just 0, gets the looser
// check.
bool EsNombreValido(const QString &nombre, int estricto)
{
    return estricto == 1 ? SinCaracteresNiControl(nombre, CaracteresProhibidos)
                         : SinCaracteres(nombre, CaracteresProhibidos);
}

QString TextoPoliticaRetencion()
{
    return QStringLiteral(
               "En Salvix, la política de mantenimiento de archivos se realiza a nivel de catálogo de copia. "
               "Si el usuario configura el mantener hasta 5 copias de los archivos ")
        + QStringLiteral(" de un catálogo, los archivos de copias anteriores a estas 5 se eliminan automáticamente. "
                         "Esto implica que los archivos que dejan de formar parte del catálogo (porque se quitaron o "
                         "porque ")
        + QStringLiteral("ya no existen en el sistema) serán eliminados tras el número de copias aquí indicado.");
}

namespace {

// Rounds the decimal text of a number (digits with an optional "." and an
// optional leading "-") to `decimales` places, halves to even, and writes it
// with a decimal comma and without trailing zeros. Working on the decimal
// text makes 1,125 and 1,135 true halves, as a user counts them.
QString RedondearDecimal(std::string texto, int decimales)
{
    bool negativo = false;
    if (!texto.empty() && texto.front() == '-') {
        negativo = true;
        texto.erase(0, 1);
    }
    std::string entera = texto;
    std::string fraccion;
    if (const auto punto = texto.find('.'); punto != std::string::npos) {
        entera = texto.substr(0, punto);
        fraccion = texto.substr(punto + 1);
    }
    // With no more digits than asked for there is nothing to round, and no zeros are added to fill
    // up.
    if (static_cast<int>(fraccion.size()) > decimales) {
        const std::string resto = fraccion.substr(static_cast<size_t>(decimales));
        fraccion.resize(static_cast<size_t>(decimales));
        // Whole part and kept decimals are joined without the point so that a carry can cross it.
        // "1.125" to 2 places gives "112" with "5" left over.
        std::string digitos = entera + fraccion;
        bool subir = false;
        if (resto[0] > '5') {
            subir = true;
        } else if (resto[0] == '5') {
            // Any digit other than zero after the 5 puts the rest above half. On an exact half the
            // last kept digit decides: "112" ends even and stays, giving 1,12, while "113" from
            // "1.135" ends odd and goes up to 1,14.
            const bool masDeMitad = resto.find_first_not_of('0', 1) != std::string::npos;
            const bool ultimoImpar = !digitos.empty() && ((digitos.back() - '0') % 2 == 1);
            subir = masDeMitad || ultimoImpar;
        }
        if (subir) {
            // The carry turns trailing nines into zeros and adds one to the digit before them. If
            // all were nines, a new leading 1 is needed: "9.99" to 1 place goes from "99" to
            // "100".
            int i = static_cast<int>(digitos.size()) - 1;
            while (i >= 0 && digitos[static_cast<size_t>(i)] == '9') {
                digitos[static_cast<size_t>(i)] = '0';
                --i;
            }
            if (i < 0)
                digitos.insert(digitos.begin(), '1');
            else
                ++digitos[static_cast<size_t>(i)];
        }
        // Split by the number of decimals, counted from the right, because the carry may have
        // added a digit in front: "100" becomes "10" and "0".
        entera = digitos.substr(0, digitos.size() - fraccion.size());
        fraccion = digitos.substr(entera.size());
    }
    while (!fraccion.empty() && fraccion.back() == '0')
        fraccion.pop_back();
    const auto primero = entera.find_first_not_of('0');
    entera = primero == std::string::npos ? std::string("0") : entera.substr(primero);
    if (entera == "0" && fraccion.empty())
        negativo = false; // no "-0"
    std::string resultado = negativo ? "-" : "";
    resultado += entera;
    if (!fraccion.empty())
        resultado += ',' + fraccion;
    return QString::fromStdString(resultado);
}

// The shortest decimal text that reads back as `valor`, in fixed notation.
std::string TextoDecimal(double valor)
{
    // Fixed notation of the largest double takes 309 digits, so 400 characters hold it.
    std::array<char, 400> buffer {};
    const auto [fin, error]
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valor, std::chars_format::fixed);
    if (error != std::errc())
        return "0";
    // to_chars writes no terminating zero; `fin` marks the end of the text.
    return std::string(buffer.data(), fin);
}

} // namespace

QString FormatearTamano(double valor, int decimales, int modo, bool prefijoIEC)
{
    static const std::array<const char *, 6> unidades = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    // NaN and infinity are shown as "0bytes".
    if (!std::isfinite(valor))
        valor = 0;
    const double base = modo == 1 ? 1024.0 : 1000.0;
    size_t unidad = 0;
    // The step up comes just above base - 1, not at the base: with 1024, 1023 stays in bytes and
    // 1536 becomes "1,5KB". Values beyond the last unit stay in PB, and negative ones never leave
    // bytes.
    while (unidad + 1 < unidades.size() && valor > base - 1) {
        valor /= base;
        ++unidad;
    }
    QString textoUnidad = QString::fromLatin1(unidades[unidad]);
    // The "i" goes before the final letter, "KB" to "KiB"; plain bytes have no prefix to mark.
    if (prefijoIEC && modo != 2 && unidad > 0)
        textoUnidad.insert(textoUnidad.size() - 1, u'i');
    // A negative count would become a huge size_t in RedondearDecimal, where substr would throw.
    decimales = std::clamp(decimales, 0, 30);
    return RedondearDecimal(TextoDecimal(valor), decimales) + textoUnidad;
}

} // namespace Utilidades

#include "common/Validacion.h"

#include <QRegularExpression>

namespace Validacion {

namespace {

const QString PatronEmail = QStringLiteral(
    R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})$)");
const QString PatronListaEmails = QStringLiteral(
    R"(^(([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))([a-zA-Z]{2,4}|[0-9]{1,3})([ ]*[,|;][ ]*))+$)");
const QString PatronClave = QStringLiteral(R"(^[a-z_]+[a-z0-9_]*$)");

// The matcher's "$" also matches before a final line break; in ECMAScript it
// matches only at the end. Outside character classes it becomes "\z".
QString DolarAlFinal(const QString &patron)
{
    QString resultado;
    resultado.reserve(patron.size() + 4);
    bool enClase = false;
    for (qsizetype i = 0; i < patron.size(); ++i) {
        const QChar c = patron.at(i);
        if (c == u'\\' && i + 1 < patron.size()) {
            resultado += c;
            resultado += patron.at(++i);
            continue;
        }
        if (enClase) {
            if (c == u']')
                enClase = false;
        } else if (c == u'[') {
            enClase = true;
            resultado += c;
            // A "]" right after "[" or "[^" is a member, not the end.
            if (i + 1 < patron.size() && patron.at(i + 1) == u'^')
                resultado += patron.at(++i);
            if (i + 1 < patron.size() && patron.at(i + 1) == u']')
                resultado += patron.at(++i);
            continue;
        } else if (c == u'$') {
            resultado += QStringLiteral("\\z");
            continue;
        }
        resultado += c;
    }
    return resultado;
}

// Letter case is ignored the ECMAScript way: no character outside ASCII
// matches an ASCII letter. The matcher's Unicode folding would let the Kelvin
// sign pass for "k" and the long s for "s"; they stand in as a non-letter.
QString SinPlieguesUnicode(const QString &texto)
{
    QString resultado = texto;
    for (QChar &c : resultado) {
        if (c.unicode() == 0x212A || c.unicode() == 0x017F)
            c = QChar(0xFFFD);
    }
    return resultado;
}

} // namespace

bool CumplePatron(const QString &patron, const QString &texto)
{
    const QRegularExpression expresion(DolarAlFinal(patron), QRegularExpression::CaseInsensitiveOption);
    if (!expresion.isValid())
        return false;
    const QRegularExpressionMatch coincidencia = expresion.match(SinPlieguesUnicode(texto));
    return coincidencia.hasMatch();
}

bool EsEmailValido(const QString &texto)
{
    return CumplePatron(PatronEmail, texto);
}

bool EsListaEmailsValida(const QString &texto)
{
    return CumplePatron(PatronListaEmails, texto + u',');
}

bool EsClaveValida(const QString &texto, int maximo, int minimo)
{
    const qsizetype largo = texto.size();
    if (largo < minimo || largo > maximo)
        return false;
    return CumplePatron(PatronClave, texto);
}

} // namespace Validacion

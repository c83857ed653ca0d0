#pragma once

// Pattern checks of e-mail addresses, e-mail lists and keys.

#include <QString>

namespace Validacion {

// True when the regular expression (ECMAScript syntax, letter case ignored)
// finds a match anywhere in the text; False when it does not, when the
// pattern is not valid or when the match cannot be completed.
bool CumplePatron(const QString &patron, const QString &texto);

// One address: name, "@", a domain of dotted names or a bracketed number
// prefix, and a final part of 2 to 4 letters or 1 to 3 digits.
bool EsEmailValido(const QString &texto);
// One or more addresses, each followed by ",", ";" or "|" with blanks around
// it allowed; the last one may stand without a separator.
bool EsListaEmailsValida(const QString &texto);
// True when minimo <= length <= maximo and the text is a letter (a to z,
// either case) or "_" followed by letters, digits or "_".
bool EsClaveValida(const QString &texto, int maximo, int minimo);

} // namespace Validacion

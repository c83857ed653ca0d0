/*
 * Converts between date-times and a fixed 19-character text, reading the date and the time apart
 * so that either separator fits.
 */
#include "nuvex/base/MomentoTexto.h"

namespace nuvex {

QString MomentoTexto::Escribir(const QDateTime &momento)
{
    return momento.isValid() ? momento.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

std::optional<QDateTime> MomentoTexto::Leer(const QString &texto)
{
    if (texto.size() != 19 || (texto[10] != QLatin1Char(' ') && texto[10] != QLatin1Char('T')))
        return std::nullopt;
    const QDate dia = QDate::fromString(texto.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime hora = QTime::fromString(texto.mid(11), QStringLiteral("HH:mm:ss"));
    if (!dia.isValid() || !hora.isValid())
        return std::nullopt;
    const QDateTime local(dia, hora);
    if (local.isValid())
        return local;
    // Noon of the previous day gives the offset before the gap: 02:30 skipped between +1 and +2 is
    // kept at +1.
    const int desfase = QDateTime(dia.addDays(-1), QTime(12, 0)).offsetFromUtc();
    return QDateTime(dia, hora, Qt::OffsetFromUTC, desfase);
}

} // namespace nuvex

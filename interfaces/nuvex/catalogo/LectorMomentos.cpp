/*
 * Turns the text of a moment into a QDateTime and remembers the answers, so a repeated text is
 * converted once while it is remembered. Leer looks in m_leidos and otherwise calls Convertir,
 * which takes the common 19-character form apart by position and leaves other texts to the slower
 * LeerGeneral.
 */
#include "nuvex/catalogo/LectorMomentos.h"

namespace nuvex {

namespace {

// The digits of texto[desde, desde + cuantos), or -1.
int Cifras(const QString &texto, int desde, int cuantos)
{
    int n = 0;
    for (int i = desde; i < desde + cuantos; ++i) {
        const char16_t c = texto[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

} // namespace

QDateTime LectorMomentos::LeerGeneral(const QString &t)
{
    QDateTime m = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!m.isValid())
        m = QDateTime::fromString(t, Qt::ISODate);
    if (!m.isValid()) {
        const QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            m = d.startOfDay();
    }
    return m;
}

QDateTime LectorMomentos::Leer(const QString &texto)
{
    const auto leido = m_leidos.constFind(texto);
    if (leido != m_leidos.cend())
        return *leido;
    // A full memory is emptied whole, which bounds its size without tracking use. Texts that could
    // not be read are remembered too, as invalid moments.
    if (m_leidos.size() >= MaximoRecordados)
        m_leidos.clear();
    const QDateTime m = Convertir(texto);
    m_leidos.insert(texto, m);
    return m;
}

QDateTime LectorMomentos::Convertir(const QString &texto)
{
    const QString t = texto.trimmed();
    QDateTime m;
    // The length test comes first: it makes the indexing here and in Cifras stay inside the text.
    const bool forma = t.size() == 19 && t[4] == u'-' && t[7] == u'-' && (t[10] == u' ' || t[10] == u'T')
        && t[13] == u':' && t[16] == u':';
    const QDate dia = forma ? QDate(Cifras(t, 0, 4), Cifras(t, 5, 2), Cifras(t, 8, 2)) : QDate();
    const QTime hora = forma ? QTime(Cifras(t, 11, 2), Cifras(t, 14, 2), Cifras(t, 17, 2)) : QTime();
    if (!dia.isValid() || !hora.isValid())
        return LeerGeneral(t);
    // The zone is fetched once and kept for later conversions.
    if (!m_zona)
        m_zona = QTimeZone::systemTimeZone();
    if (m_zona->isValid())
        m = QDateTime(dia, hora, *m_zona);
    if (!m.isValid())
        m = QDateTime(dia, hora);
    return m;
}

} // namespace nuvex

#include "server/Frontera.h"

#include <QRandomGenerator>

#include <vector>

namespace servicio {

namespace {
QString CandidataDe(int longitud)
{
    static const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString texto = QStringLiteral("<|");
    for (int i = 0; i < longitud; ++i)
        texto += QLatin1Char(kLetras[QRandomGenerator::global()->bounded(int(sizeof(kLetras) - 1))]);
    texto += QStringLiteral("|>");
    return texto;
}
// True when some proper prefix of `texto` is also its suffix. Only then can
// an occurrence of `texto` straddle a value and the separator beside it.
bool TieneBorde(const QString &texto)
{
    std::vector<qsizetype> borde(std::size_t(texto.size()), 0);
    for (qsizetype i = 1, k = 0; i < texto.size(); ++i) {
        while (k > 0 && texto[i] != texto[k])
            k = borde[std::size_t(k - 1)];
        if (texto[i] == texto[k])
            ++k;
        borde[std::size_t(i)] = k;
    }
    return !texto.isEmpty() && borde.back() > 0;
}
} // namespace

bool Frontera::Sirve(const QString &frontera, const QList<QStringList> &grupos)
{
    if (frontera.isEmpty() || frontera.contains(QLatin1Char('\r')) || frontera.contains(QLatin1Char('\n')))
        return false;
    // A separator that no value holds and that overlaps no shift of itself
    // splits the joined text back exactly: every occurrence in it is one the
    // join put there. Only one that does overlap is checked by a round trip.
    const bool comprobarUnion = TieneBorde(frontera);
    for (const QStringList &grupo : grupos) {
        for (const QString &valor : grupo) {
            if (valor.contains(frontera))
                return false;
        }
        if (comprobarUnion && !grupo.isEmpty() && grupo.join(frontera).split(frontera) != grupo)
            return false;
    }
    return true;
}

QString Frontera::Candidata(int intento)
{
    return CandidataDe(6 + intento / 4);
}

QString Frontera::Elegir(const QList<QStringList> &grupos)
{
    // Longer candidates after every few misses: a value can hold any given
    // text, but not every text of a growing random family.
    for (int intento = 0;; ++intento) {
        const QString candidata = Frontera::Candidata(intento);
        if (Sirve(candidata, grupos))
            return candidata;
    }
}

} // namespace servicio

#include "server/Frontera.h"

#include <QRandomGenerator>

namespace servicio {

namespace {
QString Candidata(int longitud)
{
    static const char kLetras[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString texto = QStringLiteral("<|");
    for (int i = 0; i < longitud; ++i)
        texto += QLatin1Char(kLetras[QRandomGenerator::global()->bounded(int(sizeof(kLetras) - 1))]);
    texto += QStringLiteral("|>");
    return texto;
}
} // namespace

bool Frontera::Sirve(const QString &frontera, const QList<QStringList> &grupos)
{
    if (frontera.isEmpty() || frontera.contains(QLatin1Char('\r')) || frontera.contains(QLatin1Char('\n')))
        return false;
    for (const QStringList &grupo : grupos) {
        for (const QString &valor : grupo) {
            if (valor.contains(frontera))
                return false;
        }
        if (!grupo.isEmpty() && grupo.join(frontera).split(frontera) != grupo)
            return false;
    }
    return true;
}

QString Frontera::Elegir(const QList<QStringList> &grupos)
{
    // Longer candidates after every few misses: a value can hold any given
    // text, but not every text of a growing random family.
    for (int intento = 0;; ++intento) {
        const QString candidata = Candidata(6 + intento / 4);
        if (Sirve(candidata, grupos))
            return candidata;
    }
}

} // namespace servicio

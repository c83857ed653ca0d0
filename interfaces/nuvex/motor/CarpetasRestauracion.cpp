#include "nuvex/motor/CarpetasRestauracion.h"

#include "nuvex/motor/RutaAlmacenada.h"

#include <QSet>

#include <algorithm>
#include <optional>
#include <vector>

namespace nuvex {

namespace {

// Every folder above the stored paths, in stored form.
QSet<QString> Superiores(const QStringList &rutas)
{
    QSet<QString> carpetas;
    for (const QString &ruta : rutas) {
        for (qsizetype corte = ruta.lastIndexOf(QLatin1Char('/')); corte > 0;
             corte = ruta.lastIndexOf(QLatin1Char('/'), corte - 1)) {
            const QString carpeta = ruta.left(corte);
            if (carpetas.contains(carpeta))
                break; // and everything above it
            carpetas.insert(carpeta);
        }
    }
    return carpetas;
}

// The nearest folder above `ruta` (itself included) that is in `conjunto`.
std::optional<QString> Cercana(const QString &ruta, const QSet<QString> &conjunto)
{
    QString actual = ruta;
    for (;;) {
        if (conjunto.contains(actual))
            return actual;
        const qsizetype corte = actual.lastIndexOf(QLatin1Char('/'));
        if (corte <= 0)
            return std::nullopt;
        actual.truncate(corte);
    }
}

} // namespace

QList<CarpetasRestauracion::Carpeta> CarpetasRestauracion::Elegir(
    const QList<Carpeta> &registradas, const QStringList &todas, const QStringList &marcadas)
{
    if (marcadas.isEmpty())
        return {};
    if (marcadas.size() >= todas.size())
        return registradas;
    const QSet<QString> conArchivos = Superiores(todas);
    const QSet<QString> conMarcados = Superiores(marcadas);
    QSet<QString> deMarcados; // the folders a marked file is in
    for (const QString &ruta : marcadas)
        deMarcados.insert(ruta.left(std::max<qsizetype>(ruta.lastIndexOf(QLatin1Char('/')), 0)));
    QList<Carpeta> elegidas;
    for (const Carpeta &c : registradas) {
        if (conMarcados.contains(c.ruta)) {
            elegidas << c;
        } else if (!conArchivos.contains(c.ruta)) {
            const std::optional<QString> llena = Cercana(c.ruta, conArchivos);
            if (llena && deMarcados.contains(*llena))
                elegidas << c;
        }
    }
    return elegidas;
}

int CarpetasRestauracion::Aplicar(const DestinoRestauracion &destino, const QList<Carpeta> &carpetas, bool modos,
    bool fechas, const std::function<void(const QString &, const QString &)> &alFallar, const Extendidos &extendidos,
    const std::function<void(const QString &, const QString &)> &alAvisar)
{
    struct Lugar
    {
        const Carpeta *carpeta;
        QString ruta; // catalogue path
        QStringList componentes;
    };
    std::vector<Lugar> lugares;
    for (const Carpeta &c : carpetas) {
        Lugar lugar {&c, QString(), {}};
        QString motivo;
        if (!RutaAlmacenada::Decodificar(c.ruta, &lugar.ruta)) {
            alFallar(c.ruta, QStringLiteral("la ruta registrada no es válida"));
            continue;
        }
        if (!RutaAlmacenada::Componentes(RutaAlmacenada::RutaDisco(lugar.ruta), &lugar.componentes, &motivo)) {
            alFallar(lugar.ruta, QStringLiteral("no se restaura: %1").arg(motivo));
            continue;
        }
        // The place restored into keeps its own mode and moment.
        if (!lugar.componentes.isEmpty())
            lugares.push_back(std::move(lugar));
    }
    // The deepest first: making a folder changes the moment of the one above
    // it, which comes later, and no folder is opened through one whose mode
    // is set already.
    std::sort(lugares.begin(), lugares.end(), [](const Lugar &a, const Lugar &b) {
        if (a.componentes.size() != b.componentes.size())
            return a.componentes.size() > b.componentes.size();
        return a.componentes < b.componentes;
    });
    int hechas = 0;
    for (const Lugar &lugar : lugares) {
        QString motivo;
        const DestinoRestauracion::Carpeta carpeta = destino.Abrir(lugar.componentes, &motivo);
        if (!carpeta.Valida()) {
            alFallar(lugar.ruta, motivo);
            continue;
        }
        // Before the mode, as for a file: a default ACL is a folder's own.
        if (modos && extendidos && !lugar.carpeta->extendidos.isEmpty()) {
            const std::shared_ptr<const AtributosExtendidos::Lista> lista
                = extendidos(lugar.carpeta->extendidos, &motivo);
            // Its mode and moment are given all the same.
            if (!lista) {
                alFallar(lugar.ruta, motivo);
                motivo.clear();
            } else if (const QString fallos = AtributosExtendidos::Aplicar(carpeta.Fd(), *lista);
                       !fallos.isEmpty() && alAvisar) {
                alAvisar(lugar.ruta, DestinoRestauracion::AvisoExtendidos(fallos));
            }
        }
        const std::optional<unsigned> modo = modos ? std::optional<unsigned>(lugar.carpeta->atributos) : std::nullopt;
        const std::optional<qint64> instante = fechas ? std::optional<qint64>(lugar.carpeta->instanteNs) : std::nullopt;
        if (!DestinoRestauracion::AtribuirCarpeta(carpeta, modo, instante, &motivo)) {
            alFallar(lugar.ruta, motivo);
            continue;
        }
        ++hechas;
    }
    return hechas;
}

} // namespace nuvex

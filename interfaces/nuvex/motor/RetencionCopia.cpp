#include "nuvex/motor/RetencionCopia.h"

#include "nuvex/base/NombreDisco.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace nuvex {

QList<QString> RetencionCopia::Candidatos(const Reglas &reglas, const CatalogoCopia &catalogo,
    const QList<CatalogoCopia::EntradaEfectiva> &raices, const QStringList &rutas, const QSet<QString> &registradas,
    PeticionesMotor &peticiones, qint64 idBackup)
{
    QList<QString> candidatos;
    if (reglas.politica != 2 && reglas.politica != 3)
        return candidatos;
    if (!reglas.borradosSistema && !reglas.quitadosGrupo)
        return candidatos;
    // A root folder that gave no file at all may be a share that is not
    // mounted: nothing below it is taken as deleted.
    QList<QString> raicesVacias;
    for (const CatalogoCopia::EntradaEfectiva &raiz : raices) {
        const bool alguno = std::any_of(
            rutas.cbegin(), rutas.cend(), [&](const QString &r) { return RutaCatalogo::EstaDebajo(r, raiz.ruta); });
        if (!alguno)
            raicesVacias << raiz.ruta;
    }
    // The files the catalogue has versions of and this copy (closed by now)
    // does not record, with the closed copies that have gone without them.
    const QHash<QString, PeticionesMotor::Version> ausentes
        = peticiones.UltimasVersiones(reglas.catalogo, reglas.politica == 3, nullptr, idBackup);
    for (auto it = ausentes.cbegin(); it != ausentes.cend(); ++it) {
        if (registradas.contains(it.key()))
            continue;
        QString ruta;
        if (!RutaAlmacenada::Decodificar(it.key(), &ruta))
            continue;
        const QString disco = RutaAlmacenada::RutaDisco(ruta);
        struct stat st
        {
        };
        bool candidato = false;
        if (::lstat(NombreDisco::Bytes(disco).constData(), &st) == 0) {
            // Still on disk: out of the selection, unless the selection still
            // takes it and the walk could not read it.
            candidato = reglas.quitadosGrupo && !catalogo.ArchivoIncluido(ruta);
        } else if (errno == ENOENT && reglas.borradosSistema) {
            candidato = std::none_of(raicesVacias.cbegin(), raicesVacias.cend(),
                [&](const QString &vacia) { return RutaCatalogo::EstaDebajo(ruta, vacia); });
        }
        if (!candidato)
            continue;
        // Policy 3: gone from as many copies as the catalogue allows (this
        // one, closed already, included).
        if (reglas.politica == 3 && it->copiasAusente < reglas.copias)
            continue;
        candidatos << it.key();
    }
    return candidatos;
}

} // namespace nuvex

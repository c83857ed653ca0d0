/*
 * Alters a small, repeatable sample of a tree and can put it back. Aplicar walks the tree,
 * shuffles the non-empty regular files with a seeded generator and passes the chosen ones to
 * Alternar, recording each edit with its place, its own seed and the file's earlier dates.
 * Deshacer runs those records through Alternar again, last one first, and restores the dates. The
 * records live in memory, so the undo needs the same object that made the edits.
 */
#include "CambiosConjunto.h"

#include "RecorridoArbol.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace salvix::banco {

bool CambiosConjunto::Aplicar(const QString &raiz, quint64 semilla, QString *error)
{
    const QByteArray base = QFile::encodeName(raiz);
    struct Candidato
    {
        QByteArray relativa;
        struct stat st;
    };
    std::vector<Candidato> candidatos;
    if (!RecorridoArbol::Recorrer(
            base,
            [&](const RecorridoArbol::Entrada &e) {
                // An empty file has no byte to change, so it is no candidate.
                if (S_ISREG(e.st.st_mode) && e.st.st_size > 0)
                    candidatos.push_back({e.relativa, e.st});
            },
            error))
        return false;
    if (candidatos.empty()) {
        *error = QStringLiteral("no hay archivos que cambiar en %1").arg(raiz);
        return false;
    }
    // The first ones of a shuffle drawn from the seed (the walk's byte order
    // makes it the same tree after tree).
    std::mt19937_64 azar(semilla);
    // 250 candidates give 2 edits; 40 would give 0, raised to 1.
    const size_t cuantos = std::max<size_t>(1, candidatos.size() / 100);
    // Each place takes a candidate from itself onwards, so none is picked twice, and the shuffle
    // stops once the needed places are filled.
    for (size_t i = 0; i < cuantos; ++i)
        std::swap(candidatos[i], candidatos[i + size_t(azar() % (candidatos.size() - i))]);
    for (size_t i = 0; i < cuantos; ++i) {
        const Candidato &c = candidatos[i];
        Cambio cambio;
        cambio.ruta = base + '/' + c.relativa;
        cambio.longitud = std::min<qint64>(Tramo, c.st.st_size);
        // Any start that keeps the stretch inside the file: for 10000 bytes the remainder is by
        // 5905, so the last start is 5904 and 5904 + 4096 = 10000. A file shorter than Tramo is
        // changed whole, from 0.
        cambio.desplazamiento = qint64(azar() % quint64(c.st.st_size - cambio.longitud + 1));
        cambio.semilla = azar();
        cambio.acceso = c.st.st_atim;
        cambio.modificacion = c.st.st_mtim;
        if (!Alternar(cambio, error))
            return false;
        // Recorded after the edit succeeded: undoing one that never happened would apply it.
        m_cambios.push_back(cambio);
    }
    return true;
}

bool CambiosConjunto::Deshacer(QString *error)
{
    while (!m_cambios.empty()) {
        const Cambio &cambio = m_cambios.back();
        if (!Alternar(cambio, error))
            return false;
        const timespec fechas[2] = {cambio.acceso, cambio.modificacion};
        // The dates go back after the bytes, because writing moves the modification date.
        if (::utimensat(AT_FDCWD, cambio.ruta.constData(), fechas, AT_SYMLINK_NOFOLLOW) != 0) {
            *error = QStringLiteral("no se puede fechar %1: %2")
                         .arg(RecorridoArbol::Legible(cambio.ruta), QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_cambios.pop_back();
    }
    return true;
}

qint64 CambiosConjunto::Bytes() const
{
    qint64 total = 0;
    for (const Cambio &c : m_cambios)
        total += c.longitud;
    return total;
}

// Reads the stretch, combines it with the stream and writes it over the same place, so the file's
// length stays the same.
bool CambiosConjunto::Alternar(const Cambio &cambio, QString *error)
{
    const int f = ::open(cambio.ruta.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    std::vector<unsigned char> tramo(size_t(cambio.longitud));
    bool bien = f >= 0 && ::pread(f, tramo.data(), tramo.size(), cambio.desplazamiento) == ssize_t(tramo.size());
    if (bien) {
        std::mt19937_64 flujo(cambio.semilla);
        for (unsigned char &b : tramo)
            b ^= static_cast<unsigned char>(flujo() | 1); // never 0: every byte changes
        bien = ::pwrite(f, tramo.data(), tramo.size(), cambio.desplazamiento) == ssize_t(tramo.size());
    }
    if (!bien)
        *error = QStringLiteral("no se puede cambiar %1: %2")
                     .arg(RecorridoArbol::Legible(cambio.ruta), QString::fromLocal8Bit(std::strerror(errno)));
    // A failed close counts as a failed edit, but does not replace the message of an earlier
    // failure.
    if (f >= 0 && ::close(f) != 0 && bien) {
        *error = QStringLiteral("no se puede cambiar %1").arg(RecorridoArbol::Legible(cambio.ruta));
        bien = false;
    }
    return bien;
}

} // namespace salvix::banco

#pragma once

#include <QByteArray>
#include <QString>

#include <ctime>
#include <vector>

namespace salvix::banco {

// The edits of the `cambios` phase: one in every hundred regular files of a
// tree (at least one), picked from a seed, gets a stretch of up to 4 KiB of
// its bytes changed in place, as an editor saving a document would. Every
// edit is an exclusive-or with a stream drawn from the seed, so doing it
// again undoes it; the undo also puts the files' dates back.
class CambiosConjunto
{
public:
    static constexpr qint64 Tramo = 4096;

    // Edits the files below `raiz`; on failure, what was edited stays
    // recorded for Deshacer.
    bool Aplicar(const QString &raiz, quint64 semilla, QString *error);
    bool Deshacer(QString *error);

    qint64 Archivos() const { return qint64(m_cambios.size()); }
    qint64 Bytes() const;

private:
    struct Cambio
    {
        QByteArray ruta;
        qint64 desplazamiento = 0;
        qint64 longitud = 0;
        quint64 semilla = 0;
        timespec acceso {};
        timespec modificacion {};
    };
    static bool Alternar(const Cambio &cambio, QString *error);

    std::vector<Cambio> m_cambios;
};

} // namespace salvix::banco

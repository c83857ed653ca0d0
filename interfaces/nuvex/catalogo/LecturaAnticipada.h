#pragma once

#include "nuvex/catalogo/ExploradorCarpetas.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace nuvex {

// Reads folders on a few threads of its own ahead of a walk that announces
// the folders it will read next. A walk goes depth first, so the folders
// announced last are wanted first; only `ventana` listings are read ahead at
// once, so memory stays bounded whatever the tree. A folder the walk wants
// before a thread took it is left for the walk to read itself, and one being
// read is waited for: the walk never waits for work that has not begun.
class LecturaAnticipada
{
public:
    using Lector = std::function<ExploradorCarpetas::Listado(const QString &carpeta)>;

    // `lector` must be safe to call on several threads at once.
    LecturaAnticipada(Lector lector, int hilos, int ventana);
    ~LecturaAnticipada();
    LecturaAnticipada(const LecturaAnticipada &) = delete;
    LecturaAnticipada &operator=(const LecturaAnticipada &) = delete;

    // These folders are read next, in this order, before any announced earlier.
    void Anticipar(const QStringList &carpetas);
    // The listing of `carpeta` if it was read ahead (waiting while it is being
    // read); nothing when the caller has to read it.
    std::optional<ExploradorCarpetas::Listado> Tomar(const QString &carpeta);

private:
    void Trabajar();

    Lector m_lector;
    const int m_ventana;
    std::mutex m_mutex;
    std::condition_variable m_aviso;
    std::deque<QString> m_cola;
    QSet<QString> m_enCola;
    QSet<QString> m_enCurso;
    QHash<QString, ExploradorCarpetas::Listado> m_leidas;
    bool m_fin = false;
    std::vector<std::thread> m_hilos;
};

} // namespace nuvex

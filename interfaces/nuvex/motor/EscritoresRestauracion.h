#pragma once

#include "nuvex/datos/AvisoCola.h"
#include "nuvex/motor/DestinoRestauracion.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace nuvex {

// A few threads that write whole restored files that came in one piece (the
// small files): each checks the file's size and content hash against what
// was recorded, writes it to a temporary file beside its target and puts it
// in place, through
// DestinoRestauracion, so writes to many files overlap. A work may name its
// piece instead of holding it: the writer then has it fetched and
// deciphered itself (`obtener`), so that a small file goes from the service
// to its place on one thread, and the thread that hands the work out does
// no more for it than plan it and report it. The results are collected by
// the thread that hands the work out.
class EscritoresRestauracion
{
public:
    struct Trabajo
    {
        const void *dueno = nullptr; // the caller's token, handed back
        QStringList carpetas;
        QString nombre;
        QByteArray datos; // shared, not copied
        // Set instead of `datos`: the piece that is the whole file, fetched
        // by the writer (`desde` 0, `largo` the recorded size).
        QString pieza;
        qint64 desde = 0;
        qint64 largo = 0;
        QString hash; // the recorded content hash; empty: not checked
        std::optional<unsigned> modo;
        std::optional<qint64> instanteNs;
        std::shared_ptr<const AtributosExtendidos::Lista> extendidos; // none: not given
    };
    struct Hecho
    {
        const void *dueno = nullptr;
        bool ok = false;
        QString motivo;
        QString aviso; // put in place without some of its extended attributes
        // The error number when the piece could not be had (0 otherwise).
        int numero = 0;
    };
    // Fetches and deciphers piece `id` into `datos`; false with the error's
    // number and text. Called on the writers' threads, several at once.
    using Obtener = std::function<bool(const QString &id, QByteArray *datos, int *numero, QString *motivo)>;

    // `maximo`: work handed out and not yet done, beyond which Entregar
    // waits; `maximoBytes`: the same for the bytes of the pieces that work
    // holds (a piece shared by several files counts once), so memory is
    // bounded by bytes whatever the sizes of the files.
    // `obtener` is needed only for works that name their piece.
    EscritoresRestauracion(
        const DestinoRestauracion &destino, int hilos, int maximo, qint64 maximoBytes, Obtener obtener = {});
    ~EscritoresRestauracion();
    EscritoresRestauracion(const EscritoresRestauracion &) = delete;
    EscritoresRestauracion &operator=(const EscritoresRestauracion &) = delete;

    // Queues a work; the writers may not be woken for it until a few more
    // are queued, or Avisar is called.
    void Entregar(Trabajo trabajo);
    // Wakes a writer for the work queued: call it before the handing thread
    // waits for anything else, so that queued work does not wait with it.
    void Avisar();
    // The work finished since the last call (none at once, without the
    // writers' lock, while none has finished).
    std::vector<Hecho> Recoger();
    // Waits until every work handed out is done (then Recoger gives it all).
    void Esperar();
    int EnCurso() const;

private:
    static constexpr int kAvisoTras = 8;

    void Escribir();
    Hecho Hacer(const Trabajo &t, QStringList *carpetaAbierta, DestinoRestauracion::Carpeta *carpeta) const;

    // The pieces held by work in progress (by their data), and how many works hold each.
    void Retener(const QByteArray &datos);
    void Soltar(const QByteArray &datos);

    const DestinoRestauracion &m_destino;
    Obtener m_obtener;
    int m_maximo;
    qint64 m_maximoBytes;
    qint64 m_bytes = 0;
    std::unordered_map<const char *, int> m_piezas;
    mutable std::mutex m_mutex;
    std::condition_variable m_hayTrabajo;
    AvisoCola m_aviso {m_hayTrabajo};
    std::condition_variable m_hayHueco;
    std::deque<Trabajo> m_cola;
    std::vector<Hecho> m_hechos;
    std::atomic<bool> m_hayHechos {false};
    int m_enCurso = 0;
    bool m_fin = false;
    std::vector<std::thread> m_hilos;
};

} // namespace nuvex

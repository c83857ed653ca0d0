#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace nuvex {

// The writes of large restored files, on a few threads of their own: each
// goes to its own place in its file (pwrite), so the copy of the data into
// the file system, what restoring a large file costs most, is done off the
// thread that hands the writes out, and several files are written at once
// (one file takes one write at a time). The thread that hands the writes
// out waits for a file's writes before it checks that file, puts it in
// place or closes it.
class EscrituraParalela
{
public:
    // `maximoBytes`: the bytes handed out and not yet written beyond which
    // Entregar waits (one write always goes, whatever its size).
    EscrituraParalela(int hilos, qint64 maximoBytes);
    // Waits for every write handed out.
    ~EscrituraParalela();
    EscrituraParalela(const EscrituraParalela &) = delete;
    EscrituraParalela &operator=(const EscrituraParalela &) = delete;

    // Writes `largo` bytes of `datos` (shared, not copied) from `desde` at
    // `posicion` of `fd`, a write of `dueno`'s, blocks of zeros left holes
    // (DestinoRestauracion::EscribirEn: the caller sets the file's size).
    // `fd` must stay open until Esperar(dueno) returns.
    void Entregar(const void *dueno, int fd, const QByteArray &datos, qint64 desde, qint64 largo, qint64 posicion);
    // Waits for every write of `dueno`: the reason the first one failed, or
    // empty when all are in the file.
    QString Esperar(const void *dueno);
    void EsperarTodas();

private:
    struct Trabajo
    {
        const void *dueno = nullptr;
        int fd = -1;
        QByteArray datos;
        qint64 desde = 0;
        qint64 largo = 0;
        qint64 posicion = 0;
    };
    struct Cuenta
    {
        int pendientes = 0;
        QString fallo;
    };

    void Escribir();

    qint64 m_maximoBytes;
    qint64 m_bytes = 0;
    std::mutex m_mutex;
    std::condition_variable m_hayTrabajo;
    std::condition_variable m_hecho;
    std::deque<Trabajo> m_cola;
    std::unordered_map<const void *, Cuenta> m_cuentas;
    std::unordered_set<int> m_ocupados; // files being written now
    int m_enCurso = 0;
    bool m_fin = false;
    std::vector<std::thread> m_hilos;
};

} // namespace nuvex

#pragma once

#include "nuvex/motor/EjecutorTareas.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <deque>
#include <future>
#include <memory>
#include <vector>

namespace nuvex {

// Reads whole small files on a few threads of its own, ahead of the one
// thread that packs them, and hands them back in the order they were asked
// for. A backup of many small files spent most of its time on that thread in
// the open, read and close of each, and waiting on the disk for the files
// the page cache no longer held; several readers overlap both. Files go to
// the readers in groups read into one buffer each, so a file costs no wake
// of a thread and no allocation of its own. What is read ahead and not
// taken yet stays under a byte budget.
class LectorPequenos
{
public:
    enum class Estado { Leido, NoRegular, Fallo };
    struct Leido
    {
        QString ruta; // as asked for
        Estado estado = Estado::Fallo;
        QByteArrayView datos; // valid until the next Tomar
        QString motivo; // why not, in words for the run's entries
    };

    // `hilos` readers; `presupuesto` bytes (the sizes the walk saw) asked
    // for and not taken yet at most, though one file is always let in.
    LectorPequenos(int hilos, qint64 presupuesto);
    // Waits for the reads under way (what was not taken is dropped).
    ~LectorPequenos();
    LectorPequenos(const LectorPequenos &) = delete;
    LectorPequenos &operator=(const LectorPequenos &) = delete;

    // Asks for the file at `ruta`, of `tamano` bytes when walked; false,
    // and nothing asked, when the budget has no room for it now.
    bool Pedir(const QString &ruta, qint64 tamano);
    // The oldest file asked for and not taken, once read. Raises what its
    // read raised.
    Leido Tomar();
    bool Vacio() const { return m_archivos == 0; }
    // Hands what was asked for to the readers now, rather than once it
    // makes a whole group: nothing more is coming soon.
    void Soltar();

    // Reads a whole file, opened as AperturaLectura opens, onto the end of
    // `destino`. A file that grew since the walk (`limite` bytes then) is
    // read whole; on a failure `destino` is as it was and `motivo` says why.
    static Estado Leer(const QString &ruta, qint64 limite, QByteArray *destino, QString *motivo);

private:
    struct Archivo
    {
        QString ruta;
        qint64 tamano = 0; // as walked
        Estado estado = Estado::Fallo;
        QString motivo;
        qsizetype inicio = 0;
        qsizetype longitud = 0;
    };
    struct Grupo
    {
        std::vector<Archivo> archivos;
        QByteArray datos;
        qint64 tamano = 0;
        bool encargado = false; // handed to the readers
        std::future<void> hecho;
        std::size_t siguiente = 0; // the next one to take
    };

    void Encargar(Grupo &grupo);

    qint64 m_presupuesto;
    qint64 m_pendientes = 0; // bytes asked for and not taken
    qsizetype m_archivos = 0; // files asked for and not taken
    // unique_ptr: the readers write into a group while more are added.
    std::deque<std::unique_ptr<Grupo>> m_grupos;
    // Last: it runs every read handed to it and joins its threads before
    // what they write into goes.
    EjecutorTareas m_lectores;
};

} // namespace nuvex

#pragma once

#include "nuvex/motor/PlanArchivo.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <deque>
#include <optional>

namespace nuvex {

// The order of a restore's pieces: for each write of part of a piece into a
// file, whether the piece must be fetched (it takes the next place in the
// stream of the stage that fetches pieces), is on its way already (the
// write waits for it), or is here (the piece that came back last, or one
// of the few kept since: the write is done now). Files packed into one
// piece thus ask for it once, and a file's writes are done in the order
// they were queued, whatever pieces they share with other files.
//
// The writes waiting for a piece wait in the order of the pieces, which is
// the order their results come back; those of one piece in the order they
// were queued. Used by one thread; it knows nothing of the stage or of the
// disk.
class TurnoPiezas
{
public:
    struct Escritura
    {
        PlanArchivo *plan = nullptr;
        QString pieza; // its identifier
        qint64 indice = 0; // its place in the stream, once given
        // Data taken from a piece kept since, for a write that must wait
        // behind earlier ones of its file; none: the data of piece `indice`.
        std::optional<QByteArray> datos;
        PlanArchivo::Salida salida = PlanArchivo::Salida::Final;
        qint64 desplazamiento = 0;
        qint64 longitud = -1; // -1: the whole piece
    };

    enum class Paso {
        Pedir, // the piece takes place `indice` of the stream: fetch it
        Esperar, // the write waits for a piece on its way
        Escribir, // the piece is here: write now
    };
    struct Asignacion
    {
        Paso paso = Paso::Pedir;
        // Escribir: the piece's bytes (valid until the next call), and its
        // section digest when the worker made one.
        const QByteArray *datos = nullptr;
        const QByteArray *seccion = nullptr;
        // The piece could not be had (Escribir or Esperar): the file fails.
        bool fallida = false;
        QString motivo;
    };

    explicit TurnoPiezas(std::size_t recientes = 2);

    // Places write `e` of piece `e.pieza`, counted already in the file's
    // `pendientes`; sets `e.indice` and the file's `ultimaEscritura`.
    Asignacion Asignar(Escritura e);
    // The stage has the piece, brings it back or kept it.
    bool Conoce(const QString &pieza) const;
    // Piece `indice` of the stream came back (or failed with `motivo`).
    void Llegada(
        qint64 indice, const QString &pieza, QByteArray datos, QByteArray seccion, bool fallida, const QString &motivo);
    // The next write that waited for the piece that came back last, with
    // whether that piece failed for it; false when none is left.
    bool TomarLista(Escritura *e, bool *fallida);
    // The piece that came back last, its section digest and why it failed.
    const QByteArray &Datos() const { return m_datos; }
    const QByteArray &Seccion() const { return m_seccion; }
    const QString &Motivo() const { return m_motivo; }
    // Writes waiting for pieces on their way.
    bool HayEsperas() const { return !m_esperas.empty(); }
    qint64 Pedidas() const { return m_siguiente; }

private:
    struct Reciente
    {
        QString pieza;
        QByteArray datos;
        bool fallida = false;
        QString motivo;
    };

    void Esperar(Escritura &&e);

    std::size_t m_maximoRecientes;
    qint64 m_siguiente = 0; // the place of the next piece fetched
    // The piece asked for last (a file that runs on into the next piece
    // asks for it again at once) and its place.
    QString m_ultima;
    qint64 m_ultimoIndice = -1;
    // The piece that came back last.
    qint64 m_entregado = -1;
    QByteArray m_datos;
    QByteArray m_seccion;
    bool m_fallida = false;
    QString m_motivo;
    // The pieces that came back last, kept for files further on that need
    // them too (a piece shared by files another group sorts apart).
    std::deque<Reciente> m_recientes;
    // Pieces asked for and not back yet, by identifier.
    QHash<QString, qint64> m_enVuelo;
    std::deque<Escritura> m_esperas;
};

} // namespace nuvex

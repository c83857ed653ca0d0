#pragma once

#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/motor/CacheArchivos.h"
#include "nuvex/motor/DatosArchivo.h"
#include "nuvex/motor/PendienteCopia.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/RecorridoCopia.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace nuvex {

class InformeMotor;
class LectorPequenos;
class LectorPiezas;

// The stream of pieces of a backup run: the files left to copy, each read
// (whole or as a librsync difference against its last full version) and cut
// into pieces of at most 4 MiB, each compressed, enciphered and uploaded by a
// pool of workers unless the account already has it. A content below 1 MiB
// (a small file, a link's target, a small difference) is a piece of its own
// too, so identical ones are stored once; those of consecutive files travel
// together as one unit of the stream (a lote), asked for and uploaded in one
// request each. A file is handed back to the job once the last piece it
// needs is in.
class FlujoPiezas
{
public:
    // What the stream takes from its run: the files walked and what the
    // service and the cache hold of them.
    struct Entorno
    {
        const QList<RecorridoCopia::Archivo> &archivos;
        const std::vector<DatosArchivo> &previos;
        const std::vector<int> &erroresPrevios;
        const QHash<QString, PeticionesMotor::Version> &servicio;
        const QHash<QString, CacheArchivos::Entrada> &cache;
        const CodecPiezas &codec;
        ClientePeticiones &cliente;
        std::shared_ptr<CacheArchivos> cacheArchivos; // none: no differential copies
        QString idClave;
        QString nombre; // the catalogue's
        QString rutaTmp;
        bool diferencial = false;
        qint16 porcentajeDiferencial = 0;
        qint32 copiasDiferenciales = 0;
        // The bytes of the selection dealt with, and those uploaded.
        qint64 &bytesHechos;
        qint64 &bytesEnviados;
        // An unchanged file (or a failed one, `fallido`) names its version.
        std::function<void(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido)> referenciar;
        // A file with all its data back (or failed), with the pieces it names.
        std::function<void(std::unique_ptr<PendienteCopia>, const QStringList &piezas)> terminar;
        std::function<void()> progreso;
    };

    FlujoPiezas(Entorno entorno, InformeMotor &informe);
    ~FlujoPiezas();
    FlujoPiezas(const FlujoPiezas &) = delete;
    FlujoPiezas &operator=(const FlujoPiezas &) = delete;

    // Copies the files `porCopiar` (indices into the walk's files, in order)
    // on `hilos` workers (0: as many as EtapaParalela chooses), and hands
    // back every one. Raises ComunTrabajos::FalloFatal when nothing else can
    // be uploaded, InformeMotor::Cancelacion when the run is cancelled.
    void Copiar(const QList<qsizetype> &porCopiar, int hilos);

private:
    // A unit of the stream (a large content's piece, or a lote), from its
    // hand-out to its result: what its worker needs, and the files that wait
    // for it.
    struct Unidad
    {
        bool propia = false; // a large content's own piece: asked for before it is sent
        QList<qint64> longitudes; // a lote: the sizes of its contents, in order
        bool resumir = false; // its section digest is part of a content hash
        bool firmar = false; // its section is part of a file's base for differences (FirmaSecciones)
        PendienteCopia *dueno = nullptr; // a large content's piece: its file
        QList<QPair<PendienteCopia *, int>> contenidos; // a lote: its files (file, tramo)
    };
    // What the worker made of a unit, handed back with its result.
    struct Extra
    {
        QString id;
        QByteArray resumen;
        QByteArray firma;
        qint64 enviados = 0;
        bool fallo = false;
        int numero = 0;
        QString descripcion;
        // A lote: each content's identifier, and those whose piece did not
        // reach the service when `fallo` (none listed: all of them).
        QStringList ids;
        QSet<int> partesFallidas;
        // A lote: each content's hash (ResumenContenido), in order.
        QStringList hashes;
    };
    using Etapa = EtapaParalela<Extra>;
    struct Paquete
    {
        QByteArray datos;
        QList<qint64> longitudes;
        QList<QPair<PendienteCopia *, int>> referencias; // file, tramo
    };

    bool Fuente(QByteArray &pieza);
    Etapa::Resultado Trabajar(qint64 indice, QByteArray entrada);
    void EnviarLote(QByteArray entrada, const QList<qint64> &longitudes, Extra &x);
    // Asks for `ids` (each the content of the lote's `entrada` at the place
    // `primera` gives) and uploads those the service lacks, letting go of
    // `entrada` before the upload when `soltar`; answers the ids that did not
    // reach the service, with the error.
    QStringList SubirContenidos(const QStringList &ids, QByteArray &entrada, bool soltar, const QList<qint64> &inicios,
        const QList<qint64> &longitudes, const QHash<QString, qsizetype> &primera, Extra &x, ErrorComunicacion &error);
    void Destino(Etapa::Resultado &&r);
    using Servicio = QHash<QString, PeticionesMotor::Version>::const_iterator;
    // What the stream found of a file before it reaches it.
    struct Plan
    {
        QString almacenada;
        Servicio anterior;
        bool leer = false; // a small file asked of m_lectura
    };
    // Whether the newest version on the service (`anterior`) still holds
    // the file as the walk saw it.
    bool SinCambios(const DatosArchivo &datos, Servicio anterior) const;
    // Plans the files ahead of the next one, and asks for the small ones to
    // be read, as far as the read-ahead's budget lets.
    void Planear();
    void PrepararArchivo(qsizetype indice, Plan plan);
    bool Diferencia(PendienteCopia *pendiente, const CacheArchivos::Entrada &fila);
    // Whether a content of `longitud` fits the lote holding `ocupado` bytes,
    // and the lote closed when it would not fit.
    bool Cabe(qsizetype ocupado, qint64 longitud) const;
    void HacerSitio(qint64 longitud);
    void AnadirContenido(PendienteCopia *pendiente, QByteArrayView contenido);
    void AnadirTramo(PendienteCopia *pendiente, qint64 longitud);
    void EmpezarLectura(PendienteCopia *pendiente, const QString &ruta);
    qint64 NuevaUnidad(Unidad unidad);
    // Waits until a lote may go into the stage, and counts it in;
    // LoteHecho counts it out once its worker is done with it.
    void EsperarLote();
    void LoteHecho();
    void CerrarPaquete();
    void Guardar(std::unique_ptr<PendienteCopia> pendiente);
    void Comprobar(PendienteCopia *pendiente);
    void Revisar(qint64 hasta);
    void Completar(PendienteCopia *pendiente);
    void Terminar(std::unique_ptr<PendienteCopia> pendiente);

    Entorno m_entorno;
    InformeMotor &m_informe;
    QList<qsizetype> m_porCopiar;
    qsizetype m_siguienteCopia = 0;
    qsizetype m_planeados = 0;
    std::deque<Plan> m_planes;

    // Units in the stage, by index. The stream's thread alone adds and
    // removes them (under the lock) and reads them without it; a worker
    // reads its own under the lock.
    std::mutex m_mutexUnidades;
    std::map<qint64, Unidad> m_unidades;
    int m_lotesEnCurso = 0; // from the stream's hand-out to its worker's end
    std::condition_variable m_loteLibre;
    qint64 m_siguienteIndice = 0;
    std::unordered_map<PendienteCopia *, std::unique_ptr<PendienteCopia>> m_pendientes;
    // Files whose data is all handed out, by the last piece they wait for.
    std::multimap<qint64, PendienteCopia *> m_espera;
    PendienteCopia *m_preparado = nullptr; // the file PrepararArchivo kept last
    QHash<qint64, QStringList> m_ids; // by unit: its piece, or a lote's pieces
    // The pieces this run found on the service or stored there; filled only
    // once the service said so, so that no file names a piece a failed
    // upload left out.
    std::mutex m_mutexConocidas;
    QSet<QString> m_conocidas;
    // The pieces a lote is uploading now, each with the ids that lote could
    // not store: a lote that meets one waits for that answer rather than
    // send the same bytes again (the service would keep the second copy as
    // dead bytes of its pack, for a clean-up to rewrite the pack). Under
    // m_mutexConocidas.
    QHash<QString, std::shared_future<QSet<QString>>> m_enCamino;
    Paquete m_paquete;
    std::optional<Paquete> m_paqueteLleno;
    std::unique_ptr<LectorPiezas> m_lector;
    std::unique_ptr<LectorPequenos> m_lectura;
    PendienteCopia *m_enLectura = nullptr;
    std::unique_ptr<QTemporaryFile> m_deltaActual;
    qint64 m_entregado = -1; // the last piece whose result came back
};

} // namespace nuvex

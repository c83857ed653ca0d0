/*
 * Takes the bytes of a restore from piece to finished file. Escribir spreads them over the plan's
 * outputs, and Revisar finishes a plan once it is closed and has no writes pending: the difference
 * is applied, size and hash are checked, and the file is put in place or discarded. Plans handed
 * whole to the writers skip that path and end in RecogerEscritos instead. The plan carries the
 * state between calls (pendientes, escritos, fallido, temporal), and both paths end by taking it
 * out of the planner, so it must not be used afterwards.
 */
#include "nuvex/motor/ColocacionRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/base/MomentoTexto.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/MotorDelta.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/CuentaRestauracion.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/PlanificadorRestauracion.h"

#include <QDateTime>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace nuvex {

namespace {

// Threads that write the pieces of large files, each to its place, and the
// bytes handed to them at most: a few pieces beyond those kept anyway.
constexpr int kHilosEscritura = 3;
// Three times 4 MiB, that is 12 MiB or 12,582,912 bytes.
constexpr qint64 kBytesEscritura = qint64(3) * 4 * 1024 * 1024;
// Threads that write small files, and files handed to them at most.
constexpr int kEscritores = 4;
// Whichever limit is reached first holds: 256 files of 100 KiB would be 25 MiB, so there the 16
// MiB below rule; with files of 10 KiB (2.5 MiB in all) the count does.
constexpr int kEscritosEnCurso = 256;
// Bytes of the pieces the writers hold at most: with files of a piece each,
// a count alone would let a gigabyte wait to be written.
constexpr qint64 kBytesEnEscritura = qint64(16) * 1024 * 1024;

} // namespace

// The planner and the account are kept as references and must outlive this object.
ColocacionRestauracion::ColocacionRestauracion(const DestinoRestauracion &destino,
    PlanificadorRestauracion &planificador, CuentaRestauracion &cuenta, OpcionesRestauracionPtr opciones,
    QString rutaTmp, EscritoresRestauracion::Obtener obtener)
    : m_planificador(planificador)
    , m_cuenta(cuenta)
    , m_opciones(std::move(opciones))
    , m_rutaTmp(std::move(rutaTmp))
    , m_escritores(std::make_unique<EscritoresRestauracion>(
          destino, kEscritores, kEscritosEnCurso, kBytesEnEscritura, std::move(obtener)))
    , m_escritura(std::make_unique<EscrituraParalela>(kHilosEscritura, kBytesEscritura))
{
}

ColocacionRestauracion::~ColocacionRestauracion() = default;

void ColocacionRestauracion::Avisar()
{
    m_escritores->Avisar();
}

void ColocacionRestauracion::EsperarTodas()
{
    m_escritura->EsperarTodas();
}

// Fills in what a writer needs from the plan, so the caller sets just the data (or the piece) and
// the length. The plan stays with the planner, marked as delegated, until RecogerEscritos gets the
// outcome back under `dueno`.
void ColocacionRestauracion::Delegar(PlanArchivo *pl, EscritoresRestauracion::Trabajo &&t)
{
    t.dueno = pl;
    t.carpetas = pl->carpetas;
    t.nombre = pl->nombre;
    t.hash = pl->version.hash;
    Atributos(pl, &t.modo, &t.instanteNs);
    t.extendidos = pl->extendidos;
    pl->delegado = true;
    pl->escritos = t.largo;
    // Counted when handed over, before the writer has put the bytes on disk; both uses of the
    // length come before the work is moved away.
    m_cuenta.Escritos(t.largo);
    m_escritores->Entregar(std::move(t));
}

void ColocacionRestauracion::Escribir(
    const TurnoPiezas::Escritura &e, const QByteArray &datos, const QByteArray *seccion)
{
    PlanArchivo *pl = e.plan;
    // Counted down for a failed plan too: otherwise its count would not reach zero and Revisar
    // would not report and remove it.
    --pl->pendientes;
    if (!pl->fallido) {
        const qint64 desde = e.desplazamiento;
        // A negative length means the rest of the piece: with 100 bytes of data and an offset of
        // 30, 70 are written.
        const qint64 largo = e.longitud < 0 ? datos.size() - desde : e.longitud;
        // The recorded ranges are checked before a pointer is made from them. With 100 bytes of
        // data, offset 80 and length 30 end at 110 and fail; offset 120 with a negative length
        // gives -20 and fails too.
        if (desde < 0 || largo < 0 || desde + largo > datos.size()) {
            pl->Fallar(QStringLiteral("los datos registrados no concuerdan con sus piezas"));
        } else {
            const char *inicio = datos.constData() + desde;
            QString motivo;
            switch (e.salida) {
            case PlanArchivo::Salida::Base:
                if (pl->archivoBase->write(inicio, largo) != largo)
                    pl->Fallar(QStringLiteral("no se puede escribir en \"%1\"").arg(m_rutaTmp));
                break;
            case PlanArchivo::Salida::Delta:
                if (pl->archivoDelta->write(inicio, largo) != largo)
                    pl->Fallar(QStringLiteral("no se puede escribir en \"%1\"").arg(m_rutaTmp));
                break;
            case PlanArchivo::Salida::Final:
                if (pl->enlace) {
                    // The target is gathered in memory, so its growth is bounded before the bytes
                    // are appended, not after.
                    if (pl->destinoEnlace.size() + largo > PATH_MAX) {
                        pl->Fallar(QStringLiteral("el enlace registrado no es válido"));
                        break;
                    }
                    pl->destinoEnlace.append(inicio, largo);
                    pl->resumen->Agregar(QByteArrayView(inicio, largo));
                    pl->escritos += largo;
                    m_cuenta.Escritos(largo);
                    break;
                }
                // Closed, nothing pending and nothing written means this is the sole write of the
                // file. A piece that falls short of the recorded size takes the usual path, where
                // the size check reports it.
                if (!pl->temporal && pl->cerrado && pl->pendientes == 0 && pl->escritos == 0
                    && largo == pl->version.tamanoReal) {
                    // The whole file in one piece: one of the writers puts it in place.
                    EscritoresRestauracion::Trabajo t;
                    t.datos = datos;
                    t.desde = desde;
                    t.largo = largo;
                    Delegar(pl, std::move(t));
                    // Returns without Revisar: the plan is closed with nothing pending, so Revisar
                    // would finish and remove it while a writer still works on the file.
                    return;
                }
                // The temporary file is made at the first write, so a plan that failed earlier
                // leaves nothing on disk.
                if (!pl->temporal) {
                    if (!m_planificador.AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)) {
                        pl->Fallar(motivo);
                        break;
                    }
                    pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo);
                    if (!pl->temporal) {
                        pl->Fallar(motivo);
                        break;
                    }
                }
                // The large file's write goes to a thread with its own offset, `escritos` as it
                // stands before this piece is added. The order of the calls therefore decides the
                // place of the bytes: pieces must come here in file order.
                if (pl->version.tamanoReal > ResumenContenido::Seccion) {
                    // Checked once the file's writes are done (Finalizar).
                    m_escritura->Entregar(pl, pl->temporal->fd, datos, desde, largo, pl->escritos);
                } else if (!DestinoRestauracion::Escribir(*pl->temporal, inicio, largo, &motivo)) {
                    pl->Fallar(motivo);
                    break;
                }
                // A ready digest stands for exactly one section, so the write must cover the whole
                // piece, begin on a section boundary and be a full section or the end of the file.
                // For a file of two and a half sections, those are writes at 0, 1 and 2 sections,
                // the last one half a section long. Otherwise the bytes are digested here.
                if (seccion && !seccion->isEmpty() && desde == 0 && largo == datos.size()
                    && pl->escritos % ResumenContenido::Seccion == 0
                    && (largo == ResumenContenido::Seccion || pl->escritos + largo == pl->version.tamanoReal)) {
                    // A whole section, digested by the worker.
                    pl->resumen->AgregarSeccion(*seccion);
                } else {
                    pl->resumen->Agregar(QByteArrayView(inicio, largo));
                }
                // Advanced after the write and the digest, which both rely on the offset where
                // this piece begins.
                pl->escritos += largo;
                m_cuenta.Escritos(largo);
                break;
            }
        }
    }
    // Reached by failed writes as well. The plan may be gone when this returns.
    Revisar(pl);
}

// When it answers false nothing has changed, and the caller can send the write down the usual
// path; when true, the plan belongs to the writers.
bool ColocacionRestauracion::EntregarEntero(const TurnoPiezas::Escritura &e, bool conocida)
{
    PlanArchivo *pl = e.plan;
    // The write has to be the file's entire content: one recorded piece, from offset 0 to its end,
    // with no earlier write queued or done. Links and differences need their bytes here, and files
    // from PiezaPequena up are left to the other path.
    if (e.salida != PlanArchivo::Salida::Final || pl->enlace || pl->diferencial || pl->fallido || pl->temporal
        || pl->pendientes > 0 || pl->escritos > 0 || e.desplazamiento != 0 || e.longitud >= 0
        || pl->version.piezas.size() != 1 || pl->version.tamanoReal >= PlanArchivo::PiezaPequena)
        return false;
    // A piece the stage has or brings back serves every file that needs it.
    if (conocida)
        return false;
    // No data is given, just the piece's name: the writer has to obtain it through the `obtener`
    // passed to the constructor.
    EscritoresRestauracion::Trabajo t;
    t.pieza = e.pieza;
    t.largo = pl->version.tamanoReal;
    // Its one piece is accounted for, so no further write will be queued.
    pl->cerrado = true;
    Delegar(pl, std::move(t));
    // The plans handed out go as their files are done, not all at the end.
    RecogerEscritos(false);
    return true;
}

void ColocacionRestauracion::Revisar(PlanArchivo *plan)
{
    // Both conditions are needed: the pending count can drop to zero between two pieces while more
    // are still to be queued, and a closed plan may still wait for data.
    if (!plan->cerrado || plan->pendientes > 0)
        return;
    Finalizar(plan);
    m_planificador.Quitar(plan);
    m_cuenta.Progreso();
}

// A value left unset means that attribute is not to be applied. Without options, both mode and
// moment are kept.
void ColocacionRestauracion::Atributos(
    const PlanArchivo *pl, std::optional<unsigned> *modo, std::optional<qint64> *instante) const
{
    if (!m_opciones || m_opciones->ConservarAtributos())
        *modo = unsigned(pl->version.atributos);
    // The moment in nanoseconds is preferred. The recorded text is the fallback, turned from
    // milliseconds into nanoseconds: 1,500 ms become 1,500,000,000 ns. A text that cannot be read
    // leaves the moment unset.
    if (!m_opciones || m_opciones->ConservarFechas()) {
        if (pl->version.instanteNs) {
            *instante = *pl->version.instanteNs;
        } else if (const std::optional<QDateTime> fecha = MomentoTexto::Leer(pl->version.fhModificado)) {
            *instante = fecha->toMSecsSinceEpoch() * 1000000;
        }
    }
}

void ColocacionRestauracion::RecogerEscritos(bool esperar)
{
    if (esperar)
        m_escritores->Esperar();
    // The first loss of the service is held until the loop ends. Files lost that way are removed
    // without being counted as failed, since the exception below reports the cause once.
    std::optional<QString> perdida;
    for (const EscritoresRestauracion::Hecho &h : m_escritores->Recoger()) {
        PlanArchivo *pl = m_planificador.Buscar(h.dueno);
        if (!pl)
            continue;
        // A failure numbered 0 is charged to the file alone and does not stop the run.
        if (!h.ok && h.numero != 0 && ComunTrabajos::SinServicio(h.numero)) {
            // The run stops; the other files done are still reported.
            if (!perdida)
                perdida = h.motivo;
        } else if (h.ok) {
            m_cuenta.Restaurado(pl->destino);
            if (!h.aviso.isEmpty())
                m_cuenta.Informe().Aviso(QStringLiteral("Aviso en %1: %2").arg(pl->destino, h.aviso));
        } else {
            m_cuenta.Fallido(pl->ruta, h.motivo);
        }
        m_planificador.Quitar(pl);
    }
    m_cuenta.Progreso();
    if (perdida)
        throw ComunTrabajos::FalloFatal {QStringLiteral("Se perdió la comunicación con el servicio: %1").arg(*perdida)};
}

// The full version, then the difference on it, into the file beside the target.
void ColocacionRestauracion::Diferencia(PlanArchivo *pl)
{
    QString motivo;
    // Both files were filled through buffered writes; without the flush, the size checked next
    // could miss the last bytes.
    pl->archivoBase->flush();
    pl->archivoDelta->flush();
    // Checked before the temporary file exists, so a wrong base costs neither a patch nor a file
    // to discard.
    if (pl->archivoBase->size() != pl->base.tamanoReal) {
        pl->Fallar(QStringLiteral("la versión completa no tiene el tamaño registrado"));
        return;
    }
    if (!m_planificador.AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)
        || !(pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo))) {
        pl->Fallar(motivo);
        return;
    }
    QFile salida;
    try {
        pl->archivoBase->seek(0);
        pl->archivoDelta->seek(0);
        // The descriptor belongs to the temporary file and is still needed for reading back and
        // for placing it, so closing `salida` must leave it open.
        if (!salida.open(pl->temporal->fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
            throw Error(ErroresDatos::Archivo, QStringLiteral("no se puede escribir el archivo"));
        MotorDelta::Parche(*pl->archivoBase, *pl->archivoDelta, salida);
        // Closing pushes out what the patch left in the buffer, before the descriptor is read
        // directly.
        salida.close();
        // The result is read back for its hash.
        pl->resumen = std::make_unique<ResumenContenido>();
        QByteArray bloque(1024 * 1024, Qt::Uninitialized);
        qint64 posicion = 0;
        for (;;) {
            // Reads at an explicit position, whatever offset the patch left the descriptor at. A
            // short read is fine: the position advances by what was read, and 0 marks the end.
            const ssize_t n = ::pread(pl->temporal->fd, bloque.data(), size_t(bloque.size()), posicion);
            if (n < 0)
                throw Error(ErroresDatos::Archivo, QStringLiteral("no se puede leer el archivo restaurado"));
            if (n == 0)
                break;
            pl->resumen->Agregar(QByteArrayView(bloque.constData(), n));
            // The patch writes every byte: a sparse file gets its holes back here.
            DestinoRestauracion::Ahuecar(pl->temporal->fd, bloque.constData(), n, posicion);
            posicion += n;
        }
        // The length really found on disk, which ComprobarDatos then compares with the recorded
        // one.
        pl->escritos = posicion;
        m_cuenta.Escritos(posicion);
    } catch (const Error &e) {
        pl->Fallar(QStringLiteral("no se pudo aplicar la diferencia: %1").arg(e.Descripcion()));
    }
}

void ColocacionRestauracion::Finalizar(PlanArchivo *pl)
{
    QString motivo;
    // Comes first even for a failed plan: no writer thread may still use the descriptor when the
    // file is discarded or placed below.
    if (const QString fallo = m_escritura->Esperar(pl); !fallo.isEmpty())
        pl->Fallar(fallo);
    // Written at its places by the writers, which leave holes: the size is
    // given when it is put in place.
    if (pl->temporal && !pl->diferencial && pl->version.tamanoReal > ResumenContenido::Seccion) {
        pl->temporal->largo = pl->escritos;
        pl->temporal->huecos = true;
    }
    if (!pl->fallido && pl->diferencial)
        Diferencia(pl);
    // Links and FIFOs have no temporary file, so they leave before one would be made for them.
    if (!pl->fallido && (pl->enlace || pl->fifo)) {
        FinalizarEspecial(pl);
        return;
    }
    if (!pl->fallido && !pl->temporal) {
        // An empty file has no piece: its temporary file is made now.
        if (!m_planificador.AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)
            || !(pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo)))
            pl->Fallar(motivo);
    }
    if (!pl->fallido)
        ComprobarDatos(pl);
    // Catches failures from the writes, the difference and the checks alike, so a bad file does
    // not stay beside its target.
    if (pl->fallido && pl->temporal)
        DestinoRestauracion::Descartar(pl->carpeta, *pl->temporal);
    if (Fallido(pl))
        return;
    std::optional<unsigned> modo;
    std::optional<qint64> instante;
    Atributos(pl, &modo, &instante);
    QString aviso;
    // `motivo` goes by reference, so Concluir sees the reason Colocar wrote into it, whatever
    // order the arguments are evaluated in.
    Concluir(pl,
        DestinoRestauracion::Colocar(
            pl->carpeta, *pl->temporal, pl->nombre, modo, instante, &motivo, pl->extendidos.get(), &aviso),
        motivo);
    if (!aviso.isEmpty())
        m_cuenta.Informe().Aviso(QStringLiteral("Aviso en %1: %2").arg(pl->destino, aviso));
}

// The size goes first, and the digest is closed only if it matches. With no recorded hash or no
// digest, the size is the whole check.
void ColocacionRestauracion::ComprobarDatos(PlanArchivo *pl)
{
    if (pl->escritos != pl->version.tamanoReal)
        pl->Fallar(QStringLiteral("los datos restaurados no tienen el tamaño registrado"));
    else if (!pl->version.hash.isEmpty() && pl->resumen && pl->resumen->Final() != pl->version.hash)
        pl->Fallar(QStringLiteral("los datos restaurados no coinciden con los copiados"));
}

bool ColocacionRestauracion::Fallido(PlanArchivo *pl)
{
    if (!pl->fallido)
        return false;
    m_cuenta.Fallido(pl->ruta, pl->error);
    return true;
}

void ColocacionRestauracion::Concluir(PlanArchivo *pl, bool colocado, const QString &motivo)
{
    if (colocado)
        m_cuenta.Restaurado(pl->destino);
    else
        m_cuenta.Fallido(pl->destino, motivo);
}

void ColocacionRestauracion::FinalizarEspecial(PlanArchivo *pl)
{
    QString motivo;
    // Fallar keeps the first reason.
    ComprobarDatos(pl);
    // The system takes a link's target as a text ended by a zero byte, so one with a zero inside
    // would be cut short there.
    if (pl->enlace && (pl->destinoEnlace.isEmpty() || pl->destinoEnlace.contains('\0')))
        pl->Fallar(QStringLiteral("el enlace registrado no es válido"));
    // A FIFO has no content of its own; recorded bytes mean the type does not fit the data.
    if (pl->fifo && pl->escritos != 0)
        pl->Fallar(QStringLiteral("el tipo de archivo registrado no es válido"));
    if (!pl->fallido && !m_planificador.AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo))
        pl->Fallar(motivo);
    if (Fallido(pl))
        return;
    std::optional<unsigned> modo;
    std::optional<qint64> instante;
    Atributos(pl, &modo, &instante);
    // No value tells ColocarEspecial that a FIFO is wanted, not a link.
    const std::optional<QByteArray> enlace = pl->enlace ? std::optional<QByteArray>(pl->destinoEnlace) : std::nullopt;
    Concluir(
        pl, DestinoRestauracion::ColocarEspecial(pl->carpeta, pl->nombre, enlace, modo, instante, &motivo), motivo);
}

} // namespace nuvex

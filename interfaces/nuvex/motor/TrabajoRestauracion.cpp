#include "nuvex/motor/TrabajoRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/base/MomentoTexto.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/MotorDelta.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/AtributosExtendidos.h"
#include "nuvex/motor/CarpetasRestauracion.h"
#include "nuvex/motor/ClaveAnticipada.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/EscritoresRestauracion.h"
#include "nuvex/motor/EscrituraParalela.h"
#include "nuvex/motor/LecturaPiezas.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace nuvex {

namespace {

// Files asked for per request, and restored as one group: inside a group
// the files that share a piece are restored one after the other, so that
// the piece is fetched once. A group is bounded by the bytes its answer may
// take as well (kBytesLote, as PesoEnLote reckons them): a large file's
// list of pieces grows with its size.
constexpr int kLote = 2000;
constexpr qint64 kBytesLote = qint64(8) * 1024 * 1024;
// Pieces kept after use (4 MiB at most each).
constexpr std::size_t kRecientes = 2;
// Threads that fetch and decipher pieces (no more than the machine runs at
// once), and pieces in the stage at most: each thread holds up to two
// pieces' worth of buffers while it works, and each piece waiting to be
// taken one more. A piece costs its fetch, its deciphering and two digests
// (its identifier and its section's), about twice what writing it costs
// this thread: with four threads the writes of a 2 GiB file still waited
// for them (2.4 s against 1.8 s with six), and eight gained little more
// for 20 MB. The stage holds a finished piece per thread as well, so that a
// write that takes longer than usual leaves no thread idle behind it.
constexpr int kHilosPiezas = 6;
constexpr int kPiezasEnVuelo = 2 * kHilosPiezas;
// Pieces handed in before a sleeping thread is woken for them: the pieces of
// small files come one at a time, each soon done, and waking a thread for
// each cost this thread more than the rest of the piece's handling.
constexpr int kAvisoPiezas = kHilosPiezas;
// Threads that write the pieces of large files, each to its place, and the
// bytes handed to them at most: a few pieces beyond those kept anyway.
constexpr int kHilosEscritura = 3;
constexpr qint64 kBytesEscritura = qint64(3) * 4 * 1024 * 1024;
// Threads that write small files, and files handed to them at most.
constexpr int kEscritores = 4;
constexpr int kEscritosEnCurso = 256;
// Bytes of the pieces the writers hold at most: with files of a piece each,
// a count alone would let a gigabyte wait to be written.
constexpr qint64 kBytesEnEscritura = qint64(16) * 1024 * 1024;
// Bytes of the files planned ahead while their pieces are on their way: a
// piece shared by tens of thousands of tiny files would otherwise have
// every one of them planned before it comes back.
constexpr qint64 kBytesPlanes = qint64(8) * 1024 * 1024;
// Small pieces (a file below 1 MiB is a piece of its own) are read ahead
// many at a time, up to this many bytes held and ids per request.
constexpr qint64 kPiezaPequena = qint64(1) * 1024 * 1024;
constexpr qint64 kBytesLeidos = qint64(16) * 1024 * 1024;
constexpr int kPiezasPorLectura = 512;
const QString &kCompleta = ComunTrabajos::Completa;
const QString &kDiferencial = ComunTrabajos::Diferencial;
using FalloFatal = ComunTrabajos::FalloFatal;

bool EsFatal(int numero)
{
    return ComunTrabajos::SinServicio(numero);
}

// What a file's entry may take in the answer to the request for its
// versions, and once read: its path in a few forms, the versions' fields,
// and a line per piece (two versions for a difference).
qint64 PesoEnLote(const QString &ruta, qint64 tamano)
{
    constexpr qint64 kPorVersion = 1024;
    constexpr qint64 kPorPieza = 4 * 80;
    const qint64 piezas = std::max<qint64>(tamano, 0) / ResumenContenido::Seccion + 1;
    return 8 * ruta.size() + 2 * (kPorVersion + kPorPieza * piezas);
}

// One line of a version's piece list.
struct TramoPieza
{
    QString id;
    qint64 desplazamiento = 0;
    qint64 longitud = -1; // -1: the whole piece
};

bool LeerTramo(const QString &linea, TramoPieza *tramo)
{
    const QStringList partes = linea.split(QLatin1Char(' '));
    if (partes.isEmpty() || partes.first().size() != 64)
        return false;
    tramo->id = partes.first();
    if (partes.size() == 1)
        return true;
    if (partes.size() != 3)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    tramo->desplazamiento = partes[1].toLongLong(&ok1);
    tramo->longitud = partes[2].toLongLong(&ok2);
    return ok1 && ok2 && tramo->desplazamiento >= 0 && tramo->longitud > 0;
}

enum class Salida { Base, Delta, Final };

// One file being restored.
struct Plan
{
    QString ruta; // as recorded (catalogue form), for the entries
    QString destino; // where it goes, for the entries
    QStringList carpetas; // components of its folder below the root
    QString nombre;
    PeticionesMotor::VersionCadena version; // the one the copy recorded
    PeticionesMotor::VersionCadena base; // its full version, for a difference
    bool diferencial = false;
    // A link (its data is its target's text) or a FIFO (no data), as the
    // type bits of its recorded mode say.
    bool enlace = false;
    bool fifo = false;
    QByteArray destinoEnlace;
    // The extended attributes it gets before it is put in place; none: none given.
    std::shared_ptr<const AtributosExtendidos::Lista> extendidos;
    // Open while it is written.
    DestinoRestauracion::Carpeta carpeta;
    std::optional<DestinoRestauracion::Temporal> temporal;
    std::unique_ptr<QTemporaryFile> archivoBase;
    std::unique_ptr<QTemporaryFile> archivoDelta;
    std::unique_ptr<ResumenContenido> resumen;
    qint64 escritos = 0;
    int pendientes = 0; // writes queued and not done
    qint64 ultimaEscritura = -1; // the piece of its last write queued
    bool cerrado = false; // every write queued
    bool delegado = false; // written whole by one of the writers
    bool fallido = false;
    QString error;
    qint64 peso = 0; // counted in Estado::bytesPlanes while planned
};

struct Escritura
{
    qint64 indice = 0;
    // Data taken from a piece kept since, for a write that must wait behind
    // earlier ones of its file; empty: the data of piece `indice`.
    std::optional<QByteArray> datos;
    Plan *plan = nullptr;
    Salida salida = Salida::Final;
    qint64 desplazamiento = 0;
    qint64 longitud = -1;
};

// What a worker made of a piece, handed back with it.
struct Extra
{
    bool fallo = false;
    int numero = 0;
    QString descripcion;
    QByteArray seccion; // content digest of the whole piece, when asked for
};
using Etapa = EtapaParalela<Extra>;

// Marks a piece whose content digest the worker makes as well (a section of
// a large file: the digests of its sections are made in parallel).
constexpr char kConSeccion = '+';

} // namespace

struct TrabajoRestauracion::Estado
{
    Parametros p;
    PuenteLlamante &puente;
    InformeMotor &informe;
    std::unique_ptr<PeticionesMotor> peticiones;
    std::shared_ptr<const ClaveDerivada> clave;
    std::unique_ptr<CodecPiezas> codec;
    std::unique_ptr<DestinoRestauracion> destino;
    QString idClave;

    QStringList rutas; // recorded paths of the marked files
    QList<qint64> tamanos; // and their sizes
    QList<PeticionesMotor::Cadena> cadenas; // the current batch
    qsizetype siguienteRuta = 0;
    qsizetype siguienteCadena = 0;
    // The next batch, asked for while the current one is restored.
    std::shared_ptr<PuenteLlamante::Encargo> encargo;
    QStringList loteSiguiente;
    QList<PeticionesMotor::Cadena> cadenasSiguientes;
    // The next batch once it came back, taken as soon as it did: its small
    // pieces are read ahead while the files of the current batch are still
    // written, instead of after them.
    std::optional<QList<PeticionesMotor::Cadena>> loteRecibido;

    // Stream.
    qint64 siguienteIndice = 0;
    QString ultimoId;
    qint64 ultimoIndice = -1;
    qint64 entregado = -1;
    QByteArray datosEntregados;
    QByteArray seccionEntregada; // its digest, when the worker made it
    bool entregadoFallido = false;
    QString falloEntregado;
    // The pieces that came back last, kept for files further on that need
    // them too (a piece shared by files another group sorts apart).
    struct Reciente
    {
        QString id;
        QByteArray datos;
        bool fallida = false;
        QString motivo;
    };
    std::deque<Reciente> recientes;
    // Pieces asked for and not back yet, by identifier.
    QHash<QString, qint64> enVuelo;
    std::deque<Escritura> escrituras;
    std::unordered_map<const Plan *, std::unique_ptr<Plan>> planes;
    qint64 bytesPlanes = 0;
    // Declared before the writers, which may fetch pieces through it until
    // they are gone.
    std::unique_ptr<LecturaPiezas> lectura;
    std::unique_ptr<EscritoresRestauracion> escritores;
    // Declared after the plans: gone (its writes done) before their files close.
    std::unique_ptr<EscrituraParalela> escritura;
    std::deque<QString> porPedir; // piece ids of the current plan still to hand out
    std::deque<Escritura> porPedirEscrituras;

    // The folder opened last, reused while files share it.
    QStringList carpetaAbierta;
    DestinoRestauracion::Carpeta carpetaActual;
    // The folders rid of an earlier run's temporary files (device, inode).
    std::set<std::pair<quint64, quint64>> limpias;
    // The extended attributes read, by their piece: files that share them
    // (a folder's ACL on each of its files) fetch them once.
    QHash<QString, std::shared_ptr<const AtributosExtendidos::Lista>> extendidos;

    qint64 totalBytes = 0;
    qint64 bytesHechos = 0;
    int restaurados = 0;
    int fallidos = 0;
    int omitidos = 0;

    Estado(Parametros parametros, PuenteLlamante &pu, InformeMotor &in)
        : p(std::move(parametros))
        , puente(pu)
        , informe(in)
    {
    }

    void Preparar();
    void PedirLote();
    QList<QStringList> CarpetasDelCatalogo();
    // The next piece to fetch, or none: the end (false), or (true, with
    // `pieza` left empty) the files planned ahead are at their bound and
    // the results of the pieces on their way must be taken first.
    bool Fuente(QByteArray &pieza);
    void Recorrer(Etapa &etapa);
    Etapa::Resultado Trabajar(qint64 indice, QByteArray entrada);
    // Piece `id`, read ahead or fetched alone, deciphered and checked
    // against its identifier; false with the error's number and text. On
    // any thread.
    bool Obtener(const QString &id, QByteArray *datos, int *numero, QString *motivo) const;
    // Hands a small file that is all of one piece to a writer, piece and
    // all, when nothing else waits for that piece.
    bool EntregarEntero(const Escritura &e, const QString &id);
    void Destino(Etapa::Resultado &&r);
    bool SiguienteCadena(PeticionesMotor::Cadena *cadena);
    // Takes the next batch into loteRecibido, waiting for it or only when it
    // is back already; false when there is none to take (yet).
    bool RecibirLote(bool esperar);
    void Planificar(const PeticionesMotor::Cadena &cadena);
    void AnunciarPequenas(const QList<PeticionesMotor::Cadena> &lote);
    bool AbrirCarpeta(const QStringList &carpetas, DestinoRestauracion::Carpeta *salida, QString *motivo);
    void Escribir(const Escritura &escritura, const QByteArray &datos);
    void Fallar(Plan *plan, const QString &error);
    void Revisar(Plan *plan);
    void Finalizar(Plan *plan);
    void FinalizarEspecial(Plan *plan);
    void ComprobarDatos(Plan *plan);
    // Reports a file that failed (true) or does nothing.
    bool Fallido(Plan *plan);
    // Reports the file put in its place, or why it could not be.
    void Concluir(Plan *plan, bool colocado, const QString &motivo);
    void Quitar(Plan *plan);
    void Atributos(const Plan *plan, std::optional<unsigned> *modo, std::optional<qint64> *instante) const;
    // Whether a restore gives back what was recorded of permissions and
    // attributes.
    bool ConAtributos() const { return !p.opciones || p.opciones->ConservarAtributos(); }
    // The extended attributes of piece `id`, or none with the reason.
    std::shared_ptr<const AtributosExtendidos::Lista> Extendidos(const QString &id, QString *motivo);
    void RecogerEscritos(bool esperar);
    void EncolarEscritura(const Escritura &e);
    void RestaurarCarpetas();
    // The total percentage, by the bytes written and the files done.
    void Progreso();
    // The run's record in the account's event log.
    void Registrar(bool cancelado);
};

TrabajoRestauracion::TrabajoRestauracion(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe)
    : d(std::make_unique<Estado>(std::move(parametros), puente, informe))
{
}

TrabajoRestauracion::~TrabajoRestauracion() = default;

void TrabajoRestauracion::Estado::Preparar()
{
    for (const ArchivoCatalogoPtr &archivo : p.catalogo->ArchivosMarcados()) {
        rutas << archivo->Ruta();
        tamanos << archivo->TamanoBytes();
        totalBytes += archivo->TamanoBytes();
    }
    peticiones = std::make_unique<PeticionesMotor>(*p.cliente, puente);
    const auto borrarClave = [this] {
        p.claveCifrado.fill(QLatin1Char('\0'));
        p.claveCifrado.clear();
    };
    // While the key is derived, what needs no key: the first batch is asked
    // for and its small pieces start on their way, and the catalogue's
    // folders are read.
    try {
        ClaveAnticipada anticipada(p.claveCifrado, p.rutaCache, p.cliente->Usuario());
        anticipada.ConSal(peticiones->Sal());
        PedirLote();
        const bool base = p.opciones && p.opciones->RestaurarEnCarpetaBase();
        destino = std::make_unique<DestinoRestauracion>(base ? p.opciones->CarpetaBase() : QStringLiteral("/"));
        if (!base)
            destino->setEnlacesHasta(CarpetasDelCatalogo());
        lectura = std::make_unique<LecturaPiezas>(*p.cliente, kBytesLeidos, kPiezasPorLectura);
        RecibirLote(true);
        clave = anticipada.Clave();
    } catch (...) {
        borrarClave();
        throw;
    }
    borrarClave();
    idClave = clave->Id();
    codec = std::make_unique<CodecPiezas>(clave, CodecPiezas::Algoritmo::Aes256Gcm);
    escritores = std::make_unique<EscritoresRestauracion>(*destino, kEscritores, kEscritosEnCurso, kBytesEnEscritura,
        [this](const QString &id, QByteArray *datos, int *numero, QString *motivo) {
            return Obtener(id, datos, numero, motivo);
        });
    escritura = std::make_unique<EscrituraParalela>(kHilosEscritura, kBytesEscritura);
}

// The piece of each small file of the current batch, in the order the files
// are planned: what the workers will ask for next.
void TrabajoRestauracion::Estado::AnunciarPequenas(const QList<PeticionesMotor::Cadena> &lote)
{
    QList<std::pair<QString, qint64>> piezas;
    for (const PeticionesMotor::Cadena &cadena : lote) {
        if (!cadena.error.isEmpty() || cadena.versiones.size() != 1)
            continue;
        const PeticionesMotor::VersionCadena &v = cadena.versiones.first();
        // What a piece adds to its content, compressed or not: a margin.
        if (v.tamanoReal < kPiezaPequena && v.piezas.size() == 1 && v.piezas.first().size() == 64)
            piezas.append({v.piezas.first(), v.tamanoReal + 1024});
    }
    lectura->Anunciar(piezas);
}

QList<QStringList> TrabajoRestauracion::Estado::CarpetasDelCatalogo()
{
    // The catalogue as the service keeps it: its folders now are the best
    // account of the folders the copy was made from. Without it no link is
    // followed anywhere.
    QList<QStringList> carpetas;
    if (!p.catalogo || !CatalogoCopia::EsNombreValido(p.catalogo->Nombre()))
        return carpetas;
    try {
        puente.Llamar([&] {
            CatalogoCopia catalogo;
            catalogo.setNombre(p.catalogo->Nombre());
            catalogo.setCliente(p.cliente);
            if (!catalogo.Cargar())
                return;
            for (const CatalogoCopia::EntradaEfectiva &e : catalogo.EntradasEfectivas()) {
                QStringList componentes;
                if (e.raiz && e.tipo != CatalogoCopia::TipoEntrada::Excluida
                    && RutaAlmacenada::Componentes(RutaAlmacenada::RutaDisco(e.ruta), &componentes, nullptr))
                    carpetas << componentes;
            }
        });
    } catch (const Error &) {
        carpetas.clear();
    }
    return carpetas;
}

void TrabajoRestauracion::Estado::PedirLote()
{
    encargo.reset();
    if (siguienteRuta >= rutas.size())
        return;
    qsizetype fin = siguienteRuta;
    for (qint64 bytes = 0; fin < rutas.size() && fin - siguienteRuta < kLote; ++fin) {
        bytes += PesoEnLote(rutas[fin], tamanos[fin]);
        if (bytes > kBytesLote && fin > siguienteRuta)
            break;
    }
    loteSiguiente = rutas.mid(siguienteRuta, fin - siguienteRuta);
    siguienteRuta = fin;
    encargo = puente.Encargar([this] { cadenasSiguientes = peticiones->Cadenas(p.idBackup, loteSiguiente); });
}

bool TrabajoRestauracion::Estado::RecibirLote(bool esperar)
{
    if (loteRecibido)
        return true;
    if (!encargo || (!esperar && !encargo->Hecho()))
        return false;
    const QStringList lote = loteSiguiente;
    QList<PeticionesMotor::Cadena> recibidas;
    try {
        if (esperar && escritores)
            escritores->Avisar();
        encargo->Esperar();
        recibidas = std::move(cadenasSiguientes);
        cadenasSiguientes.clear();
    } catch (const Error &e) {
        if (EsFatal(e.Numero()))
            throw FalloFatal {
                QStringLiteral("No se pudo consultar la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion())};
        for (const QString &ruta : lote)
            informe.Error(QStringLiteral("Error en %1: [%2] %3").arg(ruta).arg(e.Numero()).arg(e.Descripcion()));
        fallidos += int(lote.size());
    }
    encargo.reset();
    // In the order the versions were recorded, which is the order their
    // data went out: files that share a piece come together, and a file
    // that runs on into the next piece is followed by that piece's files.
    const auto orden = [](const PeticionesMotor::Cadena &c) {
        return c.versiones.isEmpty() ? qint64(0) : c.versiones.first().idVersion;
    };
    std::stable_sort(recibidas.begin(), recibidas.end(),
        [&](const PeticionesMotor::Cadena &a, const PeticionesMotor::Cadena &b) { return orden(a) < orden(b); });
    AnunciarPequenas(recibidas);
    loteRecibido = std::move(recibidas);
    return true;
}

bool TrabajoRestauracion::Estado::SiguienteCadena(PeticionesMotor::Cadena *cadena)
{
    while (siguienteCadena >= cadenas.size()) {
        if (!RecibirLote(true))
            return false;
        cadenas = std::move(*loteRecibido);
        loteRecibido.reset();
        siguienteCadena = 0;
        // The one after it is asked for now, not sooner: two batches at most
        // are held at once.
        PedirLote();
    }
    *cadena = cadenas[siguienteCadena++];
    return true;
}

bool TrabajoRestauracion::Estado::AbrirCarpeta(
    const QStringList &carpetas, DestinoRestauracion::Carpeta *salida, QString *motivo)
{
    if (!carpetaActual.Valida() || carpetas != carpetaAbierta) {
        carpetaActual = destino->Abrir(carpetas, motivo);
        carpetaAbierta = carpetas;
        if (!carpetaActual.Valida()) {
            carpetaAbierta.clear();
            return false;
        }
        // Before the first file of this run goes in: what is under a
        // temporary name now was left by a run that was killed. Once per
        // folder, however it is reached: later, the temporary files there
        // are this run's own.
        struct stat st
        {
        };
        if (::fstat(carpetaActual.Fd(), &st) == 0 && limpias.insert({quint64(st.st_dev), quint64(st.st_ino)}).second
            && !carpetaActual.Nueva())
            DestinoRestauracion::QuitarRestos(carpetaActual);
    }
    if (salida) {
        *salida = DestinoRestauracion::Carpeta(::dup(carpetaActual.Fd()));
        if (!salida->Valida()) {
            *motivo = QStringLiteral("no se puede abrir la carpeta de destino");
            return false;
        }
    }
    return true;
}

void TrabajoRestauracion::Estado::Planificar(const PeticionesMotor::Cadena &cadena)
{
    QString ruta = cadena.ruta;
    auto error = [&](const QString &texto) {
        informe.Error(QStringLiteral("Error en %1: %2").arg(ruta, texto));
        ++fallidos;
        Progreso();
    };
    if (!cadena.error.isEmpty())
        return error(cadena.error);
    if (!RutaAlmacenada::Decodificar(cadena.ruta, &ruta))
        return error(QStringLiteral("la ruta registrada no es válida"));
    QStringList componentes;
    QString motivo;
    if (!RutaAlmacenada::Componentes(RutaAlmacenada::RutaDisco(ruta), &componentes, &motivo))
        return error(QStringLiteral("no se restaura: %1").arg(motivo));

    auto plan = std::make_unique<Plan>();
    plan->ruta = ruta;
    plan->nombre = componentes.takeLast();
    plan->carpetas = componentes;
    plan->destino = destino->Raiz() + (destino->Raiz().endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + (componentes + QStringList {plan->nombre}).join(QLatin1Char('/'));

    if (cadena.versiones.isEmpty() || cadena.versiones.size() > 2 || cadena.versiones.first().tipo != kCompleta)
        return error(QStringLiteral("el servicio no dio las versiones del archivo"));
    plan->version = cadena.versiones.last();
    plan->diferencial = cadena.versiones.size() == 2;
    if (plan->diferencial) {
        plan->base = cadena.versiones.first();
        if (plan->version.tipo != kDiferencial)
            return error(QStringLiteral("el servicio no dio las versiones del archivo"));
    }
    const mode_t clase = mode_t(plan->version.atributos) & S_IFMT;
    plan->enlace = S_ISLNK(clase);
    plan->fifo = S_ISFIFO(clase);
    if ((clase != 0 && !plan->enlace && !plan->fifo && !S_ISREG(clase))
        || ((plan->enlace || plan->fifo) && plan->diferencial))
        return error(QStringLiteral("el tipo de archivo registrado no es válido"));
    for (const PeticionesMotor::VersionCadena &v : cadena.versiones) {
        if (v.idClave != idClave)
            return error(QStringLiteral("se cifró con otra clave criptográfica; con la clave actual no se puede "
                                        "descifrar"));
    }
    // A link takes none: only what a regular file recorded is given.
    if (!plan->version.extendidos.isEmpty() && !plan->enlace && !plan->fifo && ConAtributos()) {
        plan->extendidos = Extendidos(plan->version.extendidos, &motivo);
        if (!plan->extendidos)
            return error(motivo);
    }

    DestinoRestauracion::Carpeta carpeta;
    if (!AbrirCarpeta(plan->carpetas, nullptr, &motivo))
        return error(QStringLiteral("no se restaura en %1: %2").arg(plan->destino, motivo));
    // In a folder this restore made, nothing is there but what it put there
    // itself, and each path of a copy comes once.
    switch (carpetaActual.Nueva() ? DestinoRestauracion::Estado::NoExiste
                                  : DestinoRestauracion::Consultar(carpetaActual, plan->nombre)) {
    case DestinoRestauracion::Estado::NoExiste:
        break;
    case DestinoRestauracion::Estado::Otro:
        return error(QStringLiteral("%1 existe y no es un archivo normal").arg(plan->destino));
    case DestinoRestauracion::Estado::Especial:
        // A link or a FIFO gives way to one (the entry itself is replaced,
        // never what a link names); a regular file never replaces them.
        if (!plan->enlace && !plan->fifo)
            return error(QStringLiteral("%1 existe y no es un archivo normal").arg(plan->destino));
        [[fallthrough]];
    case DestinoRestauracion::Estado::Archivo:
        if (p.opciones && p.opciones->AvisarSobrescribir()) {
            bool sobrescribir = false;
            if (p.pregunta) {
                const QString mostrado = plan->destino;
                puente.Llamar([&] { sobrescribir = p.pregunta(mostrado); });
            }
            if (!sobrescribir) {
                informe.Aviso(QStringLiteral("Aviso en %1: ya existe y no se sobrescribe").arg(plan->destino));
                ++omitidos;
                bytesHechos += plan->version.tamanoReal;
                return;
            }
        }
        break;
    }

    Plan *pl = plan.get();
    pl->peso = qint64(sizeof(Plan)) + 2 * (pl->ruta.size() + pl->destino.size() + pl->nombre.size())
        + 64 * pl->carpetas.size()
        + qint64(sizeof(Escritura) + 80) * (pl->version.piezas.size() + pl->base.piezas.size());
    bytesPlanes += pl->peso;
    planes.emplace(pl, std::move(plan));
    auto encolar = [&](const PeticionesMotor::VersionCadena &v, Salida salida) -> bool {
        for (const QString &linea : v.piezas) {
            TramoPieza tramo;
            if (!LeerTramo(linea, &tramo)) {
                Fallar(pl, QStringLiteral("la lista de piezas de la versión no es válida"));
                return false;
            }
            porPedir.push_back(tramo.id);
            Escritura e;
            e.plan = pl;
            e.salida = salida;
            e.desplazamiento = tramo.desplazamiento;
            e.longitud = tramo.longitud;
            porPedirEscrituras.push_back(e);
        }
        return true;
    };
    if (pl->diferencial) {
        QDir().mkpath(p.rutaTmp);
        pl->archivoBase = std::make_unique<QTemporaryFile>(QDir(p.rutaTmp).filePath(QStringLiteral("base-XXXXXX")));
        pl->archivoDelta = std::make_unique<QTemporaryFile>(QDir(p.rutaTmp).filePath(QStringLiteral("delta-XXXXXX")));
        if (!pl->archivoBase->open() || !pl->archivoDelta->open()) {
            Fallar(pl, QStringLiteral("no se pueden crear archivos temporales en \"%1\"").arg(p.rutaTmp));
            pl->cerrado = true;
            Revisar(pl);
            return;
        }
        if (!encolar(pl->base, Salida::Base) || !encolar(pl->version, Salida::Delta)) {
            porPedir.clear();
            porPedirEscrituras.clear();
        }
    } else {
        pl->resumen = std::make_unique<ResumenContenido>();
        if (!encolar(pl->version, Salida::Final)) {
            porPedir.clear();
            porPedirEscrituras.clear();
        }
    }
    if (porPedir.empty()) {
        pl->cerrado = true;
        Revisar(pl);
    }
}

// Writes wait in the order of their pieces (the order results come back),
// those of the same piece in the order they were queued.
void TrabajoRestauracion::Estado::EncolarEscritura(const Escritura &e)
{
    const auto lugar = std::upper_bound(escrituras.begin(), escrituras.end(), e.indice,
        [](qint64 indice, const Escritura &otra) { return indice < otra.indice; });
    escrituras.insert(lugar, e);
}

bool TrabajoRestauracion::Estado::Fuente(QByteArray &pieza)
{
    for (;;) {
        informe.Seguir();
        RecibirLote(false);
        if (!porPedir.empty()) {
            const QString id = porPedir.front();
            Escritura e = porPedirEscrituras.front();
            porPedir.pop_front();
            porPedirEscrituras.pop_front();
            if (porPedir.empty() && EntregarEntero(e, id))
                continue;
            if (porPedir.empty())
                e.plan->cerrado = true;
            ++e.plan->pendientes;
            // Files packed into one piece ask for it once.
            const auto reciente
                = std::find_if(recientes.begin(), recientes.end(), [&](const Reciente &r) { return r.id == id; });
            if (id != ultimoId && reciente != recientes.end()) {
                if (reciente->fallida)
                    Fallar(e.plan, reciente->motivo);
                if (e.plan->pendientes > 1 && e.plan->ultimaEscritura > entregado) {
                    // Earlier parts of the file are still on their way: this
                    // one is written after them.
                    e.indice = e.plan->ultimaEscritura;
                    e.datos = reciente->datos;
                    EncolarEscritura(e);
                } else {
                    Escribir(e, reciente->datos);
                }
                continue;
            }
            const auto volando = enVuelo.constFind(id);
            if (id != ultimoId && volando != enVuelo.cend() && *volando >= e.plan->ultimaEscritura) {
                // On its way already: the write waits for it, in the order of the pieces.
                e.indice = *volando;
                e.plan->ultimaEscritura = e.indice;
                EncolarEscritura(e);
                continue;
            }
            if (id == ultimoId && ultimoIndice >= 0) {
                e.indice = ultimoIndice;
                e.plan->ultimaEscritura = std::max(e.plan->ultimaEscritura, e.indice);
                if (ultimoIndice <= entregado) {
                    if (entregadoFallido)
                        Fallar(e.plan, falloEntregado);
                    Escribir(e, datosEntregados);
                } else {
                    EncolarEscritura(e);
                }
                continue;
            }
            e.indice = siguienteIndice++;
            e.plan->ultimaEscritura = e.indice;
            enVuelo.insert(id, e.indice);
            ultimoId = id;
            ultimoIndice = e.indice;
            const bool seccion = e.salida == Salida::Final && e.longitud < 0 && e.desplazamiento == 0
                && e.plan->version.tamanoReal > ResumenContenido::Seccion;
            EncolarEscritura(e);
            pieza = id.toLatin1();
            if (seccion)
                pieza += kConSeccion;
            return true;
        }
        if (bytesPlanes > kBytesPlanes && !escrituras.empty())
            return true;
        PeticionesMotor::Cadena cadena;
        if (!SiguienteCadena(&cadena))
            return false;
        Planificar(cadena);
    }
}

bool TrabajoRestauracion::Estado::EntregarEntero(const Escritura &e, const QString &id)
{
    Plan *pl = e.plan;
    if (!escritores || e.salida != Salida::Final || pl->enlace || pl->diferencial || pl->fallido || pl->temporal
        || pl->pendientes > 0 || pl->escritos > 0 || e.desplazamiento != 0 || e.longitud >= 0
        || pl->version.piezas.size() != 1 || pl->version.tamanoReal >= kPiezaPequena)
        return false;
    // A piece the stage has or brings back serves every file that needs it.
    if (id == ultimoId || enVuelo.contains(id)
        || std::any_of(recientes.cbegin(), recientes.cend(), [&](const Reciente &r) { return r.id == id; }))
        return false;
    EscritoresRestauracion::Trabajo t;
    t.dueno = pl;
    t.carpetas = pl->carpetas;
    t.nombre = pl->nombre;
    t.pieza = id;
    t.largo = pl->version.tamanoReal;
    t.hash = pl->version.hash;
    Atributos(pl, &t.modo, &t.instanteNs);
    t.extendidos = pl->extendidos;
    pl->cerrado = true;
    pl->delegado = true;
    pl->escritos = t.largo;
    bytesHechos += t.largo;
    escritores->Entregar(std::move(t));
    // The plans handed out go as their files are done, not all at the end.
    RecogerEscritos(false);
    return true;
}

// The stage's own loop (EtapaParalela::Procesar), but one that also stops
// handing pieces in while the files planned ahead are at their bound.
void TrabajoRestauracion::Estado::Recorrer(Etapa &etapa)
{
    try {
        QByteArray pendiente; // fetched from Fuente, not yet in the stage
        bool quedan = true;
        for (;;) {
            while (quedan && !etapa.Cancelada()) {
                if (pendiente.isEmpty()) {
                    if (!Fuente(pendiente)) {
                        quedan = false;
                        etapa.Cerrar();
                        break;
                    }
                    // Held: a result is on its way (writes wait for it).
                    if (pendiente.isEmpty())
                        break;
                }
                if (!etapa.IntentarEntregar(pendiente))
                    break; // full: a result comes first
            }
            // Writes handed out wait for a writer's wake only while this
            // thread has more to hand out; not while it waits itself.
            if (escritores && !etapa.HayResultadoAhora())
                escritores->Avisar();
            std::optional<Etapa::Resultado> r = etapa.Siguiente();
            if (!r)
                break;
            // A cancel is honoured between pieces also once every piece is asked for.
            informe.Seguir();
            Destino(std::move(*r));
        }
    } catch (...) {
        etapa.Cancelar();
        throw;
    }
}

Etapa::Resultado TrabajoRestauracion::Estado::Trabajar(qint64 indice, QByteArray entrada)
{
    const bool seccion = entrada.endsWith(kConSeccion);
    if (seccion)
        entrada.chop(1);
    const QString id = QString::fromLatin1(entrada);
    Etapa::Resultado r;
    r.indice = indice;
    r.identificador = id;
    Extra &x = r.extra;
    x.fallo = !Obtener(id, &r.datos, &x.numero, &x.descripcion);
    if (!x.fallo && seccion && r.datos.size() <= ResumenContenido::Seccion)
        x.seccion = ResumenContenido::ResumenSeccion(r.datos);
    r.tamanoEntrada = r.datos.size();
    return r;
}

bool TrabajoRestauracion::Estado::Obtener(const QString &id, QByteArray *datos, int *numero, QString *motivo) const
{
    QByteArray cifrada;
    ErrorComunicacion error;
    bool obtenida = false;
    switch (lectura->Tomar(id, cifrada)) {
    case LecturaPiezas::Respuesta::Tenida:
        obtenida = true;
        break;
    case LecturaPiezas::Respuesta::Falta:
        error = ErrorComunicacion(40, QString());
        break;
    case LecturaPiezas::Respuesta::NoLeida:
        obtenida = p.cliente->ObtenerPieza(id, cifrada, error);
        break;
    }
    if (!obtenida) {
        *numero = error.Numero();
        *motivo = error.Numero() == 40 ? QStringLiteral("falta la pieza %1 en el servicio").arg(id)
                                       : QStringLiteral("[%1] %2").arg(error.Numero()).arg(error.Descripcion());
        return false;
    }
    try {
        *datos = codec->DecodificarVerificada(std::move(cifrada), id);
        return true;
    } catch (const Error &e) {
        *numero = e.Numero();
        *motivo = e.Numero() == ErroresDatos::OtraClave
            ? QStringLiteral("la pieza %1 se cifró con otra clave criptográfica").arg(id)
            : QStringLiteral("la pieza %1 está dañada: %2").arg(id, e.Descripcion());
        return false;
    }
}

void TrabajoRestauracion::Estado::Destino(Etapa::Resultado &&r)
{
    Extra &x = r.extra;
    if (x.fallo && EsFatal(x.numero))
        throw FalloFatal {QStringLiteral("Se perdió la comunicación con el servicio: %1").arg(x.descripcion)};
    RecogerEscritos(false);
    enVuelo.remove(r.identificador);
    entregado = r.indice;
    // A small piece is copied into a buffer of this thread's own: the
    // worker's goes back to it at once, to be used again for its next piece,
    // instead of waiting in the worker's arena of the C library while the
    // files are written. With each worker's arena at its own peak, those
    // peaks add up to far more than is ever in use at once. A buffer of a
    // mebibyte or more is mapped on its own and given back when freed
    // (BuferesGrandesAparte), so such a piece is taken as it is: copying
    // it cost a fresh mapping and its page faults per piece.
    if (r.datos.size() >= kPiezaPequena) {
        datosEntregados = std::move(r.datos);
    } else {
        datosEntregados = QByteArray(r.datos.constData(), r.datos.size());
        r.datos = QByteArray();
    }
    seccionEntregada = std::move(x.seccion);
    entregadoFallido = x.fallo;
    falloEntregado = x.descripcion;
    recientes.push_back({r.identificador, datosEntregados, x.fallo, x.descripcion});
    if (recientes.size() > kRecientes)
        recientes.pop_front();
    while (!escrituras.empty() && escrituras.front().indice == r.indice) {
        const Escritura e = escrituras.front();
        escrituras.pop_front();
        if (x.fallo && !e.datos)
            Fallar(e.plan, x.descripcion);
        Escribir(e, e.datos ? *e.datos : datosEntregados);
    }
}

void TrabajoRestauracion::Estado::Fallar(Plan *plan, const QString &error)
{
    if (!plan->fallido) {
        plan->fallido = true;
        plan->error = error;
    }
}

void TrabajoRestauracion::Estado::Escribir(const Escritura &e, const QByteArray &datos)
{
    Plan *pl = e.plan;
    --pl->pendientes;
    if (!pl->fallido) {
        const qint64 desde = e.desplazamiento;
        const qint64 largo = e.longitud < 0 ? datos.size() - desde : e.longitud;
        if (desde < 0 || largo < 0 || desde + largo > datos.size()) {
            Fallar(pl, QStringLiteral("los datos registrados no concuerdan con sus piezas"));
        } else {
            const char *inicio = datos.constData() + desde;
            QString motivo;
            switch (e.salida) {
            case Salida::Base:
                if (pl->archivoBase->write(inicio, largo) != largo)
                    Fallar(pl, QStringLiteral("no se puede escribir en \"%1\"").arg(p.rutaTmp));
                break;
            case Salida::Delta:
                if (pl->archivoDelta->write(inicio, largo) != largo)
                    Fallar(pl, QStringLiteral("no se puede escribir en \"%1\"").arg(p.rutaTmp));
                break;
            case Salida::Final:
                if (pl->enlace) {
                    if (pl->destinoEnlace.size() + largo > PATH_MAX) {
                        Fallar(pl, QStringLiteral("el enlace registrado no es válido"));
                        break;
                    }
                    pl->destinoEnlace.append(inicio, largo);
                    pl->resumen->Agregar(QByteArrayView(inicio, largo));
                    pl->escritos += largo;
                    bytesHechos += largo;
                    break;
                }
                if (escritores && !pl->temporal && pl->cerrado && pl->pendientes == 0 && pl->escritos == 0
                    && largo == pl->version.tamanoReal) {
                    // The whole file in one piece: one of the writers puts it in place.
                    EscritoresRestauracion::Trabajo t;
                    t.dueno = pl;
                    t.carpetas = pl->carpetas;
                    t.nombre = pl->nombre;
                    t.datos = datos;
                    t.desde = desde;
                    t.largo = largo;
                    t.hash = pl->version.hash;
                    Atributos(pl, &t.modo, &t.instanteNs);
                    t.extendidos = pl->extendidos;
                    pl->delegado = true;
                    pl->escritos = largo;
                    bytesHechos += largo;
                    escritores->Entregar(std::move(t));
                    return;
                }
                if (!pl->temporal) {
                    if (!AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)) {
                        Fallar(pl, motivo);
                        break;
                    }
                    pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo);
                    if (!pl->temporal) {
                        Fallar(pl, motivo);
                        break;
                    }
                }
                if (escritura && pl->version.tamanoReal > ResumenContenido::Seccion) {
                    // Checked once the file's writes are done (Finalizar).
                    escritura->Entregar(pl, pl->temporal->fd, datos, desde, largo, pl->escritos);
                } else if (!DestinoRestauracion::Escribir(*pl->temporal, inicio, largo, &motivo)) {
                    Fallar(pl, motivo);
                    break;
                }
                if (&datos == &datosEntregados && !seccionEntregada.isEmpty() && desde == 0 && largo == datos.size()
                    && pl->escritos % ResumenContenido::Seccion == 0
                    && (largo == ResumenContenido::Seccion || pl->escritos + largo == pl->version.tamanoReal)) {
                    // A whole section, digested by the worker.
                    pl->resumen->AgregarSeccion(seccionEntregada);
                } else {
                    pl->resumen->Agregar(QByteArrayView(inicio, largo));
                }
                pl->escritos += largo;
                bytesHechos += largo;
                break;
            }
        }
    }
    Revisar(pl);
}

void TrabajoRestauracion::Estado::Revisar(Plan *plan)
{
    if (!plan->cerrado || plan->pendientes > 0)
        return;
    Finalizar(plan);
    Quitar(plan);
    Progreso();
}

// As a backup reckons it: the bytes handed to a writer are counted before
// the file is in place, so the files done must weigh too.
void TrabajoRestauracion::Estado::Progreso()
{
    informe.TotalPorHecho(bytesHechos, totalBytes, qint64(restaurados) + fallidos + omitidos, rutas.size());
}

void TrabajoRestauracion::Estado::Quitar(Plan *plan)
{
    bytesPlanes -= plan->peso;
    planes.erase(plan);
}

void TrabajoRestauracion::Estado::Atributos(
    const Plan *pl, std::optional<unsigned> *modo, std::optional<qint64> *instante) const
{
    if (!p.opciones || p.opciones->ConservarAtributos())
        *modo = unsigned(pl->version.atributos);
    if (!p.opciones || p.opciones->ConservarFechas()) {
        if (pl->version.instanteNs) {
            *instante = *pl->version.instanteNs;
        } else if (const std::optional<QDateTime> fecha = MomentoTexto::Leer(pl->version.fhModificado)) {
            *instante = fecha->toMSecsSinceEpoch() * 1000000;
        }
    }
}

void TrabajoRestauracion::Estado::RecogerEscritos(bool esperar)
{
    if (!escritores)
        return;
    if (esperar)
        escritores->Esperar();
    std::optional<QString> perdida;
    for (const EscritoresRestauracion::Hecho &h : escritores->Recoger()) {
        const auto it = planes.find(static_cast<const Plan *>(h.dueno));
        if (it == planes.end())
            continue;
        Plan *pl = it->second.get();
        if (!h.ok && h.numero != 0 && EsFatal(h.numero)) {
            // The run stops; the other files done are still reported.
            if (!perdida)
                perdida = h.motivo;
            Quitar(pl);
            continue;
        }
        if (h.ok) {
            ++restaurados;
            informe.Completo(QStringLiteral("Restaurado: %1").arg(pl->destino));
            if (!h.aviso.isEmpty())
                informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(pl->destino, h.aviso));
        } else {
            informe.Error(QStringLiteral("Error en %1: %2").arg(pl->ruta, h.motivo));
            ++fallidos;
        }
        Quitar(pl);
    }
    Progreso();
    if (perdida)
        throw FalloFatal {QStringLiteral("Se perdió la comunicación con el servicio: %1").arg(*perdida)};
}

void TrabajoRestauracion::Estado::Finalizar(Plan *pl)
{
    QString motivo;
    if (escritura) {
        if (const QString fallo = escritura->Esperar(pl); !fallo.isEmpty())
            Fallar(pl, fallo);
        // Written at its places by the writers, which leave holes: the size
        // is given when it is put in place.
        if (pl->temporal && !pl->diferencial && pl->version.tamanoReal > ResumenContenido::Seccion) {
            pl->temporal->largo = pl->escritos;
            pl->temporal->huecos = true;
        }
    }
    if (!pl->fallido && pl->diferencial) {
        // The full version, then the difference on it, into the file beside the target.
        pl->archivoBase->flush();
        pl->archivoDelta->flush();
        if (pl->archivoBase->size() != pl->base.tamanoReal) {
            Fallar(pl, QStringLiteral("la versión completa no tiene el tamaño registrado"));
        } else if (!AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)
            || !(pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo))) {
            Fallar(pl, motivo);
        } else {
            QFile salida;
            try {
                pl->archivoBase->seek(0);
                pl->archivoDelta->seek(0);
                if (!salida.open(pl->temporal->fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                    throw Error(ErroresDatos::Archivo, QStringLiteral("no se puede escribir el archivo"));
                MotorDelta::Parche(*pl->archivoBase, *pl->archivoDelta, salida);
                salida.close();
                // The result is read back for its hash.
                pl->resumen = std::make_unique<ResumenContenido>();
                QByteArray bloque(1024 * 1024, Qt::Uninitialized);
                qint64 posicion = 0;
                for (;;) {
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
                pl->escritos = posicion;
                bytesHechos += posicion;
            } catch (const Error &e) {
                Fallar(pl, QStringLiteral("no se pudo aplicar la diferencia: %1").arg(e.Descripcion()));
            }
        }
    }
    if (!pl->fallido && (pl->enlace || pl->fifo)) {
        FinalizarEspecial(pl);
        return;
    }
    if (!pl->fallido && !pl->temporal) {
        // An empty file has no piece: its temporary file is made now.
        if (!AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo)
            || !(pl->temporal = DestinoRestauracion::CrearTemporal(pl->carpeta, pl->nombre, &motivo)))
            Fallar(pl, motivo);
    }
    if (!pl->fallido)
        ComprobarDatos(pl);
    if (pl->fallido && pl->temporal)
        DestinoRestauracion::Descartar(pl->carpeta, *pl->temporal);
    if (Fallido(pl))
        return;
    std::optional<unsigned> modo;
    std::optional<qint64> instante;
    Atributos(pl, &modo, &instante);
    QString aviso;
    Concluir(pl,
        DestinoRestauracion::Colocar(
            pl->carpeta, *pl->temporal, pl->nombre, modo, instante, &motivo, pl->extendidos.get(), &aviso),
        motivo);
    if (!aviso.isEmpty())
        informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(pl->destino, aviso));
}

std::shared_ptr<const AtributosExtendidos::Lista> TrabajoRestauracion::Estado::Extendidos(
    const QString &id, QString *motivo)
{
    if (const auto it = extendidos.constFind(id); it != extendidos.cend())
        return *it;
    // What the service named is checked before it is asked for.
    const bool valido = id.size() == 64 && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
    if (!valido) {
        *motivo = QStringLiteral("el servicio no nombró bien la pieza de sus atributos extendidos");
        return nullptr;
    }
    QByteArray plano;
    int numero = 0;
    if (!Obtener(id, &plano, &numero, motivo)) {
        if (EsFatal(numero))
            throw FalloFatal {QStringLiteral("Se perdió la comunicación con el servicio: %1").arg(*motivo)};
        *motivo = QStringLiteral("no se pueden leer sus atributos extendidos: %1").arg(*motivo);
        return nullptr;
    }
    try {
        auto lista = std::make_shared<const AtributosExtendidos::Lista>(AtributosExtendidos::Analizar(plano));
        extendidos.insert(id, lista);
        return lista;
    } catch (const Error &e) {
        *motivo = e.Descripcion();
        return nullptr;
    }
}

void TrabajoRestauracion::Estado::ComprobarDatos(Plan *pl)
{
    if (pl->escritos != pl->version.tamanoReal)
        Fallar(pl, QStringLiteral("los datos restaurados no tienen el tamaño registrado"));
    else if (!pl->version.hash.isEmpty() && pl->resumen && pl->resumen->Final() != pl->version.hash)
        Fallar(pl, QStringLiteral("los datos restaurados no coinciden con los copiados"));
}

bool TrabajoRestauracion::Estado::Fallido(Plan *pl)
{
    if (!pl->fallido)
        return false;
    informe.Error(QStringLiteral("Error en %1: %2").arg(pl->ruta, pl->error));
    ++fallidos;
    return true;
}

void TrabajoRestauracion::Estado::Concluir(Plan *pl, bool colocado, const QString &motivo)
{
    if (!colocado) {
        informe.Error(QStringLiteral("Error en %1: %2").arg(pl->destino, motivo));
        ++fallidos;
        return;
    }
    ++restaurados;
    informe.Completo(QStringLiteral("Restaurado: %1").arg(pl->destino));
}

void TrabajoRestauracion::Estado::FinalizarEspecial(Plan *pl)
{
    QString motivo;
    // Fallar keeps the first reason.
    ComprobarDatos(pl);
    if (pl->enlace && (pl->destinoEnlace.isEmpty() || pl->destinoEnlace.contains('\0')))
        Fallar(pl, QStringLiteral("el enlace registrado no es válido"));
    if (pl->fifo && pl->escritos != 0)
        Fallar(pl, QStringLiteral("el tipo de archivo registrado no es válido"));
    if (!pl->fallido && !AbrirCarpeta(pl->carpetas, &pl->carpeta, &motivo))
        Fallar(pl, motivo);
    if (Fallido(pl))
        return;
    std::optional<unsigned> modo;
    std::optional<qint64> instante;
    Atributos(pl, &modo, &instante);
    const std::optional<QByteArray> enlace = pl->enlace ? std::optional<QByteArray>(pl->destinoEnlace) : std::nullopt;
    Concluir(
        pl, DestinoRestauracion::ColocarEspecial(pl->carpeta, pl->nombre, enlace, modo, instante, &motivo), motivo);
}

// Once every file is in place. A copy made before folders were recorded
// lists none: its folders are only those its files are made in.
void TrabajoRestauracion::Estado::RestaurarCarpetas()
{
    QList<PeticionesMotor::CarpetaCopia> registradas;
    try {
        registradas = peticiones->Carpetas(p.idBackup);
    } catch (const Error &e) {
        if (EsFatal(e.Numero()))
            throw FalloFatal {
                QStringLiteral("No se pudo consultar la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion())};
        informe.Error(QStringLiteral("No se pudieron consultar las carpetas de la copia [%1]: %2")
                          .arg(e.Numero())
                          .arg(e.Descripcion()));
        return;
    }
    if (registradas.isEmpty())
        return;
    QStringList todas;
    for (const CarpetaCatalogoPtr &carpeta : p.catalogo->Carpetas()) {
        for (const ArchivoCatalogoPtr &archivo : carpeta->Archivos())
            todas << archivo->Ruta();
    }
    // The folder kept open for the files is let go: its mode may change now.
    carpetaActual = DestinoRestauracion::Carpeta();
    carpetaAbierta.clear();
    const bool modos = ConAtributos();
    const bool fechas = !p.opciones || p.opciones->ConservarFechas();
    CarpetasRestauracion::Aplicar(
        *destino, CarpetasRestauracion::Elegir(registradas, todas, rutas), modos, fechas,
        [this](const QString &ruta, const QString &motivo) {
            informe.Error(QStringLiteral("Error en %1: %2").arg(ruta, motivo));
        },
        [this](const QString &id, QString *motivo) { return Extendidos(id, motivo); },
        [this](const QString &ruta, const QString &aviso) {
            informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(ruta, aviso));
        });
}

void TrabajoRestauracion::Estado::Registrar(bool cancelado)
{
    const QString descripcion = p.catalogo && !p.catalogo->Nombre().isEmpty()
        ? QStringLiteral("Restauración de la copia %1 del catálogo %2").arg(p.idBackup).arg(p.catalogo->Nombre())
        : QStringLiteral("Restauración de la copia %1").arg(p.idBackup);
    try {
        if (!peticiones)
            peticiones = std::make_unique<PeticionesMotor>(*p.cliente, puente);
        peticiones->SubirRegistro(informe.TextoRegistro(
            informe.Nivel(cancelado) + ComunTrabajos::EventoRestauracion, descripcion, p.cliente->Usuario()));
    } catch (const Error &e) {
        informe.Aviso(QStringLiteral("No se pudo guardar el registro de la restauración en el servicio [%1]: %2")
                          .arg(e.Numero())
                          .arg(e.Descripcion()));
    }
}

TrabajoRestauracion::Resultado TrabajoRestauracion::Ejecutar()
{
    Estado &s = *d;
    Resultado resultado;
    s.informe.Info(QStringLiteral("Inicio de la restauración de la copia %1").arg(s.p.idBackup));
    bool incompleta = false;
    try {
        s.Preparar();
        if (s.rutas.isEmpty())
            s.informe.Error(QStringLiteral("No hay ningún archivo marcado para restaurar"));
        Etapa etapa([&s](qint64 indice, QByteArray entrada) { return s.Trabajar(indice, std::move(entrada)); },
            s.p.hilos > 0 ? s.p.hilos : std::min(kHilosPiezas, Etapa::HilosPorDefecto()),
            s.p.hilos > 0 ? 0 : kPiezasEnVuelo);
        etapa.setAvisoTras(kAvisoPiezas);
        s.Recorrer(etapa);
        s.RecogerEscritos(true);
        s.RestaurarCarpetas();
    } catch (const InformeMotor::Cancelacion &) {
        resultado.cancelado = true;
        s.informe.CancelacionHecha();
        s.informe.Aviso(QStringLiteral("Restauración cancelada por el usuario"));
    } catch (const FalloFatal &f) {
        s.informe.Error(f.texto);
        incompleta = true;
    } catch (const Error &e) {
        s.informe.Error(QStringLiteral("Error en la restauración [%1]: %2").arg(e.Numero()).arg(e.Descripcion()));
        incompleta = true;
    }
    // Files the writers still hold are finished; whatever was half written goes.
    try {
        s.RecogerEscritos(true);
    } catch (...) {
    }
    if (s.escritura)
        s.escritura->EsperarTodas();
    for (const auto &[clave, plan] : s.planes) {
        if (plan->temporal)
            DestinoRestauracion::Descartar(plan->carpeta, *plan->temporal);
    }
    s.planes.clear();
    s.informe.Info(
        QStringLiteral("Restauración finalizada: %1 archivos restaurados, %2 no sobrescritos, %3 con errores")
            .arg(s.restaurados)
            .arg(s.omitidos)
            .arg(s.fallidos));
    s.informe.Total(100);
    s.Registrar(resultado.cancelado);
    resultado.ok = !resultado.cancelado && !incompleta && s.informe.Errores() == 0;
    return resultado;
}

} // namespace nuvex

#include "nuvex/motor/TrabajoCopia.h"

#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/datos/AperturaLectura.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/FirmaTroceada.h"
#include "nuvex/datos/LectorPiezas.h"
#include "nuvex/datos/LectorResumido.h"
#include "nuvex/datos/MotorDelta.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/ActualizacionCache.h"
#include "nuvex/motor/CacheArchivos.h"
#include "nuvex/motor/ClaveAnticipada.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/DatosArchivo.h"
#include "nuvex/motor/RecorridoCopia.h"
#include "nuvex/motor/RegistroLotes.h"
#include "nuvex/motor/RegistroReferencias.h"
#include "nuvex/motor/RetencionCopia.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cstdio>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <list>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace nuvex {

namespace {

constexpr qint64 kPieza = CodecPiezas::TamanoMaximoPieza;
// Contents below this size go into shared pieces; larger ones get their own.
// Files below it are always copied whole: a difference would save next to
// nothing and cost a signature file in the cache for each of them.
constexpr qint64 kUmbralPaquete = qint64(1) * 1024 * 1024;
// Unchanged files recorded per request.
constexpr qsizetype kReferencias = 20000;
const QString &kCompleta = ComunTrabajos::Completa;
const QString &kDiferencial = ComunTrabajos::Diferencial;
using FalloFatal = ComunTrabajos::FalloFatal;

// Numbers of the service and the channel after which nothing else can be
// uploaded in this run.
bool EsFatal(int numero)
{
    return ComunTrabajos::FatalEnCopia(numero);
}

QString Sistema(int error)
{
    return ComunTrabajos::Sistema(error);
}

using Datos = DatosArchivo;

bool Consultar(const QString &ruta, Datos *datos, int *error)
{
    return DatosArchivo::Consultar(ruta, datos, error);
}

// Local wall-clock time to the second, as the service shows it. Through
// localtime_r: the zone is read once, not at every call.
QString TextoLocal(qint64 instanteNs)
{
    time_t segundos = time_t(instanteNs / 1000000000);
    if (instanteNs < 0 && instanteNs % 1000000000 != 0)
        --segundos;
    struct tm t
    {
    };
    if (!::localtime_r(&segundos, &t))
        return QString();
    char texto[64];
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
        t.tm_hour, t.tm_min, t.tm_sec);
    return QString::fromLatin1(texto);
}

enum class Lectura { Leido, NoRegular, Fallo };

// Reads a whole small file, opened as AperturaLectura opens; the reason when not.
Lectura LeerEntero(const QString &ruta, qint64 limite, QByteArray *contenido, QString *motivo)
{
    const AperturaLectura::Resultado apertura = AperturaLectura::Abrir(ruta);
    if (apertura.estado != AperturaLectura::Estado::Abierto) {
        *motivo = apertura.motivo;
        return apertura.estado == AperturaLectura::Estado::NoRegular ? Lectura::NoRegular : Lectura::Fallo;
    }
    const int fd = apertura.fd;
    contenido->resize(limite + 1);
    qint64 leidos = 0;
    for (;;) {
        if (leidos == contenido->size())
            contenido->resize(contenido->size() * 2);
        const ssize_t n = ::read(fd, contenido->data() + leidos, size_t(contenido->size() - leidos));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            *motivo = QStringLiteral("no se puede leer: %1").arg(Sistema(errno));
            ::close(fd);
            return Lectura::Fallo;
        }
        if (n == 0)
            break;
        leidos += n;
    }
    ::close(fd);
    contenido->truncate(leidos);
    return Lectura::Leido;
}

// The target of a link, as bytes; the reason when it is no link (any more).
Lectura LeerEnlace(const QString &ruta, QByteArray *destino, QString *motivo)
{
    QByteArray texto(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(NombreDisco::Bytes(ruta).constData(), texto.data(), size_t(texto.size()));
    if (n < 0) {
        const int error = errno;
        *motivo = error == EINVAL ? QStringLiteral("ya no es un enlace simbólico; no se copia")
                                  : QStringLiteral("no se puede leer el enlace: %1").arg(Sistema(error));
        return error == EINVAL ? Lectura::NoRegular : Lectura::Fallo;
    }
    texto.truncate(n);
    *destino = texto;
    return Lectura::Leido;
}

// What a piece of the stream is, for the worker that turns it.
struct Unidad
{
    bool propia = false; // a large content's own piece: asked for before it is sent
    bool resumir = false; // its section digest is part of a content hash
    bool firmar = false; // its signature is part of a file's signature
    bool cabecera = false;
    FirmaTroceada::Parametros firma;
};

// What the worker made of a piece.
struct Extra
{
    QString id;
    QByteArray resumen;
    QByteArray firma;
    qint64 enviados = 0;
    bool fallo = false;
    int numero = 0;
    QString descripcion;
};

// A part of a file's data: a range of the plain data of a piece of the
// stream (the whole piece when `entero`).
struct Tramo
{
    qint64 indice = -1;
    qint64 desplazamiento = 0;
    qint64 longitud = 0;
    bool entero = false;
};

// A file whose data is on its way to the service.
struct Pendiente
{
    QString ruta; // catalogue path
    QString almacenada;
    QString disco;
    Datos datos;
    QString tipo;
    qint64 versionBase = 0;
    qint32 contador = 0;
    qint64 tamanoLeido = 0;
    QList<Tramo> tramos;
    int tramosSinIndice = 0;
    qint64 ultima = -1;
    bool cerrado = false; // every part handed to the stream
    bool fallido = false;
    bool omitido = false; // no longer what the walk saw: a warning, not an error
    QString error;
    // Content hash: given whole, or put together from section digests.
    QString hash;
    std::unique_ptr<ResumenContenido> resumen;
    // Signature of a full copy for the cache.
    bool conFirma = false;
    QByteArray firma;
    std::unique_ptr<QTemporaryFile> firmaTemporal;
    qint64 idAnterior = 0; // its previous version, recorded when the copy fails
    bool esperando = false; // in the wait list
};

struct Paquete
{
    QByteArray datos;
    QList<QPair<Pendiente *, int>> referencias; // file, tramo
};

using ArchivoSeleccion = RecorridoCopia::Archivo;

} // namespace

struct TrabajoCopia::Estado
{
    Parametros p;
    PuenteLlamante &puente;
    InformeMotor &informe;
    std::unique_ptr<PeticionesMotor> peticiones;
    std::shared_ptr<const ClaveDerivada> clave;
    std::unique_ptr<CodecPiezas> codec;
    QString idClave;
    QString textoAlgoritmo;

    QHash<QString, PeticionesMotor::Version> servicio;
    QHash<QString, CacheArchivos::Entrada> cache;
    QList<ArchivoSeleccion> archivos;
    QList<RecorridoCopia::Carpeta> carpetas;
    // The files left to copy (indices into archivos), once the service
    // recorded those unchanged.
    QList<qsizetype> porCopiar;
    qsizetype siguienteCopia = 0;
    // What the file system said of each file before the copy began.
    std::vector<Datos> previos;
    std::vector<int> erroresPrevios;
    QList<RecorridoCopia::Omision> omisiones;
    QList<CatalogoCopia::EntradaEfectiva> raices;
    qint64 idBackup = 0;
    Resultado resultado;

    // Stream.
    std::mutex mutexUnidades;
    std::map<qint64, Unidad> unidades;
    std::map<qint64, Extra> extras;
    qint64 siguienteIndice = 0;
    std::unordered_map<Pendiente *, std::unique_ptr<Pendiente>> pendientes;
    // Files whose data is all handed out, by the last piece they wait for.
    std::multimap<qint64, Pendiente *> espera;
    Pendiente *preparado = nullptr; // the file PrepararArchivo kept last
    std::map<qint64, Pendiente *> duenos;
    QHash<qint64, QString> ids;
    Paquete paquete;
    std::optional<Paquete> paqueteLleno;
    std::unique_ptr<LectorPiezas> lector;
    Pendiente *enLectura = nullptr;
    std::unique_ptr<QTemporaryFile> deltaActual;
    qint64 seccionLectura = 0;

    // Results.
    // New versions, recorded in batches.
    std::unique_ptr<RegistroLotes<Pendiente>> lotes;
    // Files that name an existing version, recorded together.
    std::unique_ptr<RegistroReferencias> referencias;
    qint64 entregado = -1; // the last piece whose result came back
    QSet<QString> registradas;
    // The cache rows of the files recorded (differential copies only).
    std::unique_ptr<ActualizacionCache> actualizacion;
    qint64 totalBytes = 0;
    qint64 bytesHechos = 0;
    int completos = 0;
    int diferenciales = 0;
    int sinCambios = 0;
    int fallidos = 0;

    Estado(Parametros parametros, PuenteLlamante &pu, InformeMotor &in)
        : p(std::move(parametros))
        , puente(pu)
        , informe(in)
    {
    }

    void Preparar();
    void Abrir();
    void Comparar();
    void Copiar();
    bool Fuente(QByteArray &pieza);
    EtapaParalela::Resultado Trabajar(qint64 indice, QByteArray entrada);
    void Destino(EtapaParalela::Resultado &&r);
    void PrepararArchivo(qsizetype indice);
    void AnadirContenido(Pendiente *pendiente, QByteArray contenido);
    void EmpezarLectura(Pendiente *pendiente, const QString &ruta);
    qint64 NuevaUnidad(const Unidad &unidad);
    void CerrarPaquete();
    void Revisar(qint64 hasta);
    void Guardar(std::unique_ptr<Pendiente> pendiente);
    void Comprobar(Pendiente *pendiente);
    void Terminar(std::unique_ptr<Pendiente> pendiente);
    void VaciarLote();
    // Takes the answers of the batches sent: those in already, or (`todos`)
    // every one, waiting for them.
    void CompletarLote(bool todos = true);
    void Registrado(const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<Pendiente> pe, qint64 idVersion);
    void Referenciar(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido);
    void VaciarReferencias();
    bool Diferencia(Pendiente *pendiente, const CacheArchivos::Entrada &fila);
    void Progreso();
    void RegistrarCarpetas();
    QList<QString> CandidatosRetencion();
    QString TextoLog(const QString &codigo) const;
};

TrabajoCopia::TrabajoCopia(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe)
    : d(std::make_unique<Estado>(std::move(parametros), puente, informe))
{
}

TrabajoCopia::~TrabajoCopia() = default;

// --- The selection ---------------------------------------------------------------------------

// --- Before the copy -------------------------------------------------------------------------

void TrabajoCopia::Estado::Preparar()
{
    peticiones = std::make_unique<PeticionesMotor>(*p.cliente, puente);
    // The walk of the selection and the slow key derivation run while the
    // service answers.
    std::exception_ptr falloRecorrido;
    std::thread recorrido([&] {
        try {
            RecorridoCopia camino(p.catalogo, p.aplicaciones, informe);
            camino.Recorrer();
            archivos = std::move(camino.archivos);
            carpetas = std::move(camino.carpetas);
            raices = std::move(camino.raices);
            omisiones = std::move(camino.omisiones);
            previos = std::move(camino.previos);
            erroresPrevios = std::move(camino.errores);
        } catch (...) {
            falloRecorrido = std::current_exception();
        }
    });
    std::exception_ptr falloServicio;
    std::exception_ptr falloClave;
    {
        ClaveAnticipada anticipada(p.claveCifrado, p.rutaCache, p.cliente->Usuario());
        try {
            anticipada.ConSal(peticiones->Sal());
            if (p.cache && p.diferencial)
                puente.Llamar([&] { cache = p.cache->Entradas(p.nombre); });
        } catch (...) {
            falloServicio = std::current_exception();
        }
        recorrido.join();
        // What the walk left out, each with its entry: an error for what the
        // user meant to keep and could not be read, a warning for the rest.
        for (const RecorridoCopia::Omision &o : std::as_const(omisiones)) {
            if (o.grave)
                informe.Error(QStringLiteral("Error en %1: %2").arg(o.ruta, o.motivo));
            else
                informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(o.ruta, o.motivo));
        }
        if (!falloServicio) {
            try {
                clave = anticipada.Clave();
            } catch (...) {
                falloClave = std::current_exception();
            }
        }
    }
    p.claveCifrado.fill(QLatin1Char('\0'));
    p.claveCifrado.clear();
    for (const std::exception_ptr &fallo : {falloRecorrido, falloServicio, falloClave}) {
        if (fallo)
            std::rethrow_exception(fallo);
    }
    idClave = clave->Id();
    textoAlgoritmo = CodecPiezas::TextoAlgoritmo(p.algoritmo);
    codec = std::make_unique<CodecPiezas>(clave, p.algoritmo, CodecPiezas::CompresionAdaptable);
    if (p.cache && p.diferencial)
        actualizacion = std::make_unique<ActualizacionCache>(p.cache, p.nombre, idClave, cache);
}

void TrabajoCopia::Estado::Abrir()
{
    idBackup = peticiones->IniciarCopia(p.nombre, &resultado.cuota);
    resultado.idBackup = idBackup;
    resultado.iniciada = true;
    lotes = std::make_unique<RegistroLotes<Pendiente>>(
        *peticiones, puente, idBackup,
        [this](const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<Pendiente> pe, qint64 idVersion) {
            Registrado(registro, std::move(pe), idVersion);
        },
        [this](std::unique_ptr<Pendiente> pe, const QString &motivo) {
            informe.Error(QStringLiteral("Error en %1: %2").arg(pe->ruta, motivo));
            ++fallidos;
        });
    referencias = std::make_unique<RegistroReferencias>(
        *peticiones, informe, idBackup, [this](const QString &almacenada, const QString &ruta, bool fallido) {
            registradas.insert(almacenada);
            if (!fallido) {
                ++sinCambios;
                informe.Completo(QStringLiteral("Sin cambios: %1").arg(ruta));
            }
        });
}

// The service records at once every file that has not changed since its
// newest version (size, modification moment and key); what is left is
// copied, with the newest versions of those files at hand.
void TrabajoCopia::Estado::Comparar()
{
    QHash<QString, qsizetype> indices;
    QList<PeticionesMotor::Candidato> candidatos;
    for (qsizetype i = 0; i < archivos.size(); ++i) {
        if (!previos[std::size_t(i)].Copiable()) {
            porCopiar << i;
            continue;
        }
        const QString almacenada = RutaAlmacenada::Codificar(archivos[i].ruta);
        indices.insert(almacenada, i);
        const Datos &d = previos[std::size_t(i)];
        candidatos.append({almacenada, d.tamano, d.instanteNs, d.Huella(), idClave});
    }
    QStringList pendientes;
    for (qsizetype desde = 0; desde < candidatos.size(); desde += kReferencias) {
        informe.Seguir();
        const QList<PeticionesMotor::Candidato> lote = candidatos.mid(desde, kReferencias);
        qint64 registrados = 0;
        const QStringList quedan = peticiones->Comparar(idBackup, lote, &registrados);
        QSet<QString> copiar(quedan.cbegin(), quedan.cend());
        for (const PeticionesMotor::Candidato &c : lote) {
            if (copiar.contains(c.ruta))
                continue;
            registradas.insert(c.ruta);
            ++sinCambios;
            bytesHechos += c.tamano;
            informe.Completo(QStringLiteral("Sin cambios: %1").arg(archivos[indices.value(c.ruta)].ruta));
        }
        pendientes += quedan;
        Progreso();
    }
    for (const QString &ruta : std::as_const(pendientes))
        porCopiar << indices.value(ruta);
    std::sort(porCopiar.begin(), porCopiar.end());
    if (!pendientes.isEmpty())
        servicio = peticiones->UltimasVersiones(p.nombre, false, &pendientes);
}

// --- The stream of pieces --------------------------------------------------------------------

qint64 TrabajoCopia::Estado::NuevaUnidad(const Unidad &unidad)
{
    const qint64 indice = siguienteIndice++;
    std::lock_guard<std::mutex> bloqueo(mutexUnidades);
    unidades[indice] = unidad;
    return indice;
}

void TrabajoCopia::Estado::CerrarPaquete()
{
    if (paquete.datos.isEmpty())
        return;
    paqueteLleno = std::move(paquete);
    paquete = Paquete();
    // A pack grows to a piece's size: one allocation instead of a chain of copies.
    paquete.datos.reserve(kPieza);
}

void TrabajoCopia::Estado::AnadirContenido(Pendiente *pendiente, QByteArray contenido)
{
    qint64 desde = 0;
    while (desde < contenido.size()) {
        const qint64 hueco = kPieza - paquete.datos.size();
        const qint64 parte = std::min<qint64>(hueco, contenido.size() - desde);
        Tramo tramo;
        tramo.desplazamiento = paquete.datos.size();
        tramo.longitud = parte;
        paquete.datos.append(contenido.constData() + desde, parte);
        pendiente->tramos.append(tramo);
        ++pendiente->tramosSinIndice;
        paquete.referencias.append({pendiente, int(pendiente->tramos.size() - 1)});
        desde += parte;
        if (paquete.datos.size() >= kPieza) {
            // The stream takes one piece at a time: a full pack waits for the
            // next call, and the rest goes into a new one.
            if (paqueteLleno) {
                // Never happens with contents below a pack's size: one fills at most.
                throw Error(1, QStringLiteral("Error interno al agrupar archivos"));
            }
            CerrarPaquete();
        }
    }
}

void TrabajoCopia::Estado::EmpezarLectura(Pendiente *pendiente, const QString &ruta)
{
    lector = std::make_unique<LectorPiezas>(ruta, kPieza);
    enLectura = pendiente;
    seccionLectura = 0;
}

bool TrabajoCopia::Estado::Diferencia(Pendiente *pendiente, const CacheArchivos::Entrada &fila)
{
    const QString rutaFirma = p.cache->RutaFirma(fila.firma);
    QFile firma(rutaFirma);
    if (!firma.open(QIODevice::ReadOnly))
        return false;
    LectorResumido nuevo(pendiente->disco);
    if (!nuevo.open(QIODevice::ReadOnly)) {
        pendiente->fallido = true;
        pendiente->omitido = nuevo.NoRegular();
        pendiente->error = nuevo.errorArchivo();
        return true;
    }
    // A difference that cannot be made (the temporary folder full or gone,
    // the base signature damaged) leaves that file to a full copy; the run
    // goes on.
    auto sinDiferencia = [&](const QString &motivo) {
        informe.Info(QStringLiteral("No se pudo hacer la copia diferencial de %1 (%2): se copia completo")
                         .arg(pendiente->ruta, motivo));
        return false;
    };
    QDir().mkpath(p.rutaTmp);
    auto delta = std::make_unique<QTemporaryFile>(QDir(p.rutaTmp).filePath(QStringLiteral("delta-XXXXXX")));
    if (!delta->open())
        return sinDiferencia(
            QStringLiteral("no se puede crear un archivo temporal en \"%1\": %2").arg(p.rutaTmp, delta->errorString()));
    const qint64 tamano = pendiente->datos.tamano;
    try {
        MotorDelta::Delta(firma, nuevo, *delta, [&](qint64 hechos, qint64) {
            informe.Actual(tamano > 0 ? 100.0 * double(hechos) / double(tamano) : 100.0);
            informe.Seguir();
        });
    } catch (const Error &e) {
        return sinDiferencia(e.Descripcion());
    }
    if (!delta->flush())
        return sinDiferencia(QStringLiteral("no se puede escribir en \"%1\": %2").arg(p.rutaTmp, delta->errorString()));
    const qint64 largo = delta->size();
    // The difference is worth it only below the catalogue's share of the file.
    if (double(largo) * 100.0 >= double(p.porcentajeDiferencial) * double(nuevo.Leidos()))
        return false;
    pendiente->tipo = kDiferencial;
    pendiente->versionBase = fila.versionBase;
    pendiente->tamanoLeido = nuevo.Leidos();
    pendiente->hash = nuevo.Final();
    delta->seek(0);
    if (largo < kUmbralPaquete) {
        AnadirContenido(pendiente, delta->readAll());
        pendiente->cerrado = true;
        informe.Actual(100);
    } else {
        deltaActual = std::move(delta);
        EmpezarLectura(pendiente, deltaActual->fileName());
    }
    return true;
}

void TrabajoCopia::Estado::PrepararArchivo(qsizetype indice)
{
    const ArchivoSeleccion &archivo = archivos[indice];
    auto pendiente = std::make_unique<Pendiente>();
    Pendiente *pe = pendiente.get();
    pe->ruta = archivo.ruta;
    pe->disco = archivo.disco;
    pe->almacenada = RutaAlmacenada::Codificar(archivo.ruta);
    const auto anterior = servicio.constFind(pe->almacenada);
    if (anterior != servicio.cend())
        pe->idAnterior = anterior->idVersion;

    pe->datos = previos[std::size_t(indice)];
    const int error = erroresPrevios[std::size_t(indice)];
    if (!pe->datos.Copiable()) {
        // Swapped for a socket or a device since the walk: a warning.
        pe->fallido = true;
        pe->omitido = error == 0;
        pe->error = error == ENOENT ? QStringLiteral("el archivo ya no existe")
            : error != 0            ? QStringLiteral("no se puede consultar: %1").arg(Sistema(error))
                                    : QStringLiteral("ya no es un archivo normal; no se copia");
        pe->cerrado = true;
        Guardar(std::move(pendiente));
        return;
    }

    // Unchanged: the same size, modification moment and key as its newest
    // version, for versions recorded with the moment to the second only
    // (the service compares the others, change moment and inode included).
    if (anterior != servicio.cend() && anterior->tamanoReal == pe->datos.tamano && anterior->idClave == idClave
        && !anterior->instanteNs && anterior->fhModificado == TextoLocal(pe->datos.instanteNs)) {
        bytesHechos += pe->datos.tamano;
        Referenciar(pe->almacenada, anterior->idVersion, pe->ruta, false);
        return;
    }

    pe->tipo = kCompleta;
    // Every file copied shows its own percentage from 0, small ones too.
    informe.Actual(0);
    // Differential: a base signature for the newest full version, made under
    // this key, and not too many differences on it yet.
    if (p.diferencial && p.cache && pe->datos.tamano >= kUmbralPaquete && anterior != servicio.cend()
        && anterior->idCompleta > 0) {
        const auto fila = cache.constFind(pe->almacenada);
        const qint32 hechas = std::max(anterior->diferenciales, fila != cache.cend() ? fila->contador : 0);
        if (fila != cache.cend() && fila->versionBase == anterior->idCompleta && fila->idClave == idClave
            && !fila->firma.isEmpty() && hechas < p.copiasDiferenciales) {
            pe->contador = hechas + 1;
            Guardar(std::move(pendiente));
            if (Diferencia(pe, *fila)) {
                if (pe->fallido)
                    pe->cerrado = true;
                return;
            }
            // Back to a full copy.
            pe->contador = 0;
            pendiente = std::move(pendientes[pe]);
            pendientes.erase(pe);
            preparado = nullptr;
        }
    }

    pe->conFirma = pe->datos.regular && p.diferencial && p.cache && pe->datos.tamano >= kUmbralPaquete;
    Guardar(std::move(pendiente));
    if (!pe->datos.regular || pe->datos.tamano < kUmbralPaquete) {
        // A link keeps its target's text as its content, a FIFO none.
        QByteArray contenido;
        QString motivo;
        const Lectura lectura = pe->datos.enlace ? LeerEnlace(pe->disco, &contenido, &motivo)
            : pe->datos.fifo                     ? Lectura::Leido
                                                 : LeerEntero(pe->disco, pe->datos.tamano, &contenido, &motivo);
        if (lectura != Lectura::Leido) {
            pe->fallido = true;
            pe->omitido = lectura == Lectura::NoRegular;
            pe->error = motivo;
            pe->cerrado = true;
            return;
        }
        pe->tamanoLeido = contenido.size();
        pe->hash = ResumenContenido::De(contenido);
        if (pe->conFirma)
            pe->firma = FirmaTroceada::Seccion(contenido, FirmaTroceada::ParaTamano(contenido.size()), true);
        bytesHechos += contenido.size();
        if (!contenido.isEmpty())
            AnadirContenido(pe, std::move(contenido));
        pe->cerrado = true;
        informe.Actual(100);
        return;
    }
    pe->resumen = std::make_unique<ResumenContenido>();
    if (pe->conFirma) {
        QDir().mkpath(QFileInfo(p.cache->RutaFirma(CacheArchivos::NombreFirma(p.nombre, pe->almacenada))).path());
        auto temporal = std::make_unique<QTemporaryFile>(
            p.cache->RutaFirma(CacheArchivos::NombreFirma(p.nombre, pe->almacenada)) + QStringLiteral(".XXXXXX"));
        if (!temporal->open())
            pe->conFirma = false; // the copy goes on; the next one will be full again
        else
            pe->firmaTemporal = std::move(temporal);
    }
    try {
        EmpezarLectura(pe, pe->disco);
    } catch (const Error &e) {
        pe->fallido = true;
        pe->omitido = e.Numero() == ErroresDatos::NoRegular;
        pe->error = e.Descripcion();
        pe->cerrado = true;
    }
}

bool TrabajoCopia::Estado::Fuente(QByteArray &pieza)
{
    for (;;) {
        informe.Seguir();
        if (paqueteLleno) {
            Paquete lleno = std::move(*paqueteLleno);
            paqueteLleno.reset();
            pieza = std::move(lleno.datos);
            const qint64 indice = NuevaUnidad(Unidad {});
            for (const auto &[pendiente, tramo] : std::as_const(lleno.referencias)) {
                pendiente->tramos[tramo].indice = indice;
                pendiente->ultima = std::max(pendiente->ultima, indice);
                --pendiente->tramosSinIndice;
            }
            for (const auto &[pendiente, tramo] : std::as_const(lleno.referencias))
                Comprobar(pendiente);
            return true;
        }
        if (lector) {
            Pendiente *pe = enLectura;
            bool hay = false;
            try {
                hay = lector->Siguiente(pieza);
            } catch (const Error &e) {
                pe->fallido = true;
                pe->error = e.Descripcion();
            }
            if (hay) {
                const bool contenido = !deltaActual;
                Unidad unidad;
                unidad.propia = true;
                unidad.resumir = contenido;
                unidad.firmar = contenido && pe->conFirma;
                unidad.cabecera = seccionLectura == 0;
                if (unidad.firmar)
                    unidad.firma = FirmaTroceada::ParaTamano(pe->datos.tamano);
                ++seccionLectura;
                const qint64 indice = NuevaUnidad(unidad);
                Tramo tramo;
                tramo.indice = indice;
                tramo.entero = true;
                tramo.longitud = pieza.size();
                pe->tramos.append(tramo);
                pe->ultima = indice;
                duenos[indice] = pe;
                if (contenido) {
                    pe->tamanoLeido += pieza.size();
                    bytesHechos += pieza.size();
                }
                const qint64 hecho = contenido ? pe->tamanoLeido : lector->Leidos();
                const qint64 total = contenido ? pe->datos.tamano : lector->Tamano();
                informe.Actual(total > 0 ? 100.0 * double(hecho) / double(total) : 100.0);
                Progreso();
                return true;
            }
            // The whole content was handed out.
            if (!deltaActual && !pe->fallido) {
                Datos despues;
                int error = 0;
                if (Consultar(pe->disco, &despues, &error)
                    && (despues.tamano != pe->datos.tamano || despues.instanteNs != pe->datos.instanteNs))
                    informe.Aviso(QStringLiteral("Aviso en %1: el archivo cambió mientras se copiaba").arg(pe->ruta));
            }
            lector.reset();
            deltaActual.reset();
            enLectura = nullptr;
            pe->cerrado = true;
            informe.Actual(100);
            Comprobar(pe);
            continue;
        }
        if (siguienteCopia < porCopiar.size()) {
            preparado = nullptr;
            PrepararArchivo(porCopiar[siguienteCopia++]);
            Progreso();
            // A file that needs no piece, or only pieces back already, is complete.
            if (preparado)
                Comprobar(preparado);
            continue;
        }
        if (!paquete.datos.isEmpty()) {
            CerrarPaquete();
            continue;
        }
        return false;
    }
}

EtapaParalela::Resultado TrabajoCopia::Estado::Trabajar(qint64 indice, QByteArray entrada)
{
    Unidad unidad;
    {
        std::lock_guard<std::mutex> bloqueo(mutexUnidades);
        unidad = unidades[indice];
        unidades.erase(indice);
    }
    Extra x;
    const qint64 tamanoEntrada = entrada.size();
    try {
        x.id = codec->Identificador(entrada);
        if (unidad.resumir)
            x.resumen = ResumenContenido::ResumenSeccion(entrada);
        if (unidad.firmar)
            x.firma = FirmaTroceada::Seccion(entrada, unidad.firma, unidad.cabecera);
        bool existe = false;
        ErrorComunicacion error;
        if (unidad.propia && !p.cliente->ExistePieza(x.id, existe, error)) {
            x.fallo = true;
            x.numero = error.Numero();
            x.descripcion = error.Descripcion();
        }
        if (!x.fallo && !existe) {
            // What does not shrink (data already compressed) is stored as it
            // is, stretch by stretch.
            const QByteArray codificada = codec->Codificar(entrada);
            entrada = QByteArray(); // not held while the upload waits
            if (!p.cliente->PonerPieza(x.id, codificada, error)) {
                x.fallo = true;
                x.numero = error.Numero();
                x.descripcion = error.Descripcion();
            } else {
                x.enviados = codificada.size();
            }
        }
    } catch (const Error &e) {
        x.fallo = true;
        x.numero = e.Numero();
        x.descripcion = e.Descripcion();
    }
    EtapaParalela::Resultado r;
    r.indice = indice;
    r.identificador = x.id;
    r.tamanoEntrada = tamanoEntrada;
    std::lock_guard<std::mutex> bloqueo(mutexUnidades);
    extras[indice] = std::move(x);
    return r;
}

void TrabajoCopia::Estado::Destino(EtapaParalela::Resultado &&r)
{
    Extra x;
    {
        std::lock_guard<std::mutex> bloqueo(mutexUnidades);
        x = std::move(extras[r.indice]);
        extras.erase(r.indice);
    }
    Pendiente *dueno = nullptr;
    if (const auto it = duenos.find(r.indice); it != duenos.end()) {
        dueno = it->second;
        duenos.erase(it);
    }
    if (x.fallo) {
        if (EsFatal(x.numero))
            throw FalloFatal {QStringLiteral("No se pudieron enviar los datos al servicio [%1]: %2")
                                  .arg(x.numero)
                                  .arg(x.descripcion)};
        for (const auto &[clave, pendiente] : pendientes) {
            for (const Tramo &t : std::as_const(pendiente->tramos)) {
                if (t.indice == r.indice && !pendiente->fallido) {
                    pendiente->fallido = true;
                    pendiente->error = QStringLiteral("no se pudo enviar [%1]: %2").arg(x.numero).arg(x.descripcion);
                }
            }
        }
    } else {
        ids.insert(r.indice, x.id);
        resultado.bytesEnviados += x.enviados;
        if (dueno) {
            if (dueno->resumen && !x.resumen.isEmpty())
                dueno->resumen->AgregarSeccion(x.resumen);
            if (dueno->firmaTemporal && !x.firma.isEmpty() && dueno->firmaTemporal->write(x.firma) != x.firma.size())
                dueno->conFirma = false;
        }
    }
    entregado = r.indice;
    Revisar(r.indice);
}

void TrabajoCopia::Estado::Guardar(std::unique_ptr<Pendiente> pendiente)
{
    preparado = pendiente.get();
    pendientes.emplace(preparado, std::move(pendiente));
}

// A file whose data is all handed out is complete once the last piece it
// needs is back: now, or when that piece comes.
void TrabajoCopia::Estado::Comprobar(Pendiente *pe)
{
    if (pe->esperando || !pe->cerrado || pe->tramosSinIndice > 0 || pe == enLectura)
        return;
    if (pe->ultima > entregado) {
        pe->esperando = true;
        espera.emplace(pe->ultima, pe);
        return;
    }
    const auto it = pendientes.find(pe);
    if (it == pendientes.end())
        return;
    std::unique_ptr<Pendiente> hecho = std::move(it->second);
    pendientes.erase(it);
    Terminar(std::move(hecho));
}

// Completes every file that waited for a piece up to `hasta`.
void TrabajoCopia::Estado::Revisar(qint64 hasta)
{
    while (!espera.empty() && espera.begin()->first <= hasta) {
        Pendiente *pe = espera.begin()->second;
        espera.erase(espera.begin());
        const auto it = pendientes.find(pe);
        if (it == pendientes.end())
            continue;
        std::unique_ptr<Pendiente> hecho = std::move(it->second);
        pendientes.erase(it);
        Terminar(std::move(hecho));
    }
}

void TrabajoCopia::Estado::Terminar(std::unique_ptr<Pendiente> pe)
{
    PeticionesMotor::ArchivoCopia registro;
    registro.ruta = pe->almacenada;
    if (pe->fallido) {
        if (pe->omitido) {
            informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(pe->ruta, pe->error));
        } else {
            informe.Error(QStringLiteral("Error en %1: %2").arg(pe->ruta, pe->error));
            ++fallidos;
        }
        // The stored copy keeps naming what it had, so no retention takes it.
        if (pe->idAnterior > 0)
            Referenciar(pe->almacenada, pe->idAnterior, pe->ruta, true);
        return;
    }
    registro.tipo = pe->tipo;
    registro.versionBase = pe->versionBase;
    registro.idClave = idClave;
    registro.algoritmo = textoAlgoritmo;
    for (const Tramo &t : std::as_const(pe->tramos)) {
        const QString id = ids.value(t.indice);
        registro.piezas << (t.entero ? id : QStringLiteral("%1 %2 %3").arg(id).arg(t.desplazamiento).arg(t.longitud));
    }
    if (pe->resumen)
        pe->hash = pe->resumen->Final();
    registro.tamanoReal = pe->tamanoLeido;
    registro.fhModificado = TextoLocal(pe->datos.instanteNs);
    registro.instanteNs = pe->datos.instanteNs;
    registro.fhCreacion = TextoLocal(pe->datos.creacionNs);
    registro.atributos = pe->datos.modo;
    registro.hash = pe->hash;
    registro.huella = pe->datos.Huella();
    // Files are recorded (and reported done) in batches.
    lotes->Anadir(std::move(registro), std::move(pe));
}

void TrabajoCopia::Estado::VaciarLote()
{
    if (lotes)
        lotes->Vaciar();
}

void TrabajoCopia::Estado::CompletarLote(bool todos)
{
    if (lotes)
        lotes->Completar(todos);
}

void TrabajoCopia::Estado::Registrado(
    const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<Pendiente> pe, qint64 idVersion)
{
    registradas.insert(registro.ruta);
    const bool diferencial = pe->tipo == kDiferencial;
    (diferencial ? diferenciales : completos) += 1;
    informe.Completo(QStringLiteral("%1: %2").arg(
        diferencial ? QStringLiteral("Copia diferencial") : QStringLiteral("Copia completa"), pe->ruta));
    if (!actualizacion)
        return;
    if (diferencial)
        actualizacion->Diferencial(
            pe->almacenada, pe->tamanoLeido, pe->datos.instanteNs, pe->hash, idVersion, pe->versionBase, pe->contador);
    else
        actualizacion->Completa(pe->almacenada, pe->tamanoLeido, pe->datos.instanteNs, pe->hash, idVersion,
            pe->conFirma, pe->firmaTemporal.get(), pe->firma);
}

void TrabajoCopia::Estado::Referenciar(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido)
{
    referencias->Anadir(almacenada, idVersion, ruta, fallido);
}

void TrabajoCopia::Estado::VaciarReferencias()
{
    if (referencias)
        referencias->Vaciar();
}

void TrabajoCopia::Estado::Progreso()
{
    informe.Total(totalBytes > 0 ? 100.0 * double(bytesHechos) / double(totalBytes) : 100.0);
}

void TrabajoCopia::Estado::Copiar()
{
    for (const ArchivoSeleccion &a : std::as_const(archivos))
        totalBytes += a.tamano;
    if (p.trasRecorrido)
        p.trasRecorrido();
    Comparar();
    if (!porCopiar.isEmpty()) {
        paquete.datos.reserve(kPieza);
        // A finished piece leaves only its identifier behind, so the window
        // can be wide: the other workers go on while one waits on a slow
        // upload. The queue stays short, since each waiting piece is data.
        const int hilos = p.hilos > 0 ? p.hilos : EtapaParalela::HilosPorDefecto();
        EtapaParalela etapa([this](qint64 indice, QByteArray entrada) { return Trabajar(indice, std::move(entrada)); },
            hilos, 4 * hilos, 2);
        etapa.Procesar([this](QByteArray &pieza) { return Fuente(pieza); },
            [this](EtapaParalela::Resultado &&r) { Destino(std::move(r)); });
    }
    Revisar(siguienteIndice);
    // Whatever is left has all its data back (the stream ended).
    while (!pendientes.empty()) {
        std::unique_ptr<Pendiente> hecho = std::move(pendientes.begin()->second);
        pendientes.erase(pendientes.begin());
        Terminar(std::move(hecho));
    }
    VaciarLote();
    CompletarLote();
    VaciarReferencias();
}

// --- Retention -------------------------------------------------------------------------------

QList<QString> TrabajoCopia::Estado::CandidatosRetencion()
{
    RetencionCopia::Reglas reglas;
    reglas.catalogo = p.nombre;
    reglas.politica = p.politicaRetencion;
    reglas.copias = p.copiasRetencion;
    reglas.borradosSistema = p.retencionBorradosSistema;
    reglas.quitadosGrupo = p.retencionQuitadosGrupo;
    QStringList rutas;
    rutas.reserve(archivos.size());
    for (const ArchivoSeleccion &a : std::as_const(archivos))
        rutas << a.ruta;
    return RetencionCopia::Candidatos(reglas, *p.catalogo, raices, rutas, registradas, *peticiones, idBackup);
}

// --- The run ---------------------------------------------------------------------------------

QString TrabajoCopia::Estado::TextoLog(const QString &codigo) const
{
    Registro log;
    log.setCodigo(codigo);
    log.setDescripcion(QStringLiteral("Copia de seguridad del catálogo %1").arg(p.nombre));
    log.setFechaHora(QDateTime::currentDateTime());
    log.setEquipo(QSysInfo::machineHostName());
    log.setUsuario(p.cliente->Usuario());
    for (const EntradaRegistroPtr &e : informe.EntradasLog())
        log.AgregarEntrada(std::make_shared<EntradaRegistro>(*e));
    if (informe.Omitidas() > 0)
        log.AgregarEntrada(std::make_shared<EntradaRegistro>(InformeMotor::TipoInformacion,
            QStringLiteral("%1 entradas más no figuran en este registro").arg(informe.Omitidas()),
            QDateTime::currentDateTime()));
    return log.Serializado();
}

// The folders walked, recorded once the files are: a cancelled or stopped
// run records them too, since its files come back with them.
void TrabajoCopia::Estado::RegistrarCarpetas()
{
    constexpr qsizetype kPorPeticion = 20000;
    try {
        for (qsizetype desde = 0; desde < carpetas.size(); desde += kPorPeticion) {
            QList<PeticionesMotor::CarpetaCopia> lote;
            for (const RecorridoCopia::Carpeta &c : carpetas.mid(desde, kPorPeticion))
                lote.append({RutaAlmacenada::Codificar(c.ruta), c.modo, c.instanteNs});
            peticiones->RegistrarCarpetas(idBackup, lote);
        }
    } catch (const Error &e) {
        informe.Error(QStringLiteral("No se pudieron registrar las carpetas de la copia [%1]: %2")
                          .arg(e.Numero())
                          .arg(e.Descripcion()));
    }
}

TrabajoCopia::Resultado TrabajoCopia::Ejecutar()
{
    Estado &s = *d;
    s.informe.Info(QStringLiteral("Inicio de la copia de seguridad del catálogo %1").arg(s.p.nombre));
    bool cancelado = false;
    bool incompleta = false;
    try {
        s.Preparar();
        s.Abrir();
        s.Copiar();
    } catch (const InformeMotor::Cancelacion &) {
        cancelado = true;
        s.informe.CancelacionHecha();
    } catch (const FalloFatal &f) {
        s.informe.Error(f.texto);
        incompleta = true;
    } catch (const Error &e) {
        s.informe.Error(QStringLiteral("Error en la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion()));
        incompleta = true;
    } catch (const dao::ErrorDao &e) {
        s.informe.Error(QStringLiteral("Error en la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion()));
        incompleta = true;
    }
    s.resultado.cancelado = cancelado;
    // After a fatal stop the files whose data is all on the service are
    // still recorded (a quota or a refused piece stops new data, not the
    // records), so the stored copy names everything it holds.
    try {
        if (incompleta && s.resultado.iniciada) {
            s.VaciarLote();
            s.VaciarReferencias();
        }
    } catch (const FalloFatal &) {
        // Each file that could not be recorded has its own entry already.
    } catch (const Error &) {
    }
    // A batch still on its way is answered, so what it recorded is counted.
    try {
        s.CompletarLote();
    } catch (const FalloFatal &f) {
        s.informe.Error(f.texto);
        incompleta = true;
    } catch (const Error &) {
        incompleta = true;
    }

    if (s.resultado.iniciada) {
        s.RegistrarCarpetas();
        const bool sinErrores = !cancelado && !incompleta && s.informe.Errores() == 0;
        const int codigo = cancelado || incompleta ? 2 : sinErrores ? 0 : 1;
        if (cancelado)
            s.informe.Aviso(QStringLiteral("Copia cancelada por el usuario: la copia queda incompleta"));
        s.informe.Info(QStringLiteral("Copia finalizada: %1 archivos copiados completos, %2 diferenciales, %3 sin "
                                      "cambios, %4 con errores; %5 bytes enviados")
                           .arg(s.completos)
                           .arg(s.diferenciales)
                           .arg(s.sinCambios)
                           .arg(s.fallidos)
                           .arg(s.resultado.bytesEnviados));
        const QString nivel = s.informe.Errores() > 0 ? QStringLiteral("3")
            : (s.informe.Avisos() > 0 || cancelado)   ? QStringLiteral("2")
                                                      : QStringLiteral("1");
        try {
            // Old copies go only after a copy that is whole and without errors.
            s.peticiones->CerrarCopia(s.idBackup, codigo, s.TextoLog(nivel + QStringLiteral("002")),
                sinErrores ? s.p.maximoCopias : 0, &s.resultado.cuota);
            if (sinErrores) {
                const QList<QString> retirar = s.CandidatosRetencion();
                if (!retirar.isEmpty()) {
                    s.peticiones->Eliminar(s.p.nombre, retirar, &s.resultado.cuota);
                    for (const QString &ruta : retirar) {
                        QString legible = ruta;
                        RutaAlmacenada::Decodificar(ruta, &legible);
                        s.informe.Info(
                            QStringLiteral("Retención: %1 se retira de las copias del catálogo").arg(legible));
                    }
                    if (s.p.cache)
                        s.puente.Llamar([&] { s.p.cache->Quitar(s.p.nombre, retirar); });
                }
            }
        } catch (const Error &e) {
            s.informe.Error(QStringLiteral("No se pudo cerrar la copia en el servicio [%1]: %2")
                                .arg(e.Numero())
                                .arg(e.Descripcion()));
        }
        if (s.actualizacion)
            s.actualizacion->Guardar(s.puente, s.informe);
    }
    s.informe.Total(100);
    s.resultado.ok = !cancelado && !incompleta && s.informe.Errores() == 0;
    return s.resultado;
}

} // namespace nuvex

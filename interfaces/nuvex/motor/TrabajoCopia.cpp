#include "nuvex/motor/TrabajoCopia.h"

#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/motor/ActualizacionCache.h"
#include "nuvex/motor/AtributosExtendidos.h"
#include "nuvex/motor/CacheArchivos.h"
#include "nuvex/motor/ClaveAnticipada.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/DatosArchivo.h"
#include "nuvex/motor/EjecutorTareas.h"
#include "nuvex/motor/EnvioPorPartes.h"
#include "nuvex/motor/FlujoPiezas.h"
#include "nuvex/motor/PendienteCopia.h"
#include "nuvex/motor/RecorridoCopia.h"
#include "nuvex/motor/RegistroLotes.h"
#include "nuvex/motor/RegistroReferencias.h"
#include "nuvex/motor/RetencionCopia.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <exception>
#include <future>
#include <memory>
#include <thread>
#include <utility>

namespace nuvex {

namespace {

// Unchanged files compared per request, at most: fewer when their paths are
// long (PeticionesMotor::kPresupuesto). Two requests go at once, from threads
// of their own, so the service reads one's list while it looks up another's.
constexpr qsizetype kReferencias = 5000;
constexpr int kComparacionesALaVez = 2;
// What a candidate's fields other than its path take in the request.
constexpr qint64 kCosteCandidato = 160;
// What a folder's fields other than its path take.
constexpr qint64 kCosteCarpeta = 48;
using FalloFatal = ComunTrabajos::FalloFatal;
using Datos = DatosArchivo;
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
    // What the file system said of each file before the copy began.
    std::vector<Datos> previos;
    std::vector<int> erroresPrevios;
    QList<RecorridoCopia::Omision> omisiones;
    QList<CatalogoCopia::EntradaEfectiva> raices;
    qint64 idBackup = 0;
    bool conVersiones = true; // whether the catalogue held any version at IBK
    Resultado resultado;

    // The stream of pieces of the files left to copy.
    std::unique_ptr<FlujoPiezas> flujo;

    // Results.
    // New versions, recorded in batches.
    std::unique_ptr<RegistroLotes<PendienteCopia>> lotes;
    // Files that name an existing version, recorded together.
    std::unique_ptr<RegistroReferencias> referencias;
    QSet<QString> registradas;
    // The pieces of extended attributes the service holds, as this run knows.
    QSet<QString> extendidosGuardados;
    // The cache rows of the files recorded (differential copies only).
    std::unique_ptr<ActualizacionCache> actualizacion;
    qint64 totalBytes = 0;
    qint64 bytesHechos = 0;
    int completos = 0;
    int diferenciales = 0;
    int sinCambios = 0;
    int fallidos = 0;
    int avisados = 0; // no longer what the walk saw: a warning each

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
    void Terminar(std::unique_ptr<PendienteCopia> pendiente, const QStringList &piezas);
    void VaciarLote();
    // Takes the answers of the batches sent: those in already, or (`todos`)
    // every one, waiting for them.
    void CompletarLote(bool todos = true);
    void Registrado(
        const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<PendienteCopia> pe, qint64 idVersion);
    void Referenciar(const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido);
    void VaciarReferencias();
    void Progreso();
    // The piece of the extended attributes of a file or folder, stored on
    // the service; empty when it has none, or they could not be read or
    // stored (its entry says so).
    QString Extendidos(const QString &disco, const QString &ruta);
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
        // Every file of the walk is one stored path once it is recorded.
        registradas.reserve(archivos.size());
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
    codec = std::make_unique<CodecPiezas>(clave, p.algoritmo, CodecPiezas::CompresionZstd);
    if (p.cache && p.diferencial)
        actualizacion = std::make_unique<ActualizacionCache>(p.cache, p.nombre, idClave, cache);
}

void TrabajoCopia::Estado::Abrir()
{
    idBackup = peticiones->IniciarCopia(p.nombre, &resultado.cuota, &conVersiones);
    resultado.idBackup = idBackup;
    resultado.iniciada = true;
    lotes = std::make_unique<RegistroLotes<PendienteCopia>>(
        *peticiones, idBackup,
        [this](const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<PendienteCopia> pe, qint64 idVersion) {
            Registrado(registro, std::move(pe), idVersion);
        },
        [this](std::unique_ptr<PendienteCopia> pe, const QString &motivo) {
            informe.Error(QStringLiteral("Error en %1: %2").arg(pe->ruta, motivo));
            ++fallidos;
            Progreso();
        });
    referencias = std::make_unique<RegistroReferencias>(
        *peticiones, informe, idBackup, [this](const QString &almacenada, const QString &ruta, bool fallido) {
            registradas.insert(almacenada);
            if (!fallido) {
                ++sinCambios;
                informe.Completo(QStringLiteral("Sin cambios: %1").arg(ruta));
                Progreso();
            }
        });
}

// The service records at once every file that has not changed since its
// newest version (size, modification moment and key); what is left is
// copied, with the newest versions of those files at hand.
void TrabajoCopia::Estado::Comparar()
{
    if (!conVersiones) {
        // Nothing stored to compare with, nor to make a difference against.
        for (qsizetype i = 0; i < archivos.size(); ++i)
            porCopiar << i;
        return;
    }
    // The files that may be unchanged, by their index in archivos.
    std::vector<qsizetype> copiables;
    copiables.reserve(std::size_t(archivos.size()));
    for (qsizetype i = 0; i < archivos.size(); ++i) {
        if (previos[std::size_t(i)].Copiable())
            copiables.push_back(i);
        else
            porCopiar << i;
    }
    // One request per batch; the next batch is made and sent while the
    // service answers the one before.
    struct Tanda
    {
        std::size_t desde = 0;
        std::size_t hasta = 0;
        QList<PeticionesMotor::Candidato> lote;
        QStringList quedan;
        qint64 registrados = 0;
        std::future<void> hecho;
    };
    EjecutorTareas envios(kComparacionesALaVez);
    auto enviar = [&](std::size_t desde) {
        auto tanda = std::make_shared<Tanda>();
        tanda->desde = desde;
        const std::size_t hasta = std::min(copiables.size(), desde + std::size_t(kReferencias));
        tanda->lote.reserve(qsizetype(hasta - desde));
        qint64 coste = 0;
        for (std::size_t k = desde; k < hasta; ++k) {
            const Datos &d = previos[std::size_t(copiables[k])];
            PeticionesMotor::Candidato c {
                RutaAlmacenada::Codificar(archivos[copiables[k]].ruta), d.tamano, d.instanteNs, d.Huella(), idClave};
            coste += PeticionesMotor::Coste(c.ruta) + kCosteCandidato;
            if (coste > PeticionesMotor::kPresupuesto && k > desde)
                break;
            tanda->lote.append(std::move(c));
        }
        tanda->hasta = desde + std::size_t(tanda->lote.size());
        tanda->hecho = envios.Encargar([this, tanda] {
            const QList<PeticionesMotor::Candidato> &lote = tanda->lote;
            EnvioPorPartes::Todo(
                lote.size(),
                [&](qsizetype desde, qsizetype hasta) {
                    qint64 registrados = 0;
                    tanda->quedan += peticiones->Comparar(idBackup,
                        desde == 0 && hasta == lote.size() ? lote : lote.mid(desde, hasta - desde), &registrados);
                    tanda->registrados += registrados;
                },
                // A candidate refused on its own is copied: its record then fails alone.
                [&](qsizetype i, const Error &) { tanda->quedan << lote[i].ruta; });
        });
        return tanda;
    };
    QStringList pendientes;
    auto tomar = [&](Tanda &tanda) {
        tanda.hecho.get();
        const QList<PeticionesMotor::Candidato> &lote = tanda.lote;
        const QStringList &quedan = tanda.quedan;
        // The service answers the files left in the order it was asked; an
        // answer in another order is matched by path.
        std::vector<bool> copiar(std::size_t(lote.size()), false);
        qsizetype siguiente = 0;
        for (qsizetype j = 0; j < lote.size() && siguiente < quedan.size(); ++j) {
            if (lote[j].ruta == quedan[siguiente]) {
                copiar[std::size_t(j)] = true;
                ++siguiente;
            }
        }
        if (siguiente != quedan.size()) {
            const QSet<QString> porRuta(quedan.cbegin(), quedan.cend());
            for (qsizetype j = 0; j < lote.size(); ++j)
                copiar[std::size_t(j)] = porRuta.contains(lote[j].ruta);
        }
        for (qsizetype j = 0; j < lote.size(); ++j) {
            const qsizetype i = copiables[tanda.desde + std::size_t(j)];
            if (copiar[std::size_t(j)]) {
                porCopiar << i;
                pendientes << lote[j].ruta;
                continue;
            }
            registradas.insert(lote[j].ruta);
            ++sinCambios;
            bytesHechos += lote[j].tamano;
            informe.Completo(QStringLiteral("Sin cambios: ") + archivos[i].ruta);
        }
        Progreso();
    };
    std::shared_ptr<Tanda> enCamino;
    try {
        for (std::size_t desde = 0; desde < copiables.size();) {
            informe.Seguir();
            const std::shared_ptr<Tanda> anterior = std::exchange(enCamino, enviar(desde));
            desde = enCamino->hasta;
            if (anterior)
                tomar(*anterior);
        }
        if (enCamino)
            tomar(*std::exchange(enCamino, nullptr));
    } catch (...) {
        // A batch already on its way is recorded all the same: its files are
        // told before the run stops.
        if (enCamino) {
            try {
                tomar(*enCamino);
            } catch (...) {
                // What stops the run is the failure above.
            }
        }
        throw;
    }
    std::sort(porCopiar.begin(), porCopiar.end());
    if (!pendientes.isEmpty())
        servicio = peticiones->UltimasVersiones(p.nombre, false, &pendientes);
}

void TrabajoCopia::Estado::Terminar(std::unique_ptr<PendienteCopia> pe, const QStringList &piezas)
{
    PeticionesMotor::ArchivoCopia registro;
    registro.ruta = pe->almacenada;
    if (pe->fallido) {
        // Removed since the walk, whatever read found it gone: the ordinary
        // churn of a busy folder, a warning.
        if (!pe->omitido && DatosArchivo::Desaparecido(pe->disco)) {
            pe->omitido = true;
            pe->error = QStringLiteral("el archivo ya no existe");
        }
        if (pe->omitido) {
            informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(pe->ruta, pe->error));
            ++avisados;
        } else {
            informe.Error(QStringLiteral("Error en %1: %2").arg(pe->ruta, pe->error));
            ++fallidos;
        }
        Progreso();
        // The stored copy keeps naming what it had, so no retention takes it.
        if (pe->idAnterior > 0)
            Referenciar(pe->almacenada, pe->idAnterior, pe->ruta, true);
        return;
    }
    registro.tipo = pe->tipo;
    registro.versionBase = pe->versionBase;
    registro.idClave = idClave;
    registro.algoritmo = textoAlgoritmo;
    registro.piezas = piezas;
    if (pe->resumen)
        pe->hash = pe->resumen->Final();
    registro.tamanoReal = pe->tamanoLeido;
    registro.fhModificado = ComunTrabajos::TextoLocal(pe->datos.instanteNs);
    registro.instanteNs = pe->datos.instanteNs;
    registro.fhCreacion = ComunTrabajos::TextoLocal(pe->datos.creacionNs);
    registro.atributos = pe->datos.modo;
    registro.hash = pe->hash;
    registro.huella = pe->datos.Huella();
    // A link takes no attributes of this kind; a FIFO's are not kept.
    if (pe->datos.regular)
        registro.extendidos = Extendidos(pe->disco, pe->ruta);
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
    const PeticionesMotor::ArchivoCopia &registro, std::unique_ptr<PendienteCopia> pe, qint64 idVersion)
{
    registradas.insert(registro.ruta);
    const bool diferencial = pe->tipo == ComunTrabajos::Diferencial;
    (diferencial ? diferenciales : completos) += 1;
    informe.Completo(QStringLiteral("%1: %2").arg(
        diferencial ? QStringLiteral("Copia diferencial") : QStringLiteral("Copia completa"), pe->ruta));
    Progreso();
    if (!actualizacion)
        return;
    if (diferencial)
        actualizacion->Diferencial(
            pe->almacenada, pe->tamanoLeido, pe->datos.instanteNs, pe->hash, idVersion, pe->versionBase, pe->contador);
    else
        actualizacion->Completa(pe->almacenada, pe->tamanoLeido, pe->datos.instanteNs, pe->hash, idVersion,
            pe->conFirma, pe->firmaTemporal.get());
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
    const qint64 hechos = qint64(completos) + diferenciales + sinCambios + fallidos + avisados;
    informe.TotalPorHecho(bytesHechos, totalBytes, hechos, archivos.size());
}

void TrabajoCopia::Estado::Copiar()
{
    for (const ArchivoSeleccion &a : std::as_const(archivos))
        totalBytes += a.tamano;
    if (p.trasRecorrido)
        p.trasRecorrido();
    Comparar();
    FlujoPiezas::Entorno entorno {archivos, previos, erroresPrevios, servicio, cache, *codec, *p.cliente, p.cache,
        idClave, p.nombre, p.rutaTmp, p.diferencial, p.porcentajeDiferencial, p.copiasDiferenciales, bytesHechos,
        resultado.bytesEnviados,
        [this](const QString &almacenada, qint64 idVersion, const QString &ruta, bool fallido) {
            Referenciar(almacenada, idVersion, ruta, fallido);
        },
        [this](std::unique_ptr<PendienteCopia> pe, const QStringList &piezas) { Terminar(std::move(pe), piezas); },
        [this] { Progreso(); }};
    flujo = std::make_unique<FlujoPiezas>(std::move(entorno), informe);
    flujo->Copiar(porCopiar, p.hilos);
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
    return informe.TextoRegistro(
        codigo, QStringLiteral("Copia de seguridad del catálogo %1").arg(p.nombre), p.cliente->Usuario());
}

// Read for the files copied only: setting an attribute changes a file's
// change moment, so an unchanged file's attributes are those its version
// names already. The same attributes are one piece, asked for once a run.
QString TrabajoCopia::Estado::Extendidos(const QString &disco, const QString &ruta)
{
    AtributosExtendidos::Lista lista;
    int error = 0;
    if (!AtributosExtendidos::Leer(NombreDisco::Bytes(disco), &lista, &error)) {
        informe.Aviso(QStringLiteral("Aviso en %1: no se pueden leer sus atributos extendidos: %2")
                          .arg(ruta, ComunTrabajos::Sistema(error)));
        return QString();
    }
    if (lista.isEmpty())
        return QString();
    try {
        const QByteArray plano = AtributosExtendidos::Serializar(std::move(lista));
        const QString id = codec->Identificador(plano);
        if (extendidosGuardados.contains(id))
            return id;
        bool existe = false;
        ErrorComunicacion fallo;
        if (!p.cliente->ExistePieza(id, existe, fallo))
            throw Error(fallo.Numero(), fallo.Descripcion());
        if (!existe) {
            const QByteArray codificada = codec->Codificar(plano);
            if (!p.cliente->PonerPieza(id, codificada, fallo))
                throw Error(fallo.Numero(), fallo.Descripcion());
            resultado.bytesEnviados += codificada.size();
        }
        extendidosGuardados.insert(id);
        return id;
    } catch (const Error &e) {
        informe.Error(QStringLiteral("Error en %1: no se pudieron guardar sus atributos extendidos [%2]: %3")
                          .arg(ruta)
                          .arg(e.Numero())
                          .arg(e.Descripcion()));
        return QString();
    }
}

// The folders walked, recorded once the files are: a cancelled or stopped
// run records them too, since its files come back with them.
void TrabajoCopia::Estado::RegistrarCarpetas()
{
    constexpr qsizetype kPorPeticion = 20000;
    try {
        for (qsizetype desde = 0; desde < carpetas.size();) {
            QList<PeticionesMotor::CarpetaCopia> lote;
            qint64 coste = 0;
            const qsizetype primera = desde;
            for (; desde < carpetas.size() && lote.size() < kPorPeticion; ++desde) {
                const RecorridoCopia::Carpeta &c = carpetas[desde];
                PeticionesMotor::CarpetaCopia carpeta {
                    RutaAlmacenada::Codificar(c.ruta), c.modo, c.instanteNs, Extendidos(c.disco, c.ruta)};
                coste += PeticionesMotor::Coste(carpeta.ruta) + kCosteCarpeta;
                if (!carpeta.extendidos.isEmpty())
                    coste += PeticionesMotor::Coste(carpeta.ruta) + carpeta.extendidos.size() + 2;
                if (coste > PeticionesMotor::kPresupuesto && !lote.isEmpty())
                    break;
                lote.append(std::move(carpeta));
            }
            // A list refused for one of its folders goes again in parts (EnvioPorPartes).
            EnvioPorPartes::Todo(
                lote.size(),
                [&](qsizetype a, qsizetype b) {
                    peticiones->RegistrarCarpetas(idBackup, a == 0 && b == lote.size() ? lote : lote.mid(a, b - a));
                },
                [&](qsizetype i, const Error &e) {
                    informe.Error(QStringLiteral("Error en %1: no se pudo registrar la carpeta en la copia [%2]: %3")
                                      .arg(carpetas[primera + i].ruta)
                                      .arg(e.Numero())
                                      .arg(e.Descripcion()));
                });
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
                           .arg(s.informe.Errores())
                           .arg(s.resultado.bytesEnviados));
        const QString nivel = s.informe.Nivel(cancelado);
        try {
            // Old copies go only after a copy that is whole and without errors.
            s.peticiones->CerrarCopia(s.idBackup, codigo, s.TextoLog(nivel + ComunTrabajos::EventoCopia),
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

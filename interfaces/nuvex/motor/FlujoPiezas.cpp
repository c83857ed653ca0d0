#include "nuvex/motor/FlujoPiezas.h"

#include "nuvex/base/Error.h"
#include "nuvex/base/NombreDisco.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/datos/AperturaLectura.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/FirmaSecciones.h"
#include "nuvex/datos/LectorPiezas.h"
#include "nuvex/datos/LectorResumido.h"
#include "nuvex/datos/MotorDelta.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/LectorPequenos.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <unistd.h>

namespace nuvex {

namespace {

constexpr qint64 kPieza = CodecPiezas::TamanoMaximoPieza;
// Plain data of the small files packed into one lote at most. Each worker
// holds a lote and its encoded body while it works: at a piece's size the
// lotes in work made a third of a small-file backup's memory. Much smaller,
// the service takes more lotes, each its own commit to the disk.
constexpr qint64 kLote = kPieza * 3 / 4;
// Workers of the copy. A worker spends much of a large file's piece waiting
// for the service to put it on the disk, so more workers than the eight a
// processor-bound stage gets keep the processors busy meanwhile; lotes cost
// more memory each, and stay at kLotesEnCurso at once.
constexpr int kTrabajadores = 12;
constexpr int kLotesEnCurso = 8;
// Contents below this size are each a piece sent in lotes; larger ones are
// cut into pieces sent one by one. Files below it are always copied whole: a
// difference would save next to nothing and cost a signature file in the
// cache for each of them.
constexpr qint64 kUmbralPaquete = qint64(1) * 1024 * 1024;

using Lectura = LectorPequenos::Estado;

// Small files read ahead of the stream and not packed yet: up to a budget of
// bytes, and no more files than this, so that their plans stay few.
constexpr qint64 kBytesAnticipados = qint64(8) * 1024 * 1024;
constexpr std::size_t kPlanesAnticipados = 512;
constexpr int kLectores = 4;

// The target of a link, as bytes; the reason when it is no link (any more).
Lectura LeerEnlace(const QString &ruta, QByteArray *destino, QString *motivo)
{
    QByteArray texto(PATH_MAX + 1, Qt::Uninitialized);
    const ssize_t n = ::readlink(NombreDisco::Bytes(ruta).constData(), texto.data(), size_t(texto.size()));
    if (n < 0) {
        const int error = errno;
        *motivo = error == EINVAL ? QStringLiteral("ya no es un enlace simbólico; no se copia")
            : error == ENOENT     ? QStringLiteral("el enlace ya no existe")
                                  : QStringLiteral("no se puede leer el enlace: %1").arg(ComunTrabajos::Sistema(error));
        return error == EINVAL || error == ENOENT ? Lectura::NoRegular : Lectura::Fallo;
    }
    texto.truncate(n);
    *destino = texto;
    return Lectura::Leido;
}

} // namespace

FlujoPiezas::FlujoPiezas(Entorno entorno, InformeMotor &informe)
    : m_entorno(std::move(entorno))
    , m_informe(informe)
{
}

FlujoPiezas::~FlujoPiezas() = default;

void FlujoPiezas::Copiar(const QList<qsizetype> &porCopiar, int hilos)
{
    m_porCopiar = porCopiar;
    m_siguienteCopia = 0;
    m_planeados = 0;
    m_planes.clear();
    m_lotesEnCurso = 0;
    m_lectura = std::make_unique<LectorPequenos>(kLectores, kBytesAnticipados);
    if (!m_porCopiar.isEmpty()) {
        m_paquete.datos.reserve(kLote);
        // A finished piece leaves only its identifier behind, so the window
        // can be wide: the other workers go on while one waits on a slow
        // upload. The queue stays short, since each waiting piece is data.
        const int trabajadores = hilos > 0 ? hilos : Etapa::HilosPorDefecto(kTrabajadores);
        Etapa etapa([this](qint64 indice, QByteArray entrada) { return Trabajar(indice, std::move(entrada)); },
            trabajadores, 4 * trabajadores, 2);
        etapa.Procesar([this](QByteArray &pieza) { return Fuente(pieza); },
            [this](Etapa::Resultado &&r) { Destino(std::move(r)); });
    }
    Revisar(m_siguienteIndice);
    // Whatever is left has all its data back (the stream ended).
    while (!m_pendientes.empty()) {
        std::unique_ptr<PendienteCopia> hecho = std::move(m_pendientes.begin()->second);
        m_pendientes.erase(m_pendientes.begin());
        Terminar(std::move(hecho));
    }
}

qint64 FlujoPiezas::NuevaUnidad(Unidad unidad)
{
    const qint64 indice = m_siguienteIndice++;
    std::lock_guard<std::mutex> bloqueo(m_mutexUnidades);
    m_unidades.emplace(indice, std::move(unidad));
    return indice;
}

void FlujoPiezas::CerrarPaquete()
{
    if (m_paquete.datos.isEmpty())
        return;
    m_paqueteLleno = std::move(m_paquete);
    m_paquete = Paquete();
    // A pack grows to a lote's size: one allocation instead of a chain of copies.
    m_paquete.datos.reserve(kLote);
}

bool FlujoPiezas::Cabe(qsizetype ocupado, qint64 longitud) const
{
    // A lote holds up to kLote of plain data: a content that does not fit
    // any more starts the next one.
    return ocupado == 0 || (ocupado + longitud <= kLote && m_paquete.longitudes.size() < ClientePeticiones::MaximoLote);
}

void FlujoPiezas::HacerSitio(qint64 longitud)
{
    if (!Cabe(m_paquete.datos.size(), longitud)) {
        // The stream takes one lote at a time, and a file adds one content
        // at most before the stream takes the full one.
        if (m_paqueteLleno)
            throw Error(1, QStringLiteral("Error interno al agrupar archivos"));
        CerrarPaquete();
    }
}

void FlujoPiezas::AnadirContenido(PendienteCopia *pendiente, QByteArrayView contenido)
{
    HacerSitio(contenido.size());
    m_paquete.datos.append(contenido);
    AnadirTramo(pendiente, contenido.size());
}

void FlujoPiezas::AnadirTramo(PendienteCopia *pendiente, qint64 longitud)
{
    PendienteCopia::Tramo tramo;
    tramo.longitud = longitud;
    tramo.parte = int(m_paquete.longitudes.size());
    m_paquete.longitudes.append(longitud);
    pendiente->tramos.append(tramo);
    ++pendiente->tramosSinIndice;
    m_paquete.referencias.append({pendiente, int(pendiente->tramos.size() - 1)});
}

void FlujoPiezas::EmpezarLectura(PendienteCopia *pendiente, const QString &ruta)
{
    m_lector = std::make_unique<LectorPiezas>(ruta, kPieza);
    m_enLectura = pendiente;
}

bool FlujoPiezas::Diferencia(PendienteCopia *pendiente, const CacheArchivos::Entrada &fila)
{
    const QString rutaFirma = m_entorno.cacheArchivos->RutaFirma(fila.firma);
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
        m_informe.Info(QStringLiteral("No se pudo hacer la copia diferencial de %1 (%2): se copia completo")
                           .arg(pendiente->ruta, motivo));
        return false;
    };
    QDir().mkpath(m_entorno.rutaTmp);
    auto delta = std::make_unique<QTemporaryFile>(QDir(m_entorno.rutaTmp).filePath(QStringLiteral("delta-XXXXXX")));
    if (!delta->open())
        return sinDiferencia(QStringLiteral("no se puede crear un archivo temporal en \"%1\": %2")
                                 .arg(m_entorno.rutaTmp, delta->errorString()));
    const qint64 tamano = pendiente->datos.tamano;
    const auto avance = [&](qint64 hechos, qint64) {
        m_informe.Actual(tamano > 0 ? 100.0 * double(hechos) / double(tamano) : 100.0);
        m_informe.Seguir();
    };
    // Section by section where the base allows it: the sections an edit left
    // alone cost a digest (or a signature, for a base kept by an older run)
    // each, on every processor, instead of a search through the whole file
    // on this thread.
    MotorDelta::Leido leido;
    bool porSecciones = false;
    try {
        if (FirmaSecciones::Es(firma.peek(FirmaSecciones::LongitudCabecera))) {
            const QList<FirmaSecciones::Seccion> secciones = FirmaSecciones::Leer(firma.readAll());
            QList<QByteArray> resumenes;
            resumenes.reserve(secciones.size());
            for (const FirmaSecciones::Seccion &s : secciones)
                resumenes << s.resumen;
            // A changed section is searched against its base's bytes: the
            // one piece that stores them.
            const auto base = [&](qint64 seccion) {
                const QString &id = secciones.at(seccion).pieza;
                QByteArray cifrada;
                ErrorComunicacion error;
                if (!m_entorno.cliente.ObtenerPieza(id, cifrada, error))
                    throw Error(error.Numero(),
                        QStringLiteral("no se puede obtener la versión completa [%1]: %2")
                            .arg(error.Numero())
                            .arg(error.Descripcion()));
                return m_entorno.codec.DecodificarVerificada(std::move(cifrada), id);
            };
            MotorDelta::DeltaPorResumenes(
                resumenes, base, pendiente->disco, *delta, &leido, Etapa::HilosPorDefecto(), avance);
            porSecciones = true;
        } else {
            porSecciones = MotorDelta::DeltaPorSecciones(
                firma, pendiente->disco, *delta, &leido, Etapa::HilosPorDefecto(), avance);
            if (!porSecciones)
                MotorDelta::Delta(firma, nuevo, *delta, avance);
        }
    } catch (const Error &e) {
        return sinDiferencia(e.Descripcion());
    }
    if (!delta->flush())
        return sinDiferencia(
            QStringLiteral("no se puede escribir en \"%1\": %2").arg(m_entorno.rutaTmp, delta->errorString()));
    const qint64 largo = delta->size();
    const qint64 leidos = porSecciones ? leido.bytes : nuevo.Leidos();
    // The difference is worth it only below the catalogue's share of the file.
    if (double(largo) * 100.0 >= double(m_entorno.porcentajeDiferencial) * double(leidos))
        return false;
    pendiente->tipo = ComunTrabajos::Diferencial;
    pendiente->versionBase = fila.versionBase;
    pendiente->tamanoLeido = leidos;
    pendiente->hash = porSecciones ? leido.hash : nuevo.Final();
    delta->seek(0);
    if (largo < kUmbralPaquete) {
        AnadirContenido(pendiente, delta->readAll());
        pendiente->cerrado = true;
        m_informe.Actual(100);
    } else {
        m_deltaActual = std::move(delta);
        EmpezarLectura(pendiente, m_deltaActual->fileName());
    }
    return true;
}

bool FlujoPiezas::SinCambios(const DatosArchivo &datos, Servicio anterior) const
{
    // The same size, modification moment and key as its newest version, for
    // versions recorded with the moment to the second only (the service
    // compares the others, change moment and inode included).
    return anterior != m_entorno.servicio.cend() && anterior->tamanoReal == datos.tamano
        && anterior->idClave == m_entorno.idClave && !anterior->instanteNs
        && anterior->fhModificado == ComunTrabajos::TextoLocal(datos.instanteNs);
}

void FlujoPiezas::Planear()
{
    while (m_planeados < m_porCopiar.size() && m_planes.size() < kPlanesAnticipados) {
        const qsizetype indice = m_porCopiar[m_planeados];
        const DatosArchivo &datos = m_entorno.previos[std::size_t(indice)];
        Plan plan;
        plan.almacenada = RutaAlmacenada::Codificar(m_entorno.archivos[indice].ruta);
        plan.anterior = m_entorno.servicio.constFind(plan.almacenada);
        // What PrepararArchivo reads whole into a lote.
        plan.leer = datos.regular && datos.tamano < kUmbralPaquete && !SinCambios(datos, plan.anterior);
        if (plan.leer && !m_lectura->Pedir(m_entorno.archivos[indice].disco, datos.tamano))
            return;
        m_planes.push_back(std::move(plan));
        ++m_planeados;
    }
    if (m_planeados == m_porCopiar.size())
        m_lectura->Soltar();
}

void FlujoPiezas::PrepararArchivo(qsizetype indice, Plan plan)
{
    const RecorridoCopia::Archivo &archivo = m_entorno.archivos[indice];
    auto pendiente = std::make_unique<PendienteCopia>();
    PendienteCopia *pe = pendiente.get();
    pe->ruta = archivo.ruta;
    pe->disco = archivo.disco;
    pe->almacenada = std::move(plan.almacenada);
    const Servicio anterior = plan.anterior;
    if (anterior != m_entorno.servicio.cend())
        pe->idAnterior = anterior->idVersion;

    pe->datos = m_entorno.previos[std::size_t(indice)];
    const int error = m_entorno.erroresPrevios[std::size_t(indice)];
    if (!pe->datos.Copiable()) {
        // Swapped for a socket or a device, or removed, since the walk: a warning.
        pe->fallido = true;
        pe->omitido = error == 0 || error == ENOENT;
        pe->error = error == ENOENT ? QStringLiteral("el archivo ya no existe")
            : error != 0            ? QStringLiteral("no se puede consultar: %1").arg(ComunTrabajos::Sistema(error))
                                    : QStringLiteral("ya no es un archivo normal; no se copia");
        pe->cerrado = true;
        Guardar(std::move(pendiente));
        return;
    }

    if (SinCambios(pe->datos, anterior)) {
        m_entorno.bytesHechos += pe->datos.tamano;
        m_entorno.referenciar(pe->almacenada, anterior->idVersion, pe->ruta, false);
        return;
    }

    pe->tipo = ComunTrabajos::Completa;
    // Every file copied shows its own percentage from 0, small ones too.
    m_informe.Actual(0);
    // Differential: a base signature for the newest full version, made under
    // this key, and not too many differences on it yet.
    if (m_entorno.diferencial && m_entorno.cacheArchivos && pe->datos.tamano >= kUmbralPaquete
        && anterior != m_entorno.servicio.cend() && anterior->idCompleta > 0) {
        const auto fila = m_entorno.cache.constFind(pe->almacenada);
        const qint32 hechas = std::max(anterior->diferenciales, fila != m_entorno.cache.cend() ? fila->contador : 0);
        if (fila != m_entorno.cache.cend() && fila->versionBase == anterior->idCompleta
            && fila->idClave == m_entorno.idClave && !fila->firma.isEmpty() && hechas < m_entorno.copiasDiferenciales) {
            pe->contador = hechas + 1;
            Guardar(std::move(pendiente));
            if (Diferencia(pe, *fila)) {
                if (pe->fallido)
                    pe->cerrado = true;
                return;
            }
            // Back to a full copy.
            pe->contador = 0;
            pendiente = std::move(m_pendientes[pe]);
            m_pendientes.erase(pe);
            m_preparado = nullptr;
        }
    }

    pe->conFirma
        = pe->datos.regular && m_entorno.diferencial && m_entorno.cacheArchivos && pe->datos.tamano >= kUmbralPaquete;
    Guardar(std::move(pendiente));
    if (!pe->datos.regular || pe->datos.tamano < kUmbralPaquete) {
        // A link keeps its target's text as its content, a FIFO none; a
        // regular file was read ahead.
        QByteArray enlace;
        QByteArrayView datos;
        QString motivo;
        Lectura lectura = Lectura::Leido;
        if (pe->datos.enlace) {
            lectura = LeerEnlace(pe->disco, &enlace, &motivo);
            datos = enlace;
        } else if (!pe->datos.fifo) {
            if (!plan.leer || m_lectura->Vacio())
                throw Error(1, QStringLiteral("Error interno al leer archivos"));
            LectorPequenos::Leido leido = m_lectura->Tomar();
            if (leido.ruta != pe->disco)
                throw Error(1, QStringLiteral("Error interno al leer archivos"));
            lectura = leido.estado;
            motivo = std::move(leido.motivo);
            datos = leido.datos;
        }
        const qint64 leidos = datos.size();
        if (lectura != Lectura::Leido) {
            pe->fallido = true;
            pe->omitido = lectura == Lectura::NoRegular;
            pe->error = motivo;
            pe->cerrado = true;
            return;
        }
        pe->tamanoLeido = leidos;
        // A content that goes in a lote is hashed by the worker packing it.
        pe->hashDelLote = leidos > 0;
        if (!pe->hashDelLote)
            pe->hash = ResumenContenido::De(QByteArray());
        m_entorno.bytesHechos += leidos;
        if (leidos > 0)
            AnadirContenido(pe, datos);
        pe->cerrado = true;
        m_informe.Actual(100);
        return;
    }
    pe->resumen = std::make_unique<ResumenContenido>();
    if (pe->conFirma) {
        QDir().mkpath(
            QFileInfo(m_entorno.cacheArchivos->RutaFirma(CacheArchivos::NombreFirma(m_entorno.nombre, pe->almacenada)))
                .path());
        auto temporal = std::make_unique<QTemporaryFile>(
            m_entorno.cacheArchivos->RutaFirma(CacheArchivos::NombreFirma(m_entorno.nombre, pe->almacenada))
            + QStringLiteral(".XXXXXX"));
        const QByteArray cabecera = FirmaSecciones::Cabecera();
        if (!temporal->open() || temporal->write(cabecera) != cabecera.size())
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

void FlujoPiezas::EsperarLote()
{
    std::unique_lock<std::mutex> bloqueo(m_mutexUnidades);
    while (m_lotesEnCurso >= kLotesEnCurso) {
        // A stop is seen while the lotes in work take their time.
        bloqueo.unlock();
        m_informe.Seguir();
        bloqueo.lock();
        m_loteLibre.wait_for(bloqueo, std::chrono::milliseconds(100));
    }
    ++m_lotesEnCurso;
}

void FlujoPiezas::LoteHecho()
{
    {
        std::lock_guard<std::mutex> bloqueo(m_mutexUnidades);
        --m_lotesEnCurso;
    }
    m_loteLibre.notify_one();
}

bool FlujoPiezas::Fuente(QByteArray &pieza)
{
    for (;;) {
        m_informe.Seguir();
        if (m_paqueteLleno) {
            EsperarLote();
            Paquete lleno = std::move(*m_paqueteLleno);
            m_paqueteLleno.reset();
            pieza = std::move(lleno.datos);
            Unidad unidad;
            unidad.longitudes = std::move(lleno.longitudes);
            unidad.contenidos = lleno.referencias;
            const qint64 indice = NuevaUnidad(std::move(unidad));
            for (const auto &[pendiente, tramo] : std::as_const(lleno.referencias)) {
                pendiente->tramos[tramo].indice = indice;
                pendiente->ultima = std::max(pendiente->ultima, indice);
                --pendiente->tramosSinIndice;
            }
            for (const auto &[pendiente, tramo] : std::as_const(lleno.referencias))
                Comprobar(pendiente);
            return true;
        }
        if (m_lector) {
            PendienteCopia *pe = m_enLectura;
            bool hay = false;
            try {
                hay = m_lector->Siguiente(pieza);
            } catch (const Error &e) {
                pe->fallido = true;
                pe->error = e.Descripcion();
            }
            if (hay) {
                const bool contenido = !m_deltaActual;
                Unidad unidad;
                unidad.propia = true;
                unidad.resumir = contenido;
                unidad.firmar = contenido && pe->conFirma;
                unidad.dueno = pe;
                const qint64 indice = NuevaUnidad(std::move(unidad));
                PendienteCopia::Tramo tramo;
                tramo.indice = indice;
                tramo.longitud = pieza.size();
                pe->tramos.append(tramo);
                pe->ultima = indice;
                if (contenido) {
                    pe->tamanoLeido += pieza.size();
                    m_entorno.bytesHechos += pieza.size();
                }
                const qint64 hecho = contenido ? pe->tamanoLeido : m_lector->Leidos();
                const qint64 total = contenido ? pe->datos.tamano : m_lector->Tamano();
                m_informe.Actual(total > 0 ? 100.0 * double(hecho) / double(total) : 100.0);
                m_entorno.progreso();
                return true;
            }
            // The whole content was handed out.
            if (!m_deltaActual && !pe->fallido) {
                DatosArchivo despues;
                int error = 0;
                if (DatosArchivo::Consultar(pe->disco, &despues, &error)
                    && (despues.tamano != pe->datos.tamano || despues.instanteNs != pe->datos.instanteNs))
                    m_informe.Aviso(QStringLiteral("Aviso en %1: el archivo cambió mientras se copiaba").arg(pe->ruta));
            }
            m_lector.reset();
            m_deltaActual.reset();
            m_enLectura = nullptr;
            pe->cerrado = true;
            m_informe.Actual(100);
            Comprobar(pe);
            continue;
        }
        if (m_siguienteCopia < m_porCopiar.size()) {
            m_preparado = nullptr;
            Planear();
            if (m_planes.empty())
                throw Error(1, QStringLiteral("Error interno al leer archivos"));
            Plan plan = std::move(m_planes.front());
            m_planes.pop_front();
            PrepararArchivo(m_porCopiar[m_siguienteCopia++], std::move(plan));
            m_entorno.progreso();
            // A file that needs no piece, or only pieces back already, is complete.
            if (m_preparado)
                Comprobar(m_preparado);
            continue;
        }
        if (!m_paquete.datos.isEmpty()) {
            CerrarPaquete();
            continue;
        }
        return false;
    }
}

FlujoPiezas::Etapa::Resultado FlujoPiezas::Trabajar(qint64 indice, QByteArray entrada)
{
    bool propia = false;
    QList<qint64> longitudes;
    bool resumir = false;
    bool firmar = false;
    {
        std::lock_guard<std::mutex> bloqueo(m_mutexUnidades);
        const Unidad &unidad = m_unidades.at(indice);
        propia = unidad.propia;
        longitudes = unidad.longitudes;
        resumir = unidad.resumir;
        firmar = unidad.firmar;
    }
    Etapa::Resultado r;
    r.indice = indice;
    Extra &x = r.extra;
    const qint64 tamanoEntrada = entrada.size();
    try {
        if (!longitudes.isEmpty()) {
            // However the lote ends, it no longer counts.
            const auto fin = qScopeGuard([this] { LoteHecho(); });
            EnviarLote(std::move(entrada), longitudes, x);
            r.tamanoEntrada = tamanoEntrada;
            return r;
        }
        x.id = m_entorno.codec.Identificador(entrada);
        if (resumir)
            x.resumen = ResumenContenido::ResumenSeccion(entrada);
        if (firmar)
            x.firma = FirmaSecciones::Registro(x.resumen, x.id);
        bool existe = false;
        ErrorComunicacion error;
        if (propia && !m_entorno.cliente.ExistePieza(x.id, existe, error)) {
            x.fallo = true;
            x.numero = error.Numero();
            x.descripcion = error.Descripcion();
        }
        if (!x.fallo && !existe) {
            // What does not shrink (data already compressed) is stored as it
            // is, stretch by stretch.
            const QByteArray codificada = m_entorno.codec.Codificar(entrada);
            entrada = QByteArray(); // not held while the upload waits
            if (!m_entorno.cliente.PonerPieza(x.id, codificada, error)) {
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
    r.identificador = x.id;
    r.tamanoEntrada = tamanoEntrada;
    return r;
}

// The contents of a lote, each its own piece: those this run has not met
// yet are asked for at once, and the ones the service lacks go up together.
// A piece another lote is uploading meanwhile is waited for instead, once
// this lote's own are up, and sent from here only if that lote could not.
void FlujoPiezas::EnviarLote(QByteArray entrada, const QList<qint64> &longitudes, Extra &x)
{
    const qsizetype n = longitudes.size();
    QList<qint64> inicios;
    inicios.reserve(n);
    qint64 desde = 0;
    for (const qint64 longitud : longitudes) {
        inicios.append(desde);
        const QByteArrayView contenido = QByteArrayView(entrada).sliced(desde, longitud);
        x.ids.append(m_entorno.codec.Identificador(contenido));
        x.hashes.append(ResumenContenido::De(contenido));
        desde += longitud;
    }
    QStringList propias;
    QList<QPair<QString, std::shared_future<QSet<QString>>>> ajenas;
    QHash<QString, qsizetype> primera;
    std::promise<QSet<QString>> respuesta;
    {
        const std::shared_future<QSet<QString>> aviso = respuesta.get_future().share();
        std::lock_guard<std::mutex> bloqueo(m_mutexConocidas);
        for (qsizetype i = 0; i < n; ++i) {
            const QString &id = x.ids.at(i);
            if (m_conocidas.contains(id) || primera.contains(id))
                continue;
            primera.insert(id, i);
            const auto enCamino = m_enCamino.constFind(id);
            if (enCamino != m_enCamino.cend()) {
                ajenas.append({id, *enCamino});
            } else {
                propias.append(id);
                m_enCamino.insert(id, aviso);
            }
        }
    }
    // Every content whose piece is in `ids` fails with the error.
    auto fallar = [&](const QStringList &ids, const ErrorComunicacion &error) {
        x.fallo = true;
        x.numero = error.Numero();
        x.descripcion = error.Descripcion();
        const QSet<QString> fallidas(ids.cbegin(), ids.cend());
        for (qsizetype i = 0; i < n; ++i) {
            if (fallidas.contains(x.ids.at(i)))
                x.partesFallidas.insert(int(i));
        }
    };
    if (!propias.isEmpty()) {
        // Whatever happens, the lotes waiting for these pieces get this
        // lote's answer (should anything throw, that none of them is up) and
        // the pieces are no longer in flight. The known ids kept are the
        // lote's own, not the answer's copies of them: the files keep these
        // until they are recorded, and a second copy of each would weigh as
        // much again over a run of many small files.
        struct Aviso
        {
            FlujoPiezas &flujo;
            const QStringList &ids;
            std::promise<QSet<QString>> &promesa;
            std::optional<QSet<QString>> fallidas;
            ~Aviso()
            {
                const QSet<QString> &perdidas = fallidas ? *fallidas : QSet<QString>(ids.cbegin(), ids.cend());
                {
                    std::lock_guard<std::mutex> bloqueo(flujo.m_mutexConocidas);
                    for (const QString &id : ids) {
                        flujo.m_enCamino.remove(id);
                        if (!perdidas.contains(id))
                            flujo.m_conocidas.insert(id);
                    }
                }
                promesa.set_value(perdidas);
            }
        } aviso {*this, propias, respuesta, std::nullopt};
        ErrorComunicacion error;
        const QStringList perdidas
            = SubirContenidos(propias, entrada, ajenas.isEmpty(), inicios, longitudes, primera, x, error);
        aviso.fallidas = QSet<QString>(perdidas.cbegin(), perdidas.cend());
        if (!perdidas.isEmpty())
            fallar(perdidas, error);
    }
    QStringList otraVez;
    for (const auto &[id, aviso] : std::as_const(ajenas)) {
        bool subida = false;
        try {
            subida = !aviso.get().contains(id);
        } catch (const std::future_error &) {
            // No answer from that lote: sent from here.
        }
        if (!subida)
            otraVez.append(id);
    }
    if (otraVez.isEmpty())
        return;
    ErrorComunicacion error;
    const QStringList perdidas = SubirContenidos(otraVez, entrada, true, inicios, longitudes, primera, x, error);
    if (!perdidas.isEmpty())
        fallar(perdidas, error);
}

QStringList FlujoPiezas::SubirContenidos(const QStringList &ids, QByteArray &entrada, bool soltar,
    const QList<qint64> &inicios, const QList<qint64> &longitudes, const QHash<QString, qsizetype> &primera, Extra &x,
    ErrorComunicacion &error)
{
    QStringList faltan;
    if (!m_entorno.cliente.FaltanPiezas(ids, faltan, error))
        return ids;
    // Each piece once, whatever the answer repeats.
    faltan.removeDuplicates();
    if (faltan.isEmpty())
        return {};
    qint64 tamano = 0;
    for (const QString &id : std::as_const(faltan))
        tamano += longitudes.at(primera.value(id));
    QByteArray cuerpo;
    // Room for all of it at once (a piece that does not shrink grows by its
    // header and tag): grown piece by piece, the body would be copied and
    // held twice over while it grows.
    cuerpo.reserve(tamano + tamano / 64 + faltan.size() * 160);
    qint64 enviados = 0;
    for (const QString &id : std::as_const(faltan)) {
        const qsizetype i = primera.value(id);
        const QByteArray codificada
            = m_entorno.codec.Codificar(QByteArrayView(entrada).sliced(inicios.at(i), longitudes.at(i)));
        cuerpo += id.toLatin1() + ' ' + QByteArray::number(codificada.size()) + '\n' + codificada;
        enviados += codificada.size();
    }
    if (soltar)
        entrada = QByteArray(); // not held while the upload waits
    if (!m_entorno.cliente.PonerLote(cuerpo, error))
        return faltan;
    x.enviados += enviados;
    return {};
}

void FlujoPiezas::Destino(Etapa::Resultado &&r)
{
    const Extra &x = r.extra;
    Unidad unidad;
    {
        std::lock_guard<std::mutex> bloqueo(m_mutexUnidades);
        const auto it = m_unidades.find(r.indice);
        if (it != m_unidades.end()) {
            unidad = std::move(it->second);
            m_unidades.erase(it);
        }
    }
    PendienteCopia *const dueno = unidad.dueno;
    const QList<QPair<PendienteCopia *, int>> &contenidos = unidad.contenidos;
    if (x.fallo) {
        if (ComunTrabajos::FatalEnCopia(x.numero))
            throw ComunTrabajos::FalloFatal {QStringLiteral("No se pudieron enviar los datos al servicio [%1]: %2")
                                                 .arg(x.numero)
                                                 .arg(x.descripcion)};
        // Of a lote, only the files whose own piece did not go up fail.
        const bool todas = x.partesFallidas.isEmpty();
        if (!todas)
            m_ids.insert(r.indice, x.ids);
        for (const auto &[clave, pendiente] : m_pendientes) {
            for (const PendienteCopia::Tramo &t : std::as_const(pendiente->tramos)) {
                if (t.indice == r.indice && !pendiente->fallido && (todas || x.partesFallidas.contains(t.parte))) {
                    pendiente->fallido = true;
                    pendiente->error = QStringLiteral("no se pudo enviar [%1]: %2").arg(x.numero).arg(x.descripcion);
                }
            }
        }
    } else {
        m_ids.insert(r.indice, x.ids.isEmpty() ? QStringList {x.id} : x.ids);
        m_entorno.bytesEnviados += x.enviados;
        // Every file of a lote is still here: none is complete before the
        // last piece it needs is back, and this is its piece.
        for (const auto &[pendiente, tramo] : std::as_const(contenidos)) {
            const int parte = pendiente->tramos.at(tramo).parte;
            if (pendiente->hashDelLote && parte >= 0 && parte < x.hashes.size())
                pendiente->hash = x.hashes.at(parte);
        }
        if (dueno) {
            if (dueno->resumen && !x.resumen.isEmpty())
                dueno->resumen->AgregarSeccion(x.resumen);
            if (dueno->firmaTemporal && !x.firma.isEmpty() && dueno->firmaTemporal->write(x.firma) != x.firma.size())
                dueno->conFirma = false;
        }
    }
    m_entregado = r.indice;
    Revisar(r.indice);
}

void FlujoPiezas::Guardar(std::unique_ptr<PendienteCopia> pendiente)
{
    m_preparado = pendiente.get();
    m_pendientes.emplace(m_preparado, std::move(pendiente));
}

// A file whose data is all handed out is complete once the last piece it
// needs is back: now, or when that piece comes.
void FlujoPiezas::Comprobar(PendienteCopia *pe)
{
    if (pe->esperando || !pe->cerrado || pe->tramosSinIndice > 0 || pe == m_enLectura)
        return;
    if (pe->ultima > m_entregado) {
        pe->esperando = true;
        m_espera.emplace(pe->ultima, pe);
        return;
    }
    Completar(pe);
}

// Completes every file that waited for a piece up to `hasta`.
void FlujoPiezas::Revisar(qint64 hasta)
{
    while (!m_espera.empty() && m_espera.begin()->first <= hasta) {
        PendienteCopia *pe = m_espera.begin()->second;
        m_espera.erase(m_espera.begin());
        Completar(pe);
    }
}

// Hands a file still in the stream back to the job.
void FlujoPiezas::Completar(PendienteCopia *pe)
{
    const auto it = m_pendientes.find(pe);
    if (it == m_pendientes.end())
        return;
    std::unique_ptr<PendienteCopia> hecho = std::move(it->second);
    m_pendientes.erase(it);
    Terminar(std::move(hecho));
}

// Hands a file back with the pieces it names, whole pieces each.
void FlujoPiezas::Terminar(std::unique_ptr<PendienteCopia> pe)
{
    QStringList piezas;
    if (!pe->fallido) {
        for (const PendienteCopia::Tramo &t : std::as_const(pe->tramos))
            piezas << m_ids.value(t.indice).value(std::max(t.parte, 0));
    }
    m_entorno.terminar(std::move(pe), piezas);
}

} // namespace nuvex

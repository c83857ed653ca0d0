#include "nuvex/motor/TrabajoRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/canal/ErrorComunicacion.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/datos/ClaveDerivada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/datos/EtapaParalela.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/AtributosExtendidos.h"
#include "nuvex/motor/CarpetasRestauracion.h"
#include "nuvex/motor/ClaveAnticipada.h"
#include "nuvex/motor/ColocacionRestauracion.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/CuentaRestauracion.h"
#include "nuvex/motor/DestinoRestauracion.h"
#include "nuvex/motor/LecturaPiezas.h"
#include "nuvex/motor/PeticionesMotor.h"
#include "nuvex/motor/PlanificadorRestauracion.h"
#include "nuvex/motor/RutaAlmacenada.h"
#include "nuvex/motor/TurnoPiezas.h"

#include <algorithm>

namespace nuvex {

namespace {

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
// Bytes of the files planned ahead while their pieces are on their way: a
// piece shared by tens of thousands of tiny files would otherwise have
// every one of them planned before it comes back.
constexpr qint64 kBytesPlanes = qint64(8) * 1024 * 1024;
// Small pieces are read ahead many at a time, up to this many bytes held
// and ids per request.
constexpr qint64 kBytesLeidos = qint64(16) * 1024 * 1024;
constexpr int kPiezasPorLectura = 512;
using FalloFatal = ComunTrabajos::FalloFatal;

bool EsFatal(int numero)
{
    return ComunTrabajos::SinServicio(numero);
}

// A piece handed to the stage: its identifier, and whether the worker makes
// its content digest as well (a section of a large file: the digests of its
// sections are made in parallel).
struct Pedido
{
    QString id;
    bool seccion = false;
};

// What a worker made of a piece, handed back with it.
struct Extra
{
    bool fallo = false;
    int numero = 0;
    QString descripcion;
    QByteArray seccion; // content digest of the whole piece, when asked for
};
using Etapa = EtapaParalela<Extra, Pedido>;

} // namespace

// The job's own part: the key, the stage that fetches and deciphers pieces,
// and the loop that feeds it from the plans and hands its results to the
// writing side. Planning, writing and telling are classes of their own.
struct TrabajoRestauracion::Estado
{
    Parametros p;
    PuenteLlamante &puente;
    InformeMotor &informe;
    std::unique_ptr<PeticionesMotor> peticiones;
    std::shared_ptr<const ClaveDerivada> clave;
    std::unique_ptr<CodecPiezas> codec;
    std::unique_ptr<DestinoRestauracion> destino;
    CuentaRestauracion cuenta;
    TurnoPiezas turno {kRecientes};
    // Owns the plans: declared before what writes their files.
    std::unique_ptr<PlanificadorRestauracion> planificador;
    // Declared before the writers, which may fetch pieces through it until
    // they are gone.
    std::unique_ptr<LecturaPiezas> lectura;
    // Gone (its writes done) before the plans' files close.
    std::unique_ptr<ColocacionRestauracion> colocacion;
    // The extended attributes read, by their piece: files that share them
    // (a folder's ACL on each of its files) fetch them once.
    QHash<QString, std::shared_ptr<const AtributosExtendidos::Lista>> extendidos;

    Estado(Parametros parametros, PuenteLlamante &pu, InformeMotor &in)
        : p(std::move(parametros))
        , puente(pu)
        , informe(in)
        , cuenta(in)
    {
    }

    void Preparar();
    QList<QStringList> CarpetasDelCatalogo();
    // The next piece to fetch, or none: the end (false), or (true, with
    // `pieza` left empty) the files planned ahead are at their bound and
    // the results of the pieces on their way must be taken first.
    bool Fuente(Pedido &pieza);
    void Recorrer(Etapa &etapa);
    Etapa::Resultado Trabajar(qint64 indice, Pedido pedido);
    // Piece `id`, read ahead or fetched alone, deciphered and checked
    // against its identifier; false with the error's number and text. On
    // any thread.
    bool Obtener(const QString &id, QByteArray *datos, int *numero, QString *motivo) const;
    void Destino(Etapa::Resultado &&r);
    // Whether a restore gives back what was recorded of permissions and
    // attributes.
    bool ConAtributos() const { return !p.opciones || p.opciones->ConservarAtributos(); }
    // The extended attributes of piece `id`, or none with the reason.
    std::shared_ptr<const AtributosExtendidos::Lista> Extendidos(const QString &id, QString *motivo);
    void RestaurarCarpetas();
};

TrabajoRestauracion::TrabajoRestauracion(Parametros parametros, PuenteLlamante &puente, InformeMotor &informe)
    : d(std::make_unique<Estado>(std::move(parametros), puente, informe))
{
}

TrabajoRestauracion::~TrabajoRestauracion() = default;

void TrabajoRestauracion::Estado::Preparar()
{
    QStringList rutas;
    QList<qint64> tamanos;
    qint64 totalBytes = 0;
    for (const ArchivoCatalogoPtr &archivo : p.catalogo->ArchivosMarcados()) {
        rutas << archivo->Ruta();
        tamanos << archivo->TamanoBytes();
        totalBytes += archivo->TamanoBytes();
    }
    cuenta.Previstos(rutas.size(), totalBytes);
    peticiones = std::make_unique<PeticionesMotor>(*p.cliente, puente);
    planificador = std::make_unique<PlanificadorRestauracion>(
        PlanificadorRestauracion::Parametros {p.idBackup, p.opciones, p.rutaTmp, p.pregunta}, *peticiones, puente,
        cuenta, std::move(rutas), std::move(tamanos));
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
        planificador->PedirLote();
        const bool base = p.opciones && p.opciones->RestaurarEnCarpetaBase();
        destino = std::make_unique<DestinoRestauracion>(base ? p.opciones->CarpetaBase() : QStringLiteral("/"));
        if (!base)
            destino->setEnlacesHasta(CarpetasDelCatalogo());
        planificador->setDestino(destino.get());
        lectura = std::make_unique<LecturaPiezas>(*p.cliente, kBytesLeidos, kPiezasPorLectura);
        planificador->setLectura(lectura.get());
        planificador->RecibirLote(true);
        clave = anticipada.Clave();
    } catch (...) {
        borrarClave();
        throw;
    }
    borrarClave();
    planificador->setIdClave(clave->Id());
    codec = std::make_unique<CodecPiezas>(clave, CodecPiezas::Algoritmo::Aes256Gcm);
    colocacion = std::make_unique<ColocacionRestauracion>(*destino, *planificador, cuenta, p.opciones, p.rutaTmp,
        [this](const QString &id, QByteArray *datos, int *numero, QString *motivo) {
            return Obtener(id, datos, numero, motivo);
        });
    planificador->setAntesDeEsperar([this] { colocacion->Avisar(); });
    planificador->setExtendidos([this](const QString &id, QString *motivo) { return Extendidos(id, motivo); });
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

bool TrabajoRestauracion::Estado::Fuente(Pedido &pieza)
{
    for (;;) {
        informe.Seguir();
        planificador->RecibirLote(false);
        if (planificador->HayPorPedir()) {
            TurnoPiezas::Escritura e = planificador->TomarPorPedir();
            PlanArchivo *pl = e.plan;
            const bool ultima = !planificador->HayPorPedir();
            if (ultima && colocacion->EntregarEntero(e, turno.Conoce(e.pieza)))
                continue;
            if (ultima)
                pl->cerrado = true;
            ++pl->pendientes;
            const bool seccion = e.salida == PlanArchivo::Salida::Final && e.longitud < 0 && e.desplazamiento == 0
                && pl->version.tamanoReal > ResumenContenido::Seccion;
            const TurnoPiezas::Asignacion a = turno.Asignar(e);
            if (a.fallida)
                pl->Fallar(a.motivo);
            switch (a.paso) {
            case TurnoPiezas::Paso::Escribir:
                colocacion->Escribir(e, *a.datos, a.seccion);
                continue;
            case TurnoPiezas::Paso::Esperar:
                continue;
            case TurnoPiezas::Paso::Pedir:
                pieza = Pedido {e.pieza, seccion};
                return true;
            }
        }
        if (planificador->BytesPlanes() > kBytesPlanes && turno.HayEsperas())
            return true;
        PeticionesMotor::Cadena cadena;
        if (!planificador->SiguienteCadena(&cadena))
            return false;
        if (PlanArchivo *pl = planificador->Planificar(cadena); pl && pl->cerrado)
            colocacion->Revisar(pl);
    }
}

// The stage's own loop (EtapaParalela::Procesar), but one that also stops
// handing pieces in while the files planned ahead are at their bound.
void TrabajoRestauracion::Estado::Recorrer(Etapa &etapa)
{
    try {
        Pedido pendiente; // fetched from Fuente, not yet in the stage
        bool quedan = true;
        for (;;) {
            while (quedan && !etapa.Cancelada()) {
                if (pendiente.id.isEmpty()) {
                    if (!Fuente(pendiente)) {
                        quedan = false;
                        etapa.Cerrar();
                        break;
                    }
                    // Held: a result is on its way (writes wait for it).
                    if (pendiente.id.isEmpty())
                        break;
                }
                if (!etapa.IntentarEntregar(pendiente))
                    break; // full: a result comes first
            }
            // Writes handed out wait for a writer's wake only while this
            // thread has more to hand out; not while it waits itself.
            if (!etapa.HayResultadoAhora())
                colocacion->Avisar();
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

Etapa::Resultado TrabajoRestauracion::Estado::Trabajar(qint64 indice, Pedido pedido)
{
    Etapa::Resultado r;
    r.indice = indice;
    r.identificador = std::move(pedido.id);
    Extra &x = r.extra;
    x.fallo = !Obtener(r.identificador, &r.datos, &x.numero, &x.descripcion);
    if (!x.fallo && pedido.seccion && r.datos.size() <= ResumenContenido::Seccion)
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
    colocacion->RecogerEscritos(false);
    // A small piece is copied into a buffer of this thread's own: the
    // worker's goes back to it at once, to be used again for its next piece,
    // instead of waiting in the worker's arena of the C library while the
    // files are written. With each worker's arena at its own peak, those
    // peaks add up to far more than is ever in use at once. A buffer of a
    // mebibyte or more is mapped on its own and given back when freed
    // (BuferesGrandesAparte), so such a piece is taken as it is: copying
    // it cost a fresh mapping and its page faults per piece.
    QByteArray datos;
    if (r.datos.size() >= PlanArchivo::PiezaPequena) {
        datos = std::move(r.datos);
    } else {
        datos = QByteArray(r.datos.constData(), r.datos.size());
        r.datos = QByteArray();
    }
    turno.Llegada(r.indice, r.identificador, std::move(datos), std::move(x.seccion), x.fallo, x.descripcion);
    TurnoPiezas::Escritura e;
    bool fallida = false;
    while (turno.TomarLista(&e, &fallida)) {
        if (fallida)
            e.plan->Fallar(turno.Motivo());
        if (e.datos)
            colocacion->Escribir(e, *e.datos, nullptr);
        else
            colocacion->Escribir(e, turno.Datos(), &turno.Seccion());
    }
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
    planificador->SoltarCarpeta();
    const bool modos = ConAtributos();
    const bool fechas = !p.opciones || p.opciones->ConservarFechas();
    CarpetasRestauracion::Aplicar(
        *destino, CarpetasRestauracion::Elegir(registradas, todas, planificador->Rutas()), modos, fechas,
        [this](const QString &ruta, const QString &motivo) {
            informe.Error(QStringLiteral("Error en %1: %2").arg(ruta, motivo));
        },
        [this](const QString &id, QString *motivo) { return Extendidos(id, motivo); },
        [this](const QString &ruta, const QString &aviso) {
            informe.Aviso(QStringLiteral("Aviso en %1: %2").arg(ruta, aviso));
        });
}

TrabajoRestauracion::Resultado TrabajoRestauracion::Ejecutar()
{
    Estado &s = *d;
    Resultado resultado;
    s.informe.Info(QStringLiteral("Inicio de la restauración de la copia %1").arg(s.p.idBackup));
    bool incompleta = false;
    try {
        s.Preparar();
        if (s.planificador->Rutas().isEmpty())
            s.informe.Error(QStringLiteral("No hay ningún archivo marcado para restaurar"));
        Etapa etapa([&s](qint64 indice, Pedido pedido) { return s.Trabajar(indice, std::move(pedido)); },
            s.p.hilos > 0 ? s.p.hilos : std::min(kHilosPiezas, Etapa::HilosPorDefecto()),
            s.p.hilos > 0 ? 0 : kPiezasEnVuelo);
        etapa.setAvisoTras(kAvisoPiezas);
        s.Recorrer(etapa);
        s.colocacion->RecogerEscritos(true);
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
    if (s.colocacion) {
        try {
            s.colocacion->RecogerEscritos(true);
        } catch (...) {
        }
        s.colocacion->EsperarTodas();
    }
    if (s.planificador)
        s.planificador->DescartarTodos();
    s.cuenta.Resumen();
    s.informe.Total(100);
    if (!s.peticiones)
        s.peticiones = std::make_unique<PeticionesMotor>(*s.p.cliente, s.puente);
    s.cuenta.Registrar(*s.peticiones, s.p.idBackup, s.p.catalogo ? s.p.catalogo->Nombre() : QString(),
        s.p.cliente->Usuario(), resultado.cancelado);
    resultado.ok = !resultado.cancelado && !incompleta && s.informe.Errores() == 0;
    return resultado;
}

} // namespace nuvex

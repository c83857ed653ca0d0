#include "nuvex/motor/PlanificadorRestauracion.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ResumenContenido.h"
#include "nuvex/motor/ComunTrabajos.h"
#include "nuvex/motor/CuentaRestauracion.h"
#include "nuvex/motor/LecturaPiezas.h"
#include "nuvex/motor/RutaAlmacenada.h"

#include <QDir>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

namespace {

// Files asked for per request, and restored as one group: inside a group
// the files that share a piece are restored one after the other, so that
// the piece is fetched once. A group is bounded by the bytes its answer may
// take as well (kBytesLote, as PesoEnLote reckons them): a large file's
// list of pieces grows with its size.
constexpr int kLote = 2000;
constexpr qint64 kBytesLote = qint64(8) * 1024 * 1024;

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

// One line of a version's piece list: the piece, and the part of it the
// file takes when it is not the whole piece.
bool LeerTramo(const QString &linea, TurnoPiezas::Escritura *e)
{
    const QStringList partes = linea.split(QLatin1Char(' '));
    if (partes.isEmpty() || partes.first().size() != 64)
        return false;
    e->pieza = partes.first();
    if (partes.size() == 1)
        return true;
    if (partes.size() != 3)
        return false;
    bool ok1 = false;
    bool ok2 = false;
    e->desplazamiento = partes[1].toLongLong(&ok1);
    e->longitud = partes[2].toLongLong(&ok2);
    return ok1 && ok2 && e->desplazamiento >= 0 && e->longitud > 0;
}

} // namespace

PlanificadorRestauracion::PlanificadorRestauracion(Parametros parametros, PeticionesMotor &peticiones,
    PuenteLlamante &puente, CuentaRestauracion &cuenta, QStringList rutas, QList<qint64> tamanos)
    : p(std::move(parametros))
    , m_peticiones(peticiones)
    , m_puente(puente)
    , m_cuenta(cuenta)
    , m_rutas(std::move(rutas))
    , m_tamanos(std::move(tamanos))
{
}

void PlanificadorRestauracion::PedirLote()
{
    m_encargo.reset();
    if (m_siguienteRuta >= m_rutas.size())
        return;
    qsizetype fin = m_siguienteRuta;
    for (qint64 bytes = 0; fin < m_rutas.size() && fin - m_siguienteRuta < kLote; ++fin) {
        bytes += PesoEnLote(m_rutas[fin], m_tamanos[fin]);
        if (bytes > kBytesLote && fin > m_siguienteRuta)
            break;
    }
    m_loteSiguiente = m_rutas.mid(m_siguienteRuta, fin - m_siguienteRuta);
    m_siguienteRuta = fin;
    m_encargo = m_puente.Encargar([this] { m_cadenasSiguientes = m_peticiones.Cadenas(p.idBackup, m_loteSiguiente); });
}

bool PlanificadorRestauracion::RecibirLote(bool esperar)
{
    if (m_loteRecibido)
        return true;
    if (!m_encargo || (!esperar && !m_encargo->Hecho()))
        return false;
    const QStringList lote = m_loteSiguiente;
    QList<PeticionesMotor::Cadena> recibidas;
    try {
        if (esperar && m_antesDeEsperar)
            m_antesDeEsperar();
        m_encargo->Esperar();
        recibidas = std::move(m_cadenasSiguientes);
        m_cadenasSiguientes.clear();
    } catch (const Error &e) {
        if (ComunTrabajos::SinServicio(e.Numero()))
            throw ComunTrabajos::FalloFatal {
                QStringLiteral("No se pudo consultar la copia [%1]: %2").arg(e.Numero()).arg(e.Descripcion())};
        for (const QString &ruta : lote)
            m_cuenta.Informe().Error(
                QStringLiteral("Error en %1: [%2] %3").arg(ruta).arg(e.Numero()).arg(e.Descripcion()));
        m_cuenta.Fallidos(int(lote.size()));
    }
    m_encargo.reset();
    // In the order the versions were recorded, which is the order their
    // data went out: files that share a piece come together, and a file
    // that runs on into the next piece is followed by that piece's files.
    const auto orden = [](const PeticionesMotor::Cadena &c) {
        return c.versiones.isEmpty() ? qint64(0) : c.versiones.first().idVersion;
    };
    std::stable_sort(recibidas.begin(), recibidas.end(),
        [&](const PeticionesMotor::Cadena &a, const PeticionesMotor::Cadena &b) { return orden(a) < orden(b); });
    // The piece of each small file, in the order the files are planned:
    // what the workers will ask for next.
    QList<std::pair<QString, qint64>> piezas;
    for (const PeticionesMotor::Cadena &cadena : std::as_const(recibidas)) {
        if (!cadena.error.isEmpty() || cadena.versiones.size() != 1)
            continue;
        const PeticionesMotor::VersionCadena &v = cadena.versiones.first();
        // What a piece adds to its content, compressed or not: a margin.
        if (v.tamanoReal < PlanArchivo::PiezaPequena && v.piezas.size() == 1 && v.piezas.first().size() == 64)
            piezas.append({v.piezas.first(), v.tamanoReal + 1024});
    }
    if (m_lectura)
        m_lectura->Anunciar(piezas);
    m_loteRecibido = std::move(recibidas);
    return true;
}

bool PlanificadorRestauracion::SiguienteCadena(PeticionesMotor::Cadena *cadena)
{
    while (m_siguienteCadena >= m_cadenas.size()) {
        if (!RecibirLote(true))
            return false;
        m_cadenas = std::move(*m_loteRecibido);
        m_loteRecibido.reset();
        m_siguienteCadena = 0;
        // The one after it is asked for now, not sooner: two batches at most
        // are held at once.
        PedirLote();
    }
    *cadena = m_cadenas[m_siguienteCadena++];
    return true;
}

bool PlanificadorRestauracion::AbrirCarpeta(
    const QStringList &carpetas, DestinoRestauracion::Carpeta *salida, QString *motivo)
{
    if (!m_carpetaActual.Valida() || carpetas != m_carpetaAbierta) {
        m_carpetaActual = m_destino->Abrir(carpetas, motivo);
        m_carpetaAbierta = carpetas;
        if (!m_carpetaActual.Valida()) {
            m_carpetaAbierta.clear();
            return false;
        }
        // Before the first file of this run goes in: what is under a
        // temporary name now was left by a run that was killed. Once per
        // folder, however it is reached: later, the temporary files there
        // are this run's own.
        struct stat st
        {
        };
        if (::fstat(m_carpetaActual.Fd(), &st) == 0 && m_limpias.insert({quint64(st.st_dev), quint64(st.st_ino)}).second
            && !m_carpetaActual.Nueva())
            DestinoRestauracion::QuitarRestos(m_carpetaActual);
    }
    if (salida) {
        *salida = DestinoRestauracion::Carpeta(::dup(m_carpetaActual.Fd()));
        if (!salida->Valida()) {
            *motivo = QStringLiteral("no se puede abrir la carpeta de destino");
            return false;
        }
    }
    return true;
}

void PlanificadorRestauracion::SoltarCarpeta()
{
    m_carpetaActual = DestinoRestauracion::Carpeta();
    m_carpetaAbierta.clear();
}

PlanArchivo *PlanificadorRestauracion::Planificar(const PeticionesMotor::Cadena &cadena)
{
    QString ruta = cadena.ruta;
    auto error = [&](const QString &texto) -> PlanArchivo * {
        m_cuenta.Fallido(ruta, texto);
        m_cuenta.Progreso();
        return nullptr;
    };
    if (!cadena.error.isEmpty())
        return error(cadena.error);
    if (!RutaAlmacenada::Decodificar(cadena.ruta, &ruta))
        return error(QStringLiteral("la ruta registrada no es válida"));
    QStringList componentes;
    QString motivo;
    if (!RutaAlmacenada::Componentes(RutaAlmacenada::RutaDisco(ruta), &componentes, &motivo))
        return error(QStringLiteral("no se restaura: %1").arg(motivo));

    auto plan = std::make_unique<PlanArchivo>();
    plan->ruta = ruta;
    plan->nombre = componentes.takeLast();
    plan->carpetas = componentes;
    const QString raiz = m_destino->Raiz();
    plan->destino = raiz + (raiz.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/"))
        + (componentes + QStringList {plan->nombre}).join(QLatin1Char('/'));

    if (cadena.versiones.isEmpty() || cadena.versiones.size() > 2
        || cadena.versiones.first().tipo != ComunTrabajos::Completa)
        return error(QStringLiteral("el servicio no dio las versiones del archivo"));
    plan->version = cadena.versiones.last();
    plan->diferencial = cadena.versiones.size() == 2;
    if (plan->diferencial) {
        plan->base = cadena.versiones.first();
        if (plan->version.tipo != ComunTrabajos::Diferencial)
            return error(QStringLiteral("el servicio no dio las versiones del archivo"));
    }
    const mode_t clase = mode_t(plan->version.atributos) & S_IFMT;
    plan->enlace = S_ISLNK(clase);
    plan->fifo = S_ISFIFO(clase);
    if ((clase != 0 && !plan->enlace && !plan->fifo && !S_ISREG(clase))
        || ((plan->enlace || plan->fifo) && plan->diferencial))
        return error(QStringLiteral("el tipo de archivo registrado no es válido"));
    for (const PeticionesMotor::VersionCadena &v : cadena.versiones) {
        if (v.idClave != m_idClave)
            return error(QStringLiteral("se cifró con otra clave criptográfica; con la clave actual no se puede "
                                        "descifrar"));
    }
    // A link takes none: only what a regular file recorded is given.
    if (!plan->version.extendidos.isEmpty() && !plan->enlace && !plan->fifo
        && (!p.opciones || p.opciones->ConservarAtributos()) && m_extendidos) {
        plan->extendidos = m_extendidos(plan->version.extendidos, &motivo);
        if (!plan->extendidos)
            return error(motivo);
    }

    if (!AbrirCarpeta(plan->carpetas, nullptr, &motivo))
        return error(QStringLiteral("no se restaura en %1: %2").arg(plan->destino, motivo));
    // In a folder this restore made, nothing is there but what it put there
    // itself, and each path of a copy comes once.
    switch (m_carpetaActual.Nueva() ? DestinoRestauracion::Estado::NoExiste
                                    : DestinoRestauracion::Consultar(m_carpetaActual, plan->nombre)) {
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
                m_puente.Llamar([&] { sobrescribir = p.pregunta(mostrado); });
            }
            if (!sobrescribir) {
                m_cuenta.Omitido(plan->destino, plan->version.tamanoReal);
                return nullptr;
            }
        }
        break;
    }

    PlanArchivo *pl = plan.get();
    pl->peso = qint64(sizeof(PlanArchivo)) + 2 * (pl->ruta.size() + pl->destino.size() + pl->nombre.size())
        + 64 * pl->carpetas.size()
        + qint64(sizeof(TurnoPiezas::Escritura) + 80) * (pl->version.piezas.size() + pl->base.piezas.size());
    m_bytesPlanes += pl->peso;
    m_planes.emplace(pl, std::move(plan));
    auto encolar = [&](const PeticionesMotor::VersionCadena &v, PlanArchivo::Salida salida) -> bool {
        for (const QString &linea : v.piezas) {
            TurnoPiezas::Escritura e;
            e.plan = pl;
            e.salida = salida;
            if (!LeerTramo(linea, &e)) {
                pl->Fallar(QStringLiteral("la lista de piezas de la versión no es válida"));
                return false;
            }
            m_porPedir.push_back(std::move(e));
        }
        return true;
    };
    if (pl->diferencial) {
        QDir().mkpath(p.rutaTmp);
        pl->archivoBase = std::make_unique<QTemporaryFile>(QDir(p.rutaTmp).filePath(QStringLiteral("base-XXXXXX")));
        pl->archivoDelta = std::make_unique<QTemporaryFile>(QDir(p.rutaTmp).filePath(QStringLiteral("delta-XXXXXX")));
        if (!pl->archivoBase->open() || !pl->archivoDelta->open()) {
            pl->Fallar(QStringLiteral("no se pueden crear archivos temporales en \"%1\"").arg(p.rutaTmp));
            pl->cerrado = true;
            return pl;
        }
        if (!encolar(pl->base, PlanArchivo::Salida::Base) || !encolar(pl->version, PlanArchivo::Salida::Delta))
            m_porPedir.clear();
    } else {
        pl->resumen = std::make_unique<ResumenContenido>();
        if (!encolar(pl->version, PlanArchivo::Salida::Final))
            m_porPedir.clear();
    }
    if (m_porPedir.empty())
        pl->cerrado = true;
    return pl;
}

TurnoPiezas::Escritura PlanificadorRestauracion::TomarPorPedir()
{
    TurnoPiezas::Escritura e = std::move(m_porPedir.front());
    m_porPedir.pop_front();
    return e;
}

PlanArchivo *PlanificadorRestauracion::Buscar(const void *dueno) const
{
    const auto it = m_planes.find(dueno);
    return it == m_planes.end() ? nullptr : it->second.get();
}

void PlanificadorRestauracion::Quitar(PlanArchivo *plan)
{
    m_bytesPlanes -= plan->peso;
    m_planes.erase(plan);
}

void PlanificadorRestauracion::DescartarTodos()
{
    for (const auto &[clave, plan] : m_planes) {
        if (plan->temporal)
            DestinoRestauracion::Descartar(plan->carpeta, *plan->temporal);
    }
    m_planes.clear();
    m_bytesPlanes = 0;
}

} // namespace nuvex

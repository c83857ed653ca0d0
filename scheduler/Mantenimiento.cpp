#include "scheduler/Mantenimiento.h"

#include "common/Utilidades.h"
#include "dao/ErrorDao.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/motor/CacheArchivos.h"
#include "scheduler/ArgumentosProgramador.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const QString Programador = QStringLiteral("PROGRAMADOR");

// True when `interior` is `carpeta` or lies below it (both absolute, clean).
bool Contiene(const QString &carpeta, const QString &interior)
{
    if (carpeta.isEmpty() || interior.isEmpty())
        return false;
    const QString a = QDir::cleanPath(carpeta);
    const QString b = QDir::cleanPath(interior);
    return b == a || b.startsWith(a == QLatin1String("/") ? a : a + QLatin1Char('/'));
}

// A failure of the housekeeping's own file work.
struct FalloArchivos
{
    int numero;
    QString descripcion;

    static FalloArchivos DeErrno()
    {
        const int e = errno;
        return {e, QString::fromLocal8Bit(std::strerror(e))};
    }
};

// How every folder of the purge is opened: never through a link.
constexpr int AbrirCarpeta = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// An open descriptor, closed with its owner.
struct Descriptor
{
    explicit Descriptor(int valor)
        : fd(valor)
    {
    }
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    bool Valido() const { return fd >= 0; }
    int fd;
};

// The names in an opened folder ("." and ".." left out), read in full
// before anything in it changes.
std::vector<std::string> Entradas(int carpeta)
{
    const int copia = ::dup(carpeta);
    if (copia < 0)
        throw FalloArchivos::DeErrno();
    DIR *dir = ::fdopendir(copia);
    if (!dir) {
        const FalloArchivos f = FalloArchivos::DeErrno();
        ::close(copia);
        throw f;
    }
    // The copy shares its offset with the original: start from the top.
    ::rewinddir(dir);
    std::vector<std::string> nombres;
    errno = 0;
    while (const dirent *e = ::readdir(dir)) {
        const std::string nombre = e->d_name;
        if (nombre != "." && nombre != "..")
            nombres.push_back(nombre);
        errno = 0;
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) {
        errno = error;
        throw FalloArchivos::DeErrno();
    }
    return nombres;
}

// Removes `nombre` from the opened folder `carpeta`: a file or link itself,
// a folder with all it holds, each folder opened without following a link.
void BorrarEntrada(int carpeta, const std::string &nombre)
{
    struct stat datos
    {
    };
    if (::fstatat(carpeta, nombre.c_str(), &datos, AT_SYMLINK_NOFOLLOW) != 0)
        throw FalloArchivos::DeErrno();
    if (S_ISDIR(datos.st_mode)) {
        {
            const Descriptor sub(::openat(carpeta, nombre.c_str(), AbrirCarpeta));
            if (!sub.Valido())
                throw FalloArchivos::DeErrno();
            for (const std::string &entrada : Entradas(sub.fd))
                BorrarEntrada(sub.fd, entrada);
        }
        if (::unlinkat(carpeta, nombre.c_str(), AT_REMOVEDIR) != 0)
            throw FalloArchivos::DeErrno();
    } else if (::unlinkat(carpeta, nombre.c_str(), 0) != 0) {
        throw FalloArchivos::DeErrno();
    }
}

} // namespace

Mantenimiento::Mantenimiento(ContextoProgramador &contexto)
    : m_ctx(contexto)
{
}

void Mantenimiento::LogError(const QString &prefijo, const QString &operacion, int numero, const QString &descripcion,
    const QString &separador) const
{
    m_ctx.Log(prefijo + operacion + QStringLiteral(": ") + QString::number(numero) + separador + descripcion);
}

// ---------------------------------------------------------------------------
// Post-update operations.

bool Mantenimiento::OperacionesActualiza()
{
    const QString master = m_ctx.ArchivoMaster();
    const double marca
        = ValorAjuste(Utilidades::LeerIni(Programador, QStringLiteral("Actualizado"), master), 0, -1e300);
    if (marca == 0)
        return true;
    try {
        const QString fecha = Utilidades::LeerIni(Programador, QStringLiteral("FHActualizado"), master);
        m_ctx.Log(QStringLiteral("Salvix actualizado desde última ejecución"));

        nuvex::Registro registro;
        registro.setBD(m_ctx.bd);
        registro.setDescripcion(QStringLiteral("Actualización de Salvix ") + fecha);
        registro.setCodigo(QStringLiteral("1") + QStringLiteral("015"));
        auto entrada = std::make_shared<nuvex::EntradaRegistro>();
        entrada->setTexto(QStringLiteral("Los módulos de cliente de Salvix fueron actualizados a una nueva versión"));
        registro.AgregarEntrada(entrada);
        registro.Guardar();

        const QString lista = Utilidades::AgregarSeparador(m_ctx.carpetaPrograma, QLatin1Char('/'))
            + QStringLiteral("ActualizaCentrales.ini");
        if (Utilidades::EsArchivo(lista) || QFileInfo(lista).isSymLink()) {
            // The list names the hosts that receive the account's password:
            // only a file of the installation's own user is taken.
            const QString motivo = MotivoRechazoListaHosts(lista, m_ctx.carpetaPrograma);
            const bool importada = motivo.isEmpty() && m_ctx.config->ImportarHosts(lista);
            m_ctx.Log(importada ? QStringLiteral("Se actualizó la listra de centrales conocidos")
                                : QStringLiteral("Error tratando de actualizar centrales conocidos"));
            if (!motivo.isEmpty())
                m_ctx.Log(motivo);
            QFile::remove(lista);
        }

        RevisarEstructuraBD();

        if (!Utilidades::EscribirIni(Programador, QStringLiteral("Actualizado"), QStringLiteral("0"), master))
            return false;
        if (!Utilidades::EscribirIni(
                Programador, QStringLiteral("FHPostActualizado"), Utilidades::TextoIni(m_ctx.Ahora()), master))
            return false;
        return true;
    } catch (const nuvex::Error &) {
        return false;
    } catch (const dao::ErrorDao &) {
        return false;
    }
}

QString Mantenimiento::MotivoRechazoListaHosts(const QString &archivo, const QString &carpetaPrograma)
{
    struct stat datos
    {
    };
    if (lstat(archivo.toLocal8Bit().constData(), &datos) != 0)
        return QStringLiteral("No se puede leer \"%1\".").arg(archivo);
    if (!S_ISREG(datos.st_mode))
        return QStringLiteral("\"%1\" no es un archivo normal.").arg(archivo);
    struct stat carpeta
    {
    };
    if (stat(carpetaPrograma.toLocal8Bit().constData(), &carpeta) != 0)
        return QStringLiteral("No se puede leer la carpeta \"%1\".").arg(carpetaPrograma);
    if (datos.st_uid != carpeta.st_uid)
        return QStringLiteral("\"%1\" no pertenece al usuario de la instalación.").arg(archivo);
    if ((datos.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("\"%1\" lo pueden modificar otros usuarios.").arg(archivo);
    return {};
}

void Mantenimiento::RevisarEstructuraBD()
{
    const QString tabla = QStringLiteral("FICHERO_VERSION");
    try {
        if (Utilidades::ExisteObjetoEnColeccion(m_ctx.bd->Campos(tabla), QStringLiteral("contador")))
            return;
        // The new field and its value go together: a field left without its
        // value would never be filled by a later check.
        m_ctx.bd->Ejecutar(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            m_ctx.bd->AgregarCampo(tabla, QStringLiteral("Contador"), dao::TipoCampo::Largo);
            m_ctx.bd->Ejecutar(QStringLiteral("update fichero_version set contador=3"));
            m_ctx.bd->Ejecutar(QStringLiteral("COMMIT"));
        } catch (...) {
            try {
                m_ctx.bd->Ejecutar(QStringLiteral("ROLLBACK"));
            } catch (const dao::ErrorDao &) {
            }
            throw;
        }
    } catch (const dao::ErrorDao &e) {
        LogError(QStringLiteral("Error en "), QStringLiteral("RevisarEstructuraBD"), e.Numero(), e.Descripcion(),
            QStringLiteral(" : "));
    }
}

// ---------------------------------------------------------------------------
// Compaction.

void Mantenimiento::CompactarBD()
{
    const QString ruta = m_ctx.RutaBD();
    m_ctx.bd.reset();
    try {
        m_ctx.Log(QStringLiteral("Compactando BD en ") + ruta);
        // In place: the file is never deleted or renamed, so a process that
        // has it open keeps the very database; while one holds it busy the
        // compaction fails and nothing changes.
        dao::Database::Compactar(ruta);
        m_ctx.bd = dao::Database::Abrir(ruta);
        m_ctx.Log(QStringLiteral("Compactación OK"));
    } catch (const dao::ErrorDao &e) {
        LogError(QStringLiteral("Error en "), QStringLiteral("CompactarBD"), e.Numero(), e.Descripcion());
    }
    if (!m_ctx.bd) {
        // The service goes on only with its database: the caller ends it
        // when this open fails too.
        m_ctx.bd = dao::Database::Abrir(ruta);
    }
}

// ---------------------------------------------------------------------------
// Housekeeping instance.

void Mantenimiento::EjecutarBasurero()
{
    if (!m_ctx.lanzador->IniciarSeparado(
            m_ctx.ejecutable, {ArgumentosProgramador::ArgumentoBasurero}, m_ctx.carpetaPrograma)) {
        LogError(QStringLiteral("Error en "), QStringLiteral("EjecutarBasurero"), ENOEXEC,
            QStringLiteral("no se pudo iniciar \"%1\"").arg(m_ctx.ejecutable));
        return;
    }
    m_ultimoBasurero = m_ctx.Ahora();
}

bool Mantenimiento::BasureroPendiente() const
{
    if (!m_ultimoBasurero.isValid())
        return true;
    const qint64 periodo = static_cast<qint64>(LeerBasureroPeriodo() * 3600.0 * 1000.0);
    return m_ultimoBasurero < m_ctx.Ahora().addMSecs(-periodo);
}

double Mantenimiento::ValorAjuste(const QString &texto, double defecto, double minimo)
{
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty())
        return defecto;
    QString numero = limpio;
    numero.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double valor = numero.toDouble(&ok);
    if (!ok || !std::isfinite(valor))
        return defecto;
    return valor < minimo ? minimo : valor;
}

double Mantenimiento::LeerHorasBasura() const
{
    return ValorAjuste(Utilidades::LeerIni(Programador, QStringLiteral("HorasBasura"), m_ctx.ArchivoMaster()),
        HorasBasuraDefecto, HorasBasuraMinimo);
}

double Mantenimiento::LeerBasureroPeriodo() const
{
    return ValorAjuste(Utilidades::LeerIni(Programador, QStringLiteral("BasureroPeriodo"), m_ctx.ArchivoMaster()),
        BasureroPeriodoDefecto, BasureroPeriodoMinimo);
}

void Mantenimiento::EjecutarLimpieza()
{
    BasureroTMP();
    BasureroCache();
}

QString Mantenimiento::MotivoRechazoCarpetaTmp(
    const QString &carpeta, const QString &carpetaPrograma, const QString &carpetaDatos)
{
    if (carpeta.trimmed().isEmpty())
        return QStringLiteral("no hay carpeta temporal configurada");
    if (!QDir::isAbsolutePath(carpeta))
        return QStringLiteral("la carpeta temporal \"%1\" no es una ruta absoluta").arg(carpeta);
    const QFileInfo info(carpeta);
    if (info.isSymLink())
        return QStringLiteral("la carpeta temporal \"%1\" es un enlace").arg(carpeta);
    if (!info.isDir())
        return QStringLiteral("la carpeta temporal \"%1\" no existe").arg(carpeta);
    const QString limpia = QDir::cleanPath(carpeta);
    if (limpia == QLatin1String("/") || Contiene(limpia, carpetaPrograma) || Contiene(limpia, carpetaDatos)
        || Contiene(limpia, QDir::homePath()))
        return QStringLiteral("la carpeta temporal \"%1\" contiene otras carpetas de la instalación").arg(carpeta);
    return {};
}

void Mantenimiento::BasureroTMP()
{
    m_ctx.Log(QStringLiteral("Ejecución de BasureroTMP"));
    const QString tmp = m_ctx.config ? m_ctx.config->RutaTmp() : QString();
    const QString master = m_ctx.ArchivoMaster();
    const qsizetype barra = master.lastIndexOf(QLatin1Char('/'));
    const QString datos = barra < 0 ? QString() : master.left(barra);
    const QString motivo = MotivoRechazoCarpetaTmp(tmp, m_ctx.carpetaPrograma, datos);
    if (!motivo.isEmpty()) {
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroTMP"), EINVAL, motivo);
        return;
    }
    try {
        // The folder is opened once, without following a link (one may have
        // replaced it since the check), and every step below works relative
        // to an opened folder: a name swapped for a link meanwhile is refused,
        // never followed out of the temporary folder.
        const Descriptor carpeta(::open(QFile::encodeName(tmp).constData(), AbrirCarpeta));
        if (!carpeta.Valido())
            throw FalloArchivos::DeErrno();
        for (const std::string &nombre : Entradas(carpeta.fd)) {
            struct stat datosEntrada
            {
            };
            if (::fstatat(carpeta.fd, nombre.c_str(), &datosEntrada, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno == ENOENT)
                    continue; // gone since the listing
                throw FalloArchivos::DeErrno();
            }
            // Only real sub-folders: a link in the folder is one of its files,
            // and those are never touched.
            if (S_ISDIR(datosEntrada.st_mode))
                PurgarSubcarpeta(carpeta.fd, nombre);
        }
    } catch (const FalloArchivos &f) {
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroTMP"), f.numero, f.descripcion);
    }
}

void Mantenimiento::PurgarCarpetaTmp(const QString &carpeta)
{
    const QFileInfo info(carpeta);
    const Descriptor padre(::open(QFile::encodeName(info.absolutePath()).constData(), AbrirCarpeta & ~O_NOFOLLOW));
    if (!padre.Valido()) {
        const FalloArchivos f = FalloArchivos::DeErrno();
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroTMP"), f.numero, f.descripcion);
        return;
    }
    PurgarSubcarpeta(padre.fd, QFile::encodeName(info.fileName()).toStdString());
}

void Mantenimiento::PurgarSubcarpeta(int padre, const std::string &nombre)
{
    try {
        const Descriptor carpeta(::openat(padre, nombre.c_str(), AbrirCarpeta));
        if (!carpeta.Valido())
            throw FalloArchivos::DeErrno();
        const qint64 edad = static_cast<qint64>(LeerHorasBasura() * 3600.0 * 1000.0);
        const QDateTime limite = m_ctx.Ahora().addMSecs(-edad);
        bool quedaAlguno = false;
        for (const std::string &entrada : Entradas(carpeta.fd)) {
            struct stat datos
            {
            };
            // A link is judged by itself, never by what it points at.
            if (::fstatat(carpeta.fd, entrada.c_str(), &datos, AT_SYMLINK_NOFOLLOW) != 0)
                throw FalloArchivos::DeErrno();
            if (S_ISDIR(datos.st_mode))
                continue;
            const QDateTime modificado = QDateTime::fromMSecsSinceEpoch(
                static_cast<qint64>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000);
            if (modificado < limite) {
                // unlinkat removes a link itself, never its target.
                if (::unlinkat(carpeta.fd, entrada.c_str(), 0) != 0)
                    throw FalloArchivos::DeErrno();
            } else {
                quedaAlguno = true;
            }
        }
        if (!quedaAlguno) {
            for (const std::string &entrada : Entradas(carpeta.fd))
                BorrarEntrada(carpeta.fd, entrada);
            // A link swapped in for the folder since it was opened is not a
            // folder: the removal fails and nothing it points at is touched.
            if (::unlinkat(padre, nombre.c_str(), AT_REMOVEDIR) != 0)
                throw FalloArchivos::DeErrno();
        }
    } catch (const FalloArchivos &f) {
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroTMP"), f.numero, f.descripcion);
    }
}

void Mantenimiento::BasureroCache()
{
    m_ctx.Log(QStringLiteral("Ejecución de BasureroCache"));
    try {
        nuvex::CacheArchivos cache;
        cache.setBD(m_ctx.bd);
        cache.setRutaCache(m_ctx.config ? m_ctx.config->RutaCache() : QString());
        cache.MantenimientoCache();
    } catch (const nuvex::Error &e) {
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroCache"), e.Numero(), e.Descripcion());
    } catch (const dao::ErrorDao &e) {
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroCache"), e.Numero(), e.Descripcion());
    }
}

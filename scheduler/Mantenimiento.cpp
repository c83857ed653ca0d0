#include "scheduler/Mantenimiento.h"

#include "common/Utilidades.h"
#include "dao/ErrorDao.h"
#include "nuvex/base/Error.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/motor/CacheArchivos.h"
#include "scheduler/ArgumentosProgramador.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const QString Programador = QStringLiteral("PROGRAMADOR");

fs::path Ruta(const QString &texto)
{
    return fs::path(texto.toStdString());
}

// The moment a directory entry was last changed, by its own inode (a link
// is judged by itself, never by what it points at).
QDateTime ModificadoSinSeguir(const fs::path &ruta, std::error_code &error)
{
    struct stat datos
    {
    };
    if (lstat(ruta.c_str(), &datos) != 0) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(datos.st_mtim.tv_sec) * 1000 + datos.st_mtim.tv_nsec / 1000000);
}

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
};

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
    std::error_code error;
    fs::directory_iterator it(Ruta(tmp), error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        std::error_code tipo;
        // Only real sub-folders: a link in the folder is one of its files,
        // and those are never touched.
        if (it->symlink_status(tipo).type() == fs::file_type::directory)
            PurgarCarpetaTmp(QString::fromStdString(it->path().string()));
    }
    if (error)
        LogError(QStringLiteral("ERROR en "), QStringLiteral("BasureroTMP"), error.value(),
            QString::fromStdString(error.message()));
}

void Mantenimiento::PurgarCarpetaTmp(const QString &carpeta)
{
    try {
        bool quedaAlguno = false;
        std::error_code error;
        fs::directory_iterator it(Ruta(carpeta), error);
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::error_code e;
            const fs::file_type tipo = it->symlink_status(e).type();
            if (e)
                throw FalloArchivos {e.value(), QString::fromStdString(e.message())};
            if (tipo == fs::file_type::directory)
                continue;
            const QDateTime modificado = ModificadoSinSeguir(it->path(), e);
            if (e)
                throw FalloArchivos {e.value(), QString::fromStdString(e.message())};
            const qint64 edad = static_cast<qint64>(LeerHorasBasura() * 3600.0 * 1000.0);
            if (modificado < m_ctx.Ahora().addMSecs(-edad)) {
                // remove() unlinks a link itself, never its target.
                if (!fs::remove(it->path(), e) || e)
                    throw FalloArchivos {e.value(), QString::fromStdString(e.message())};
            } else {
                quedaAlguno = true;
            }
        }
        if (error)
            throw FalloArchivos {error.value(), QString::fromStdString(error.message())};
        if (!quedaAlguno) {
            // remove_all removes links found inside as links, without
            // descending into what they point at.
            fs::remove_all(Ruta(carpeta), error);
            if (error)
                throw FalloArchivos {error.value(), QString::fromStdString(error.message())};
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

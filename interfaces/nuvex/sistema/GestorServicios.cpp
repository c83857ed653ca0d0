#include "nuvex/sistema/GestorServicios.h"

#include "plataforma/EscrituraAtomica.h"
#include "plataforma/LanzadorProcesos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <optional>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

namespace {

// A path as one quoted word of a systemd command line: "\" and the quote are
// escaped, "%" (specifiers) and "$" (variables) doubled.
QString Citar(const QString &ruta)
{
    QString s;
    for (const QChar c : ruta) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            s += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || c == QLatin1Char('$'))
            s += c;
        s += c;
    }
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The owner of a file or folder, when it can be read.
std::optional<uid_t> Propietario(const QString &ruta)
{
    struct stat datos
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0)
        return std::nullopt;
    return datos.st_uid;
}

// True when no account but `cuenta` (or root) can change the file or folder:
// a service runs whatever its unit names, at every boot, so a program that
// another account could replace, or put in place through its folder, would
// run with the service's rights.
bool SoloLoEscribe(const QString &ruta, uid_t cuenta)
{
    struct stat datos
    {
    };
    if (::stat(QFile::encodeName(ruta).constData(), &datos) != 0)
        return false;
    return (datos.st_uid == cuenta || datos.st_uid == 0) && (datos.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString CarpetaConfiguracion()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

GestorServicios::GestorServicios()
    : m_usuario(::geteuid() != 0)
{
    m_carpetaUnidades = qEnvironmentVariable("SALVIX_UNIDADES_SYSTEMD");
    if (m_carpetaUnidades.isEmpty())
        m_carpetaUnidades = m_usuario ? CarpetaConfiguracion() + QStringLiteral("/systemd/user")
                                      : QStringLiteral("/etc/systemd/system");
    m_systemctl = qEnvironmentVariable("SALVIX_SYSTEMCTL");
    if (m_systemctl.isEmpty())
        m_systemctl = QStringLiteral("/usr/bin/systemctl");
    m_loginctl = qEnvironmentVariable("SALVIX_LOGINCTL");
    if (m_loginctl.isEmpty())
        m_loginctl = QStringLiteral("/usr/bin/loginctl");
}

QString GestorServicios::CuentaActual()
{
    const passwd *cuenta = ::getpwuid(::geteuid());
    return cuenta ? QString::fromLocal8Bit(cuenta->pw_name) : QString::number(::geteuid());
}

bool GestorServicios::Resultado(bool valor, bool &ok)
{
    ok = valor;
    if (valor)
        m_textoError.clear();
    return valor;
}

bool GestorServicios::NombreValido(const QString &servicio)
{
    static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9_.@-]{1,200}$"));
    if (valido.match(servicio).hasMatch() && servicio != QLatin1String(".") && servicio != QLatin1String(".."))
        return true;
    m_textoError = QStringLiteral("\"%1\" no es un nombre de servicio válido.").arg(servicio);
    return false;
}

bool GestorServicios::Systemctl(const QStringList &argumentos)
{
    QStringList todos;
    if (m_usuario)
        todos << QStringLiteral("--user");
    todos << argumentos;
    return Ejecutar(m_systemctl, QStringLiteral("systemctl"), todos);
}

bool GestorServicios::Ejecutar(const QString &programa, const QString &nombre, const QStringList &argumentos)
{
    const plataforma::ResultadoProceso r
        = plataforma::LanzadorProcesos::Actual()->Ejecutar(programa, argumentos, 60000);
    if (r.Exito())
        return true;
    // What the program said is the reason a user needs (no systemd running,
    // no session bus, a refused request), on one line.
    QString detalle = r.estado == plataforma::ResultadoProceso::Estado::NoIniciado
        ? r.error
        : QString::fromUtf8(r.errores).simplified();
    if (detalle.isEmpty())
        detalle = r.estado == plataforma::ResultadoProceso::Estado::Terminado
            ? QStringLiteral("terminó con el código %1").arg(r.codigoSalida)
            : r.error;
    QStringList mostrados = argumentos;
    mostrados.removeAll(QStringLiteral("--user"));
    m_textoError = QStringLiteral("%1 %2 falló: %3").arg(nombre, mostrados.join(QLatin1Char(' ')), detalle);
    return false;
}

QString GestorServicios::ArchivoUnidad(const QString &servicio) const
{
    return QDir(m_carpetaUnidades).filePath(servicio + QStringLiteral(".service"));
}

QString GestorServicios::TextoUnidad(const QString &servicio, const QString &programa) const
{
    Q_UNUSED(servicio)
    // A system unit runs as the owner of the installation (the program's
    // folder), never as root unless root owns it: the service writes the
    // common data folder and runs the copies with that account's rights.
    QString usuario;
    struct stat carpeta
    {
    };
    if (!m_usuario && ::stat(QFile::encodeName(QFileInfo(programa).absolutePath()).constData(), &carpeta) == 0
        && carpeta.st_uid != 0) {
        const passwd *cuenta = ::getpwuid(carpeta.st_uid);
        static const QRegularExpression nombreSeguro(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
        const QString nombre = cuenta ? QString::fromLocal8Bit(cuenta->pw_name) : QString();
        usuario = nombreSeguro.match(nombre).hasMatch() ? nombre : QString::number(carpeta.st_uid);
    }
    // After the network and the remote file systems: at a shutdown the
    // service stops before them, and its shut-down copies still need them,
    // for as long as they take.
    return QStringLiteral("[Unit]\n"
                          "Description=%1\n"
                          "Wants=network-online.target\n"
                          "After=network-online.target remote-fs.target\n"
                          "\n"
                          "[Service]\n"
                          "Type=simple\n"
                          "ExecStart=%2\n"
                          "%3"
                          "KillMode=process\n"
                          "TimeoutStopSec=%4\n"
                          "\n"
                          "[Install]\n"
                          "WantedBy=%5\n")
        .arg(Descripcion, Citar(programa), usuario.isEmpty() ? QString() : QStringLiteral("User=%1\n").arg(usuario),
            TiempoParada, m_usuario ? QStringLiteral("default.target") : QStringLiteral("multi-user.target"));
}

bool GestorServicios::InstalarPrograma(const QString &programa, bool &ok)
{
    const QFileInfo info(programa);
    if (!QDir::isAbsolutePath(programa) || !info.isFile() || !info.isExecutable()) {
        m_textoError = QStringLiteral("\"%1\" no es un programa que se pueda ejecutar.").arg(programa);
        return Resultado(false, ok);
    }
    if (programa.contains(QLatin1Char('\n')) || programa.contains(QLatin1Char('\r'))) {
        m_textoError = QStringLiteral("La ruta del programa contiene saltos de línea.");
        return Resultado(false, ok);
    }
    const QString absoluto = info.absoluteFilePath();
    // The account the service will run as: this one for a user unit, the
    // owner of the installation for a system unit (see TextoUnidad).
    const uid_t cuenta = m_usuario ? ::geteuid() : Propietario(info.absolutePath()).value_or(0);
    for (const QString &ruta : {absoluto, info.absolutePath()}) {
        if (!SoloLoEscribe(ruta, cuenta)) {
            m_textoError = QStringLiteral("\"%1\" puede modificarlo otro usuario: el servicio no se instala desde ahí.")
                               .arg(ruta);
            return Resultado(false, ok);
        }
    }
    m_programa = absoluto;
    return Resultado(true, ok);
}

bool GestorServicios::InstalarServicio(const QString &servicio, bool &ok)
{
    if (!NombreValido(servicio))
        return Resultado(false, ok);
    if (m_programa.isEmpty()) {
        m_textoError = QStringLiteral("No se indicó el programa del servicio.");
        return Resultado(false, ok);
    }
    if (!QDir().mkpath(m_carpetaUnidades)) {
        m_textoError = QStringLiteral("No se puede crear la carpeta \"%1\".").arg(m_carpetaUnidades);
        return Resultado(false, ok);
    }
    QString error;
    if (!plataforma::EscrituraAtomica::Reemplazar(
            ArchivoUnidad(servicio), TextoUnidad(servicio, m_programa).toUtf8(), &error)) {
        m_textoError = QStringLiteral("No se puede escribir la unidad del servicio: %1").arg(error);
        return Resultado(false, ok);
    }
    const QString unidad = servicio + QStringLiteral(".service");
    const bool recargado = Systemctl({QStringLiteral("daemon-reload")});
    if (recargado && Systemctl({QStringLiteral("enable"), unidad}))
        return Resultado(true, ok);
    // A unit nothing enabled would only look installed. The reason given is
    // the failure's: the clean-up's own reload may fail as well.
    const QString motivo = m_textoError;
    const bool borrado = QFile::remove(ArchivoUnidad(servicio));
    if (borrado && recargado)
        Systemctl({QStringLiteral("daemon-reload")});
    m_textoError
        = borrado ? motivo : motivo + QStringLiteral(" No se pudo borrar \"%1\".").arg(ArchivoUnidad(servicio));
    return Resultado(false, ok);
}

bool GestorServicios::IniciarServicio(const QString &servicio, bool &ok)
{
    if (!NombreValido(servicio))
        return Resultado(false, ok);
    return Resultado(Systemctl({QStringLiteral("start"), servicio + QStringLiteral(".service")}), ok);
}

bool GestorServicios::DetenerServicio(const QString &servicio, bool &ok)
{
    if (!NombreValido(servicio))
        return Resultado(false, ok);
    return Resultado(Systemctl({QStringLiteral("stop"), servicio + QStringLiteral(".service")}), ok);
}

bool GestorServicios::DesinstalarServicio(const QString &servicio, bool &ok)
{
    if (!NombreValido(servicio))
        return Resultado(false, ok);
    const QString archivo = ArchivoUnidad(servicio);
    if (!QFileInfo::exists(archivo)) {
        m_textoError = QStringLiteral("El servicio \"%1\" no está instalado.").arg(servicio);
        return Resultado(false, ok);
    }
    // Disabled first: systemd must still know the unit to remove its links.
    if (!Systemctl({QStringLiteral("disable"), servicio + QStringLiteral(".service")}))
        return Resultado(false, ok);
    if (!QFile::remove(archivo)) {
        m_textoError = QStringLiteral("No se puede borrar \"%1\".").arg(archivo);
        return Resultado(false, ok);
    }
    return Resultado(Systemctl({QStringLiteral("daemon-reload")}), ok);
}

bool GestorServicios::MantenerSinSesion(bool &ok)
{
    if (!m_usuario)
        return Resultado(true, ok);
    return Resultado(
        Ejecutar(m_loginctl, QStringLiteral("loginctl"), {QStringLiteral("enable-linger"), CuentaActual()}), ok);
}

} // namespace nuvex

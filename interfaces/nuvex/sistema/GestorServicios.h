#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace nuvex {

// Installs, starts and removes the scheduler as a systemd service.
//
// InstalarPrograma names the program the service runs (an absolute path of
// an executable file that, like its folder, no account but root and the one
// the service runs as can write); InstalarServicio then writes "<service>.service" into
// the unit folder, with that path quoted as ExecStart and KillMode=process
// (stopping the service ends the scheduler only, never a copy it started),
// ordered after the network and the remote file systems, with a stop timeout
// that leaves time for the shut-down copies and, as a system unit, running as
// the owner of the program's folder unless that is root; and enables it (a
// unit that systemd did not take is removed again, so that no unit is left
// that nothing enabled); IniciarServicio and DetenerServicio start and stop
// it; DesinstalarServicio disables it and removes its unit file.
//
// A user unit runs only while its account has a session, unless the account
// lingers: MantenerSinSesion asks loginctl for that ("enable-linger"), and
// does nothing for a system unit.
//
// A system unit (folder /etc/systemd/system) when the process runs as root,
// else a user unit ("<config home>/systemd/user", "systemctl --user"). The
// unit folder and the systemctl and loginctl programs are settings: the
// environment variables SALVIX_UNIDADES_SYSTEMD, SALVIX_SYSTEMCTL and
// SALVIX_LOGINCTL override the defaults, and the setters override both. Both
// programs are run through plataforma::LanzadorProcesos, with an argument
// list; a failure's TextoError carries what the program said.
//
// Every call reports success in `ok` and answers the same value; a failure
// leaves its reason in TextoError. Service names are letters, digits and
// "_", "-", ".", "@" only.
class GestorServicios
{
public:
    GestorServicios();

    // How long a stop may take: the shut-down copies run inside it.
    static inline const QString TiempoParada = QStringLiteral("30min");

    // The unit's Description: the display name of the one service installed.
    static inline const QString Descripcion = QStringLiteral("Programador de Salvix");

    QString CarpetaUnidades() const { return m_carpetaUnidades; }
    void setCarpetaUnidades(const QString &valor) { m_carpetaUnidades = valor; }
    QString ComandoSystemctl() const { return m_systemctl; }
    void setComandoSystemctl(const QString &valor) { m_systemctl = valor; }
    QString ComandoLoginctl() const { return m_loginctl; }
    void setComandoLoginctl(const QString &valor) { m_loginctl = valor; }
    bool UnidadDeUsuario() const { return m_usuario; }
    void setUnidadDeUsuario(bool valor) { m_usuario = valor; }
    QString Programa() const { return m_programa; }
    QString TextoError() const { return m_textoError; }

    bool InstalarPrograma(const QString &programa, bool &ok);
    bool InstalarServicio(const QString &servicio, bool &ok);
    bool IniciarServicio(const QString &servicio, bool &ok);
    bool DetenerServicio(const QString &servicio, bool &ok);
    bool DesinstalarServicio(const QString &servicio, bool &ok);
    bool MantenerSinSesion(bool &ok);

    // The name of the account this process runs as.
    static QString CuentaActual();

    // The unit file InstalarServicio writes for `servicio` running `programa`.
    QString TextoUnidad(const QString &servicio, const QString &programa) const;
    QString ArchivoUnidad(const QString &servicio) const;

private:
    bool Systemctl(const QStringList &argumentos);
    bool Ejecutar(const QString &programa, const QString &nombre, const QStringList &argumentos);
    bool NombreValido(const QString &servicio);
    bool Resultado(bool valor, bool &ok);

    QString m_carpetaUnidades;
    QString m_systemctl;
    QString m_loginctl;
    bool m_usuario = true;
    QString m_programa;
    QString m_textoError;
};

using GestorServiciosPtr = std::shared_ptr<GestorServicios>;

} // namespace nuvex

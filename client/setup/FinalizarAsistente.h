#pragma once

#include "client/core/SesionBqz.h"
#include "nuvex/ajustes/Configuracion.h"

#include <QString>

// The "&Finalizar" pass of the first-run wizard: for a first workstation
// the installation's settings, database and folders in the common data
// folder and the notification settings on the service; for every
// workstation slave.ini, the tray monitor's autostart entry and start, the
// scheduler service stopped and removed and, when asked, installed again
// from this program folder and started (as an ordinary user, with the
// account set to linger, so that the scheduler outlives the session).
//
// slave.ini is what makes the next start skip the wizard, and the tray
// monitor and the scheduler both read it, so it is written only once every
// step that can stop the pass has succeeded and before either is started: a
// pass that stops leaves no installation that skips the wizard. Every
// reported failure is shown through Utilidades::MostrarMensaje.
class FinalizarAsistente
{
public:
    // What the pages hold.
    struct Datos
    {
        bool primerPuesto = true; // Option1; else Option2
        QString carpetaDatos; // Text3, as typed
        QString rutaComun; // Text1, as typed
        QString claveCifrado; // Text7
        QString algoritmo = QStringLiteral("AES256");
        QString emailGrupoA; // Text11, untrimmed
        qint32 propNotiGrupoA = 0;
        QString emailGrupoB; // Text9, untrimmed
        qint32 propNotiGrupoB = 0;
        QString excesoCuota = QStringLiteral("0");
        bool programador = false; // Check4
    };

    // How long the stop of the service and each "/u" run may take.
    static constexpr int TiempoLimiteMs = 60000;

    // `sesion`: the process's; its server-held settings request builds the
    // process's first client there.
    FinalizarAsistente(SesionBqz &sesion, const QString &carpetaProgramas, nuvex::ConfiguracionPtr config);

    // Runs the pass. False when a step stopped it; its message
    // ("Ocurrió el siguiente error " + number + ": " + description) was
    // shown then, and nothing after that step ran.
    bool Ejecutar(const Datos &datos);

    // The flags of a notification group (OpcionesNotificacion).
    static qint32 Propiedades(bool notificarTodo, bool soloErrores, bool unaAlDia);
    // The quota excess sent: "0" unticked, else the leading number of the
    // list's text ("3 GB" gives "3").
    static QString ExcesoCuota(bool autorizado, const QString &textoLista);
    // A failure of the scheduler's set-up: the message, the reason the
    // service manager gave and how to run the scheduler `programa` by hand.
    static QString ConMotivo(const QString &texto, const QString &motivo, const QString &programa);
    static QString TextoAMano(const QString &programa);
    // A user unit whose account may not linger: copies run only while the
    // account has a session.
    static QString TextoSinPermanencia(const QString &cuenta, const QString &motivo);
    // The name recorded as the scheduler's station.
    static QString NombreEquipo();

private:
    void PrepararPrimerPuesto(const Datos &datos);
    void PrepararServicio(const Datos &datos);
    QString EnProgramas(const QString &nombre) const;

    SesionBqz &m_sesion;
    QString m_carpetaProgramas;
    nuvex::ConfiguracionPtr m_config;
};

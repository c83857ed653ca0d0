#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/Reloj.h"
#include "scheduler/RegistroEventos.h"
#include "scheduler/RegistroServicio.h"

#include <QString>
#include <functional>
#include <memory>

// What the jobs of one scheduler process share: its folder and executable,
// its clock and launcher, the service log and the event log, the settings and the database.
struct ContextoProgramador
{
    QString carpetaPrograma;
    QString ejecutable;
    std::shared_ptr<plataforma::Reloj> reloj;
    std::function<qint64()> ticks;
    std::shared_ptr<plataforma::LanzadorProcesos> lanzador;
    std::unique_ptr<RegistroServicio> log;
    std::shared_ptr<RegistroEventos> eventos; // may be null
    nuvex::ConfiguracionPtr config;
    std::shared_ptr<dao::Database> bd;

    QDateTime Ahora() const { return reloj->Ahora(); }
    void Log(const QString &mensaje) const { log->Escribir(mensaje); }
    void Evento(int tipo, int identificador, const QString &texto) const
    {
        if (eventos)
            eventos->Escribir(tipo, identificador, texto);
    }
    // bqz.mdb beside the common master.ini.
    QString RutaBD() const
    {
        const QString archivo = ArchivoMaster();
        const qsizetype barra = archivo.lastIndexOf(QLatin1Char('/'));
        return (barra < 0 ? QString() : archivo.left(barra + 1)) + QStringLiteral("bqz.mdb");
    }
    QString ArchivoMaster() const { return config ? config->ArchivoMaster() : QString(); }
};

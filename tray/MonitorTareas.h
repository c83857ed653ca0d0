#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "plataforma/Reloj.h"

#include <QList>
#include <QString>

#include <memory>

// What the tray monitor reads, without any window: the installation's
// settings, its database opened read-only, and per active task the row the
// list shows. It writes nothing anywhere; the scheduler's copy instance and
// bqz write the database and the settings meanwhile, so every query is read
// whole and finished before the next step and nothing read is kept for later.
class MonitorTareas
{
public:
    // One row of the list.
    struct Fila
    {
        QString nombre;
        QString estado; // "En ejecución", the percentage + " %" or "Esperando"
        QString ultimaCopia; // "dd/MM/yyyy HH:mm:ss" or "-"
        QString proximaCopia;

        bool operator==(const Fila &) const = default;
    };

    // `carpetaPrograma` holds slave.ini; `reloj` (the seam's when null) tells
    // the tasks' next copies.
    explicit MonitorTareas(QString carpetaPrograma, std::shared_ptr<plataforma::Reloj> reloj = nullptr);

    // The settings as the scheduler loads them: RutaMaster of slave.ini names
    // the folder of master.ini. Nothing here fails: a missing slave.ini or
    // master.ini leaves the defaults and the paths built from what was read.
    void CargarConfiguracion();
    // bqz.mdb beside master.ini, read-only: a missing file is never created.
    // Its reads never wait for another program's lock.
    // Raises dao::ErrorDao when it cannot be opened, also when the common
    // folder is not set (a relative path would depend on the working folder).
    void AbrirBD();

    // The active tasks, the latest run first, those that never ran last.
    // Raises dao::ErrorDao or nuvex::Error when the database fails, at once
    // when another program holds it.
    QList<Fila> Consultar() const;

    // The copy instance names the task it runs in `Cat` of section
    // PROGRAMADOR of master.ini, and its progress in `Porcen`; both are read
    // afresh at every call.
    bool EstaEnEjecucion(const QString &nombre) const;
    QString LeerPorcentaje() const;
    // "En ejecución" while the percentage is empty or "0", else the
    // percentage as read followed by " %".
    static QString TextoEnEjecucion(const QString &porcentaje);

    nuvex::ConfiguracionPtr Configuracion() const { return m_config; }
    std::shared_ptr<dao::Database> BD() const { return m_bd; }
    QString RutaBD() const;

private:
    QString m_carpetaPrograma;
    std::shared_ptr<plataforma::Reloj> m_reloj;
    nuvex::ConfiguracionPtr m_config;
    std::shared_ptr<dao::Database> m_bd;
};

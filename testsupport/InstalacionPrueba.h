#pragma once

#include "dao/Database.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace salvix::test {

// A workstation in a temporary folder, for the tests of every program: a
// program folder with the template master.ini (its central hosts the embedded
// service unless told otherwise), a common data folder, the repository of the
// embedded service, whose accounts are made by the service's own account tool,
// and a folder of files to back up. A new one is a workstation before the
// first-run wizard: no slave.ini, no account, no settings; Preparar() sets it
// up as the wizard leaves it.
class InstalacionPrueba
{
public:
    struct Host
    {
        QString ip;
        int puerto = 0;
    };

    // The account Preparar() makes and stores.
    static inline const QString Usuario = QStringLiteral("usuario01");
    static inline const QString Clave = QStringLiteral("clave-de-servicio-01");

    InstalacionPrueba();

    QString Raiz() const { return m_carpeta.ruta(); }
    QString Programas() const { return m_carpeta.ruta(QStringLiteral("programas")); }
    QString Comun() const { return m_carpeta.ruta(QStringLiteral("comun")); }
    QString Repositorio() const { return m_carpeta.ruta(QStringLiteral("repositorio")); }
    QString Fuentes() const { return m_carpeta.ruta(QStringLiteral("fuentes")); }
    QString Plantilla() const { return Programas() + QStringLiteral("/master.ini"); }
    QString MasterComun() const { return Comun() + QStringLiteral("/master.ini"); }
    QString RutaBD() const { return Comun() + QStringLiteral("/bqz.mdb"); }
    QString Tmp() const { return Comun() + QStringLiteral("/tmp"); }
    QString Cache() const { return Comun() + QStringLiteral("/cache"); }
    QString Catalogos() const { return Comun() + QStringLiteral("/catalogos"); }
    QString Log() const { return Programas() + QStringLiteral("/log_serv.ini"); }

    // Creates or updates an account of the embedded service.
    void CrearCuenta(const QString &usuario, const QString &clave, qint64 cuota = 10000000000LL);
    // The central hosts of the template ("local" for the embedded service).
    void EscribirHosts(const QList<Host> &hosts);
    // The stored account of the common master.ini (the template's copy when
    // there is none yet), with its endpoint; and the slave.ini.
    void GuardarCuenta(const QString &usuario, const QString &clave, const Host &servidor);
    void EscribirSlave();

    // An address of this computer where nothing listens, over plain HTTP.
    static Host HostInalcanzable();
    static Host HostLocal() { return {QStringLiteral("local"), 0}; }

    // The workstation as the first-run wizard leaves it: slave.ini, the
    // account Usuario, the common master.ini with every setting written
    // through the settings object, bqz.mdb from the template, the catalogue,
    // template, temporary and cache folders, and two files to back up.
    void Preparar();
    // A copy of the built program `nombre` in the program folder; its path.
    QString CopiarPrograma(const QString &nombre) const;

    std::shared_ptr<dao::Database> AbrirBD() const;
    void CrearTarea(const QString &nombre, quint8 periodicidad, const QString &hora, bool activa = true,
        const QDate &inicio = QDate(2020, 1, 1)) const;
    // A catalogue of the folder of files, registered on the service and
    // written into the catalogue folder.
    void CrearCatalogo(const QString &nombre) const;
    // A request client of the account Usuario on the embedded service.
    nuvex::ClientePeticionesPtr Cliente() const;
    // The stored copies of the account (request LC), as catalogue names.
    QStringList CopiasGuardadas() const;

    // The section PROGRAMADOR of the common master.ini.
    QString LeerProgramador(const QString &clave) const;
    void EscribirProgramador(const QString &clave, const QString &valor) const;

    // The values of log_serv.ini in file order, and only the messages (the
    // text after "): ").
    QStringList Lineas() const;
    QStringList Mensajes() const;

private:
    CarpetaTemporal m_carpeta;
};

} // namespace salvix::test

#pragma once

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "plataforma/RelojFijo.h"
#include "scheduler/EntornoProgramador.h"
#include "scheduler/MotorCopia.h"
#include "scheduler/RegistroEventos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace prueba {

// A whole installation in a temporary folder: a program folder (slave.ini,
// the template master.ini whose central host is the embedded service, and a
// copy of the built Programador when asked), the common data folder
// (master.ini written through the settings object, bqz.mdb from the
// template, the catalogue, template, temporary and cache folders), the
// repository of the embedded service with one account, and a folder of
// files to back up.
class InstalacionPrueba
{
public:
    explicit InstalacionPrueba(bool conPrograma = false);

    static inline const QString Usuario = QStringLiteral("usuario01");
    static inline const QString Clave = QStringLiteral("clave-de-servicio-01");

    QString Raiz() const { return m_raiz.ruta(); }
    QString Prog() const { return m_raiz.ruta(QStringLiteral("prog")); }
    QString Datos() const { return m_raiz.ruta(QStringLiteral("datos")); }
    QString Master() const { return Datos() + QStringLiteral("/master.ini"); }
    QString RutaBD() const { return Datos() + QStringLiteral("/bqz.mdb"); }
    QString Tmp() const { return Datos() + QStringLiteral("/tmp"); }
    QString Cache() const { return Datos() + QStringLiteral("/cache"); }
    QString Catalogos() const { return Datos() + QStringLiteral("/catalogos"); }
    QString Repo() const { return m_raiz.ruta(QStringLiteral("repo")); }
    QString Fuentes() const { return m_raiz.ruta(QStringLiteral("fuentes")); }
    QString Ejecutable() const { return Prog() + QStringLiteral("/Programador"); }
    QString Log() const { return Prog() + QStringLiteral("/log_serv.ini"); }

    std::shared_ptr<dao::Database> AbrirBD() const;
    void CrearTarea(const QString &nombre, quint8 periodicidad, const QString &hora, bool activa = true,
        const QDate &inicio = QDate(2020, 1, 1)) const;
    // A catalogue of the folder of files, registered on the service and
    // written into the catalogue folder.
    void CrearCatalogo(const QString &nombre) const;
    // A request client of the account on the embedded service.
    nuvex::ClientePeticionesPtr Cliente() const;
    // The stored copies of the account (request LC), as catalogue names.
    QStringList CopiasGuardadas() const;

    QString LeerProgramador(const QString &clave) const;
    void EscribirProgramador(const QString &clave, const QString &valor) const;

    // The values of log_serv.ini in file order, and only the messages (the
    // text after "): ").
    QStringList Lineas() const;
    QStringList Mensajes() const;

    // An environment for an in-process scheduler of this installation.
    EntornoProgramador Entorno(std::shared_ptr<plataforma::Reloj> reloj, qint64 ticks = 3600000) const;

private:
    salvix::test::CarpetaTemporal m_raiz;
};

// The event log as a list of its entries.
class EventosAnotados : public RegistroEventos
{
public:
    struct Entrada
    {
        int tipo;
        int identificador;
        QString texto;
        bool operator==(const Entrada &) const = default;
    };
    void Escribir(int tipo, int identificador, const QString &texto) override
    {
        entradas.append({tipo, identificador, texto});
    }
    QList<Entrada> entradas;
};

// A scripted engine for the copy run's own logic: it reports the progress
// entries of its script, answers its result and quota figures and, like the
// library's engine, hands the catalogue the settings' catalogue folder.
class MotorGuion : public MotorCopia
{
public:
    struct Guion
    {
        QList<std::pair<quint8, double>> progreso;
        bool resultado = true;
        std::optional<double> total;
        std::optional<double> usada;
        // An error entry with this text, reported after the progress entries.
        QString error;
        // Run inside ProcesarCopia, after the progress entries.
        std::function<void(MotorGuion &)> durante;
    };
    struct Observado
    {
        int copias = 0;
        bool modoServicio = false;
        QList<double> porcenDevueltos; // the percentage as the handler left it
    };

    MotorGuion(Guion guion, std::shared_ptr<Observado> observado)
        : m_guion(std::move(guion))
        , m_observado(std::move(observado))
    {
    }
    void setBD(std::shared_ptr<dao::Database>) override { }
    void setCatalogo(nuvex::CatalogoCopiaPtr) override { }
    void setConfiguracion(nuvex::ConfiguracionPtr c) override { m_config = std::move(c); }
    void setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo) override;
    nuvex::CatalogoCopiaPtr CatalogoProceso() const override { return m_proceso; }
    nuvex::ClientePeticionesPtr Cliente() override;
    void setModoServicio(bool modo) override { m_observado->modoServicio = modo; }
    // Like the library's engine, a cancel asked during the run ends it after
    // the entry being reported.
    bool ProcesarCopia(const Progreso &progreso) override;
    void CancelarProceso() override { m_cancelar = true; }
    bool Cancelado() const override { return m_cancelado; }
    std::optional<double> CuotaTotal() const override { return m_guion.total; }
    std::optional<double> CuotaUsada() const override { return m_guion.usada; }

    nuvex::ClientePeticionesPtr cliente;

private:
    Guion m_guion;
    std::shared_ptr<Observado> m_observado;
    nuvex::ConfiguracionPtr m_config;
    nuvex::CatalogoCopiaPtr m_proceso;
    bool m_cancelar = false;
    bool m_cancelado = false;
};

} // namespace prueba

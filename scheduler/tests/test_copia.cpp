#include "InstalacionPrueba.h"

#include "nuvex/ajustes/Host.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "scheduler/Programador.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <thread>

using prueba::InstalacionPrueba;
using prueba::MotorGuion;

namespace {

const QDateTime Ahora(QDate(2026, 3, 4), QTime(10, 15, 0));

// A copy instance of `tarea` with a scripted engine.
struct Copia
{
    InstalacionPrueba inst;
    std::shared_ptr<plataforma::RelojFijo> reloj = std::make_shared<plataforma::RelojFijo>(Ahora);
    std::shared_ptr<MotorGuion::Observado> observado = std::make_shared<MotorGuion::Observado>();
    MotorGuion::Guion guion;
    std::shared_ptr<prueba::EventosAnotados> eventos = std::make_shared<prueba::EventosAnotados>();

    int Ejecutar(const QString &tarea)
    {
        EntornoProgramador e = inst.Entorno(reloj);
        e.eventos = eventos;
        e.crearMotor = [this] { return std::make_unique<MotorGuion>(guion, observado); };
        Programador programador(e);
        return programador.Iniciar({ArgumentosProgramador::ArgumentoCopia(tarea)});
    }
    void CatalogoLocal(const QString &nombre)
    {
        nuvex::CatalogoCopia catalogo;
        catalogo.setNombre(nombre);
        catalogo.setRutaCatalogos(inst.Catalogos());
        ASSERT_TRUE(catalogo.AgregarRuta(inst.Fuentes()));
        ASSERT_TRUE(catalogo.Guardar(QString(), true));
    }
};

struct CasoProgreso
{
    quint8 tipo;
    double porcen;
    QString porcenGuardado; // "" = not written (stays "0")
    double devuelto;
};

TEST(CopiaProgramada, PorcentajeTotalPublicado)
{
    const CasoProgreso casos[] = {
        {4, 0, QStringLiteral("0"), 0},
        {2, 50, QStringLiteral("0"), 50},
        {1, 70, QStringLiteral("0"), 70},
        {4, 37.5, QStringLiteral("37,5"), 37.5},
        {4 | 1, 12.25, QStringLiteral("12,25"), 12.25},
        {4, 100.0001, QStringLiteral("100"), 100},
        {2, 130, QStringLiteral("0"), 100},
        {16 | 32, 80, QStringLiteral("0"), 80},
    };
    for (const auto &c : casos) {
        Copia copia;
        copia.CatalogoLocal(QStringLiteral("Diario"));
        copia.guion.progreso = {{c.tipo, c.porcen}};
        copia.guion.durante = [&](MotorGuion &) {
            EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Porcen")), c.porcenGuardado) << int(c.tipo);
        };
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
        ASSERT_EQ(copia.observado->porcenDevueltos.size(), 1);
        EXPECT_EQ(copia.observado->porcenDevueltos.first(), c.devuelto) << int(c.tipo) << " " << c.porcen;
    }
}

TEST(CopiaProgramada, PublicaElCatalogoDuranteLaCopiaYGuardaLaCuota)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    copia.guion.total = 10e9;
    copia.guion.usada = 1540;
    QString catDurante;
    copia.guion.durante = [&](MotorGuion &) { catDurante = copia.inst.LeerProgramador(QStringLiteral("Cat")); };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    EXPECT_EQ(catDurante, QStringLiteral("Diario"));
    EXPECT_TRUE(copia.observado->modoServicio);
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Cat")), QString());
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("FHUltimaCopia")), QStringLiteral("2026-03-04 10:15:00"));
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.Master());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.CuotaTotal(), QStringLiteral("10GB"));
    EXPECT_EQ(config.CuotaUsada(), QStringLiteral("1,54KB"));
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
    const QStringList esperados {
        QStringLiteral("Inicio ProgramadorSALVIX 1.0.0") + sufijo,
        QStringLiteral("Config cargada") + sufijo,
        QStringLiteral("Despachando Diario") + sufijo,
        QStringLiteral("Catálogo cargado \"Diario\"") + sufijo,
        QStringLiteral("(OK)Despachado Diario") + sufijo,
        QStringLiteral("Finalizado") + sufijo,
    };
    EXPECT_EQ(copia.inst.Mensajes(), esperados);
}

TEST(CopiaProgramada, SinCifrasDelServicioNoTocaLaCuotaGuardada)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    copia.guion.resultado = false;
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.Master());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.CuotaTotal(), QStringLiteral("5GB"));
    EXPECT_EQ(config.CuotaUsada(), QStringLiteral("1GB"));
    EXPECT_TRUE(copia.inst.Mensajes().contains(
        QStringLiteral("¡¡KO!! Despachando Diario - Instancia de copia para \"Diario\"")));
}

TEST(CopiaProgramada, UnCatalogoQueNoCargaNoSeCopia)
{
    Copia copia;
    // No such catalogue, neither on disk nor on the service.
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Inexistente")), 1);
    EXPECT_EQ(copia.observado->copias, 0);
    const QStringList mensajes = copia.inst.Mensajes();
    const QString sufijo = QStringLiteral(" - Instancia de copia para \"Inexistente\"");
    EXPECT_TRUE(mensajes.contains(QStringLiteral("!!!Error cargando catálogo") + sufijo));
    EXPECT_TRUE(mensajes.contains(QStringLiteral("¡¡KO!! Despachando Inexistente") + sufijo));
    EXPECT_EQ(copia.inst.LeerProgramador(QStringLiteral("Cat")), QString());
}

// A failed copy leaves its reason in the service log and the event log, not
// only the bare "¡¡KO!!" line.
TEST(CopiaProgramada, UnFalloDejaSuMotivoEnElRegistroYEnLosEventos)
{
    const struct
    {
        const char *nombre;
        bool catalogo;
        QString error; // the engine's error entry
        QString motivo;
    } casos[] = {
        {"ErrorDelMotor", true, QStringLiteral("No se pudo leer /datos/x: permiso denegado"),
            QStringLiteral("No se pudo leer /datos/x: permiso denegado")},
        {"MotorSinMotivo", true, QString(),
            QStringLiteral("el motor no indicó el motivo; consulte el registro de la copia")},
        {"CatalogoAusente", false, QString(), QStringLiteral("no se pudo cargar el catálogo")},
    };
    for (const auto &c : casos) {
        Copia copia;
        if (c.catalogo)
            copia.CatalogoLocal(QStringLiteral("Diario"));
        copia.guion.resultado = false;
        copia.guion.error = c.error;
        EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 1) << c.nombre;
        const QString sufijo = QStringLiteral(" - Instancia de copia para \"Diario\"");
        const QStringList mensajes = copia.inst.Mensajes();
        const qsizetype ko = mensajes.indexOf(QStringLiteral("¡¡KO!! Despachando Diario") + sufijo);
        ASSERT_GE(ko, 0) << c.nombre;
        const QString linea = QStringLiteral("Motivo del fallo de Diario: ") + c.motivo;
        EXPECT_TRUE(mensajes.mid(ko).join(QLatin1Char('\n')).contains(linea))
            << c.nombre << "\n"
            << mensajes.join(QLatin1Char('\n')).toStdString();
        ASSERT_EQ(copia.eventos->entradas.size(), 1) << c.nombre;
        EXPECT_EQ(copia.eventos->entradas.first().tipo, RegistroEventos::TipoError);
        EXPECT_TRUE(copia.eventos->entradas.first().texto.startsWith(
            QStringLiteral("La copia programada \"Diario\" no se completó: ") + c.motivo))
            << copia.eventos->entradas.first().texto.toStdString();
    }
}

// A service on the loopback that answers every request and moves the
// endpoints, as a central host that changed them would.
class ServicioQueMueveExtremos
{
public:
    ServicioQueMueveExtremos()
    {
        m_servidor.Post("/salvix/peticion", [](const httplib::Request &, httplib::Response &res) {
            const QJsonObject principal {{"ip", "nuevo.ejemplo"}, {"puerto", 8443}, {"appsm", "otra"}};
            const QJsonObject hosts {{"principal", principal}};
            const QJsonObject respuesta {{"ok", true}, {"campos", QJsonObject()}, {"hosts", hosts}};
            res.set_content(QJsonDocument(respuesta).toJson(QJsonDocument::Compact).toStdString(), "application/json");
        });
        m_puerto = m_servidor.bind_to_any_port("127.0.0.1");
        m_hilo = std::thread([this] { m_servidor.listen_after_bind(); });
        while (!m_servidor.is_running())
            std::this_thread::yield();
    }
    ~ServicioQueMueveExtremos()
    {
        m_servidor.stop();
        m_hilo.join();
    }
    int Puerto() const { return m_puerto; }

private:
    httplib::Server m_servidor;
    int m_puerto = 0;
    std::thread m_hilo;
};

TEST(CopiaProgramada, ExtremosMovidosSeGuardanSinPisarLoQueOtroGuardo)
{
    ServicioQueMueveExtremos servidor;
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    copia.guion.durante = [&](MotorGuion &motor) {
        // Meanwhile bqz saved other settings.
        nuvex::Configuracion otra;
        otra.setArchivoMaster(copia.inst.Master());
        ASSERT_TRUE(otra.Cargar());
        otra.setEmailGrupoA(QStringLiteral("avisos@ejemplo.es"));
        otra.Guardar();
        auto cliente = motor.Cliente();
        auto host = std::make_shared<nuvex::Host>();
        host->setIP(QStringLiteral("http://127.0.0.1"));
        host->setPuerto(servidor.Puerto());
        host->setAppSM(QStringLiteral("salvix"));
        cliente->setHostPrincipal(host);
        cliente->setUsuario(InstalacionPrueba::Usuario);
        cliente->setClave(InstalacionPrueba::Clave);
        cliente->setComando(QStringLiteral("CON"));
        ASSERT_TRUE(cliente->Ejecutar());
        ASSERT_TRUE(cliente->ConfigCambiada());
    };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.Master());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.Servidor(), QStringLiteral("nuevo.ejemplo"));
    EXPECT_EQ(config.Puerto(), QStringLiteral("8443"));
    EXPECT_EQ(config.AppSufijo(), QStringLiteral("otra"));
    EXPECT_EQ(config.EmailGrupoA(), QStringLiteral("avisos@ejemplo.es"));
}

TEST(CopiaProgramada, SinCambioDeExtremosLosAjustesNoSeReescriben)
{
    Copia copia;
    copia.CatalogoLocal(QStringLiteral("Diario"));
    copia.guion.durante = [&](MotorGuion &) {
        nuvex::Configuracion otra;
        otra.setArchivoMaster(copia.inst.Master());
        ASSERT_TRUE(otra.Cargar());
        otra.setEmailGrupoA(QStringLiteral("avisos@ejemplo.es"));
        otra.Guardar();
    };
    EXPECT_EQ(copia.Ejecutar(QStringLiteral("Diario")), 0);
    nuvex::Configuracion config;
    config.setArchivoMaster(copia.inst.Master());
    ASSERT_TRUE(config.Cargar());
    EXPECT_EQ(config.EmailGrupoA(), QStringLiteral("avisos@ejemplo.es"));
    EXPECT_EQ(config.Servidor(), QStringLiteral("local"));
}

} // namespace

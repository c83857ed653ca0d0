// Messages and power-off through the platform's seams.
#include "common/ShutDown.h"
#include "common/Utilidades.h"

#include "plataforma/Apagado.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/Mensajes.h"

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using plataforma::Mensajes;

// Answers for the user and keeps what was shown.
class MensajesGrabados : public Mensajes
{
public:
    Respuesta Mostrar(const Mensaje &mensaje) override
    {
        mostrados.append(mensaje);
        if (falla)
            throw std::runtime_error("sin pantalla");
        return respuesta;
    }
    QList<Mensaje> mostrados;
    Respuesta respuesta = Respuesta::Aceptar;
    bool falla = false;
};

class ComunMostrarMensaje : public testing::Test
{
protected:
    void SetUp() override { Mensajes::Establecer(m_mensajes); }
    void TearDown() override { Mensajes::Establecer(nullptr); }
    std::shared_ptr<MensajesGrabados> m_mensajes = std::make_shared<MensajesGrabados>();
};

TEST_F(ComunMostrarMensaje, PasaTextoIndicadoresYTituloYDevuelveElBotonPulsado)
{
    struct Caso
    {
        quint32 indicadores;
        QString titulo;
        Mensajes::Respuesta respuesta;
        QString tituloMostrado;
        Mensajes::Botones botones;
        Mensajes::Icono icono;
        int porDefecto;
        int codigo;
    };
    using namespace Utilidades::Indicadores;
    const Caso casos[] = {
        {IconoError | Aceptar, QString(), Mensajes::Respuesta::Aceptar, QStringLiteral("Salvix"),
            Mensajes::Botones::Aceptar, Mensajes::Icono::Error, 0, Utilidades::Respuestas::Aceptar},
        {SiNo | IconoPregunta | SegundoBotonPorDefecto, QStringLiteral("Catálogo"), Mensajes::Respuesta::No,
            QStringLiteral("Catálogo"), Mensajes::Botones::SiNo, Mensajes::Icono::Pregunta, 1,
            Utilidades::Respuestas::No},
        {SiNoCancelar | IconoAviso, QString(), Mensajes::Respuesta::Si, QStringLiteral("Salvix"),
            Mensajes::Botones::SiNoCancelar, Mensajes::Icono::Aviso, 0, Utilidades::Respuestas::Si},
        {AceptarCancelar | IconoInformacion, QString(), Mensajes::Respuesta::Cancelar, QStringLiteral("Salvix"),
            Mensajes::Botones::AceptarCancelar, Mensajes::Icono::Informacion, 0, Utilidades::Respuestas::Cancelar},
    };
    const QString texto = QStringLiteral("<b>no es marcado</b>\r\n\r\n[91]: sin conexión");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.indicadores);
        m_mensajes->mostrados.clear();
        m_mensajes->respuesta = c.respuesta;
        EXPECT_EQ(Utilidades::MostrarMensaje(texto, c.indicadores, c.titulo), c.codigo);
        ASSERT_EQ(m_mensajes->mostrados.size(), 1);
        const Mensajes::Mensaje &m = m_mensajes->mostrados.first();
        EXPECT_EQ(m.texto, texto);
        EXPECT_EQ(m.titulo, c.tituloMostrado);
        EXPECT_EQ(m.botones, c.botones);
        EXPECT_EQ(m.icono, c.icono);
        EXPECT_EQ(m.botonPorDefecto, c.porDefecto);
    }
}

TEST_F(ComunMostrarMensaje, SiNoSePuedeMostrarNoHayRespuesta)
{
    m_mensajes->falla = true;
    EXPECT_EQ(Utilidades::MostrarMensaje(QStringLiteral("x"), Utilidades::Indicadores::SiNo), 0);
}

// ---------------------------------------------------------------------------
// Power-off.

class ApagadoGrabado : public plataforma::Apagado
{
public:
    bool Apagar() override
    {
        ++peticiones;
        if (falla)
            throw std::runtime_error("sin gestor de servicios");
        return acepta;
    }
    int peticiones = 0;
    bool acepta = true;
    bool falla = false;
};

class LanzadorGrabado : public plataforma::LanzadorProcesos
{
public:
    bool IniciarSeparado(const QString &programa, const QStringList &argumentos, const QString &, qint64 *) override
    {
        iniciados.append(QStringList {programa} + argumentos);
        return false; // as when the session's policy refuses
    }
    plataforma::ResultadoProceso Ejecutar(
        const QString &programa, const QStringList &argumentos, int, const QByteArray &) override
    {
        ejecutados.append(QStringList {programa} + argumentos);
        return {};
    }
    QList<QStringList> iniciados;
    QList<QStringList> ejecutados;
};

class ComunApagar : public testing::Test
{
protected:
    void TearDown() override
    {
        plataforma::Apagado::Establecer(nullptr);
        plataforma::LanzadorProcesos::Establecer(nullptr);
    }
};

TEST_F(ComunApagar, SePideUnaVezYLosFallosNoLleganAlLlamante)
{
    struct Caso
    {
        const char *nombre;
        bool acepta;
        bool falla;
    };
    for (const Caso &c :
        {Caso {"aceptado", true, false}, Caso {"rechazado", false, false}, Caso {"roto", false, true}}) {
        SCOPED_TRACE(c.nombre);
        auto apagado = std::make_shared<ApagadoGrabado>();
        apagado->acepta = c.acepta;
        apagado->falla = c.falla;
        plataforma::Apagado::Establecer(apagado);
        EXPECT_NO_THROW(Utilidades::ApagarSistema());
        EXPECT_EQ(apagado->peticiones, 1);
        EXPECT_NO_THROW(ShutDown::ApagarWindows());
        EXPECT_EQ(apagado->peticiones, 2);
    }
    EXPECT_EQ(ShutDown::EsNT(), 1);
}

TEST_F(ComunApagar, ElSistemaArrancaElGestorDeServiciosPorRutaAbsolutaSinShell)
{
    auto lanzador = std::make_shared<LanzadorGrabado>();
    plataforma::LanzadorProcesos::Establecer(lanzador);
    plataforma::Apagado::Establecer(nullptr); // the system's own power-off
    Utilidades::ApagarSistema();
    ASSERT_EQ(lanzador->iniciados.size(), 1);
    EXPECT_EQ(
        lanzador->iniciados.first(), (QStringList {QStringLiteral("/usr/bin/systemctl"), QStringLiteral("poweroff")}));
    EXPECT_TRUE(lanzador->ejecutados.isEmpty());
}

// The wait lets pending events through, so a window shown before it paints;
// a wait of no time delivers nothing.
TEST(ComunEsperar, EntregaLosEventosPendientesSoloConTiempo)
{
    QObject contexto;
    bool entregado = false;
    QTimer::singleShot(0, &contexto, [&] { entregado = true; });
    Utilidades::Esperar(0);
    Utilidades::Esperar(-10);
    EXPECT_FALSE(entregado);
    Utilidades::Esperar(1);
    EXPECT_TRUE(entregado);
}

} // namespace

// Messages and power-off through the platform's seams.
#include "common/ShutDown.h"
#include "common/Utilidades.h"

#include "plataforma/Apagado.h"
#include "plataforma/LanzadorProcesos.h"
#include "plataforma/Mensajes.h"
#include "testsupport/ApagadoGrabado.h"
#include "testsupport/LanzadorGrabado.h"
#include "testsupport/MensajesGrabados.h"

#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using plataforma::Mensajes;
using salvix::test::ApagadoGrabado;
using salvix::test::LanzadorGrabado;
using salvix::test::MensajesGrabados;

// The recorder takes the place of the real message display, so the tests choose the answer and
// inspect what would have been shown. The fixture keeps its own shared pointer to go on scripting
// it after installing it.
class ComunMostrarMensaje : public testing::Test
{
protected:
    void SetUp() override { Mensajes::Establecer(m_mensajes); }
    // The recorder is installed through a static call and would otherwise stay in place for the
    // tests that follow.
    void TearDown() override { Mensajes::Establecer(nullptr); }
    std::shared_ptr<MensajesGrabados> m_mensajes = std::make_shared<MensajesGrabados>();
};

TEST_F(ComunMostrarMensaje, PasaTextoIndicadoresYTituloYDevuelveElBotonPulsado)
{
    // The first three fields are what goes in, with respuesta as the scripted answer. The others
    // are what the recorder must have received, and codigo is what the caller gets back.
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
    // Buttons, icon and default button are combined in one number and must come apart again: SiNo
    // with IconoPregunta and SegundoBotonPorDefecto gives the index 1, since buttons count from 0.
    // An empty title is replaced by "Salvix".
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
    // Has tags, carriage returns and brackets, and must arrive unchanged: interpreting the markup
    // or normalising the line ends would fail the comparison.
    const QString texto = QStringLiteral("<b>no es marcado</b>\r\n\r\n[91]: sin conexión");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.indicadores);
        // One recorder serves all rows. Without this reset the second row would find two messages
        // and the size check would fail.
        m_mensajes->mostrados.clear();
        m_mensajes->respuestas = {c.respuesta};
        EXPECT_EQ(Utilidades::MostrarMensaje(texto, c.indicadores, c.titulo), c.codigo);
        // Must be an ASSERT, because first() below needs a list that isn't empty.
        ASSERT_EQ(m_mensajes->mostrados.size(), 1);
        const Mensajes::Mensaje &m = m_mensajes->mostrados.first();
        EXPECT_EQ(m.texto, texto);
        EXPECT_EQ(m.titulo, c.tituloMostrado);
        EXPECT_EQ(m.botones, c.botones);
        EXPECT_EQ(m.icono, c.icono);
        EXPECT_EQ(m.botonPorDefecto, c.porDefecto);
    }
}

// An exception from the display is swallowed and turned into 0, so callers that ask a question
// have to treat 0 as no answer.
TEST_F(ComunMostrarMensaje, SiNoSePuedeMostrarNoHayRespuesta)
{
    m_mensajes->alMostrar = [](const Mensajes::Mensaje &) { throw std::runtime_error("sin pantalla"); };
    EXPECT_EQ(Utilidades::MostrarMensaje(QStringLiteral("x"), Utilidades::Indicadores::SiNo), 0);
}

// ---------------------------------------------------------------------------
// Power-off.

class ComunApagar : public testing::Test
{
protected:
    // Both replacements are undone even if a test stops early at an ASSERT, so neither stays
    // installed for later tests.
    void TearDown() override
    {
        plataforma::Apagado::Establecer(nullptr);
        plataforma::LanzadorProcesos::Establecer(nullptr);
    }
};

// Covers acceptance, refusal and an exception. Neither entry point may throw in any of them.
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
        // A new recorder for each row starts the count of requests at zero.
        auto apagado = std::make_shared<ApagadoGrabado>();
        apagado->acepta = c.acepta;
        if (c.falla)
            apagado->alApagar = [] { throw std::runtime_error("sin gestor de servicios"); };
        plataforma::Apagado::Establecer(apagado);
        EXPECT_NO_THROW(Utilidades::ApagarSistema());
        // Expected in the throwing row as well, so a failed request is neither lost nor repeated.
        // ApagarWindows then adds exactly one more to the same recorder, which takes the count to
        // 2.
        EXPECT_EQ(apagado->peticiones, 1);
        EXPECT_NO_THROW(ShutDown::ApagarWindows());
        EXPECT_EQ(apagado->peticiones, 2);
    }
    EXPECT_EQ(ShutDown::EsNT(), 1);
}

TEST_F(ComunApagar, ElSistemaArrancaElGestorDeServiciosPorRutaAbsolutaSinShell)
{
    auto lanzador = std::make_shared<LanzadorGrabado>();
    lanzador->acepta = false; // as when the session's policy refuses
    // Has to be in place before ApagarSistema is called: the real power-off code runs in this
    // test, and the recorder is what receives its command in place of the system.
    plataforma::LanzadorProcesos::Establecer(lanzador);
    plataforma::Apagado::Establecer(nullptr); // the system's own power-off
    Utilidades::ApagarSistema();
    // Guards first() in the next check against an empty list, and shows that a refused launch
    // isn't tried again.
    ASSERT_EQ(lanzador->Ordenes().size(), 1);
    // Program and argument are separate items of the list and the program is an absolute path, so
    // neither a shell nor a search of PATH takes part.
    EXPECT_EQ(
        lanzador->Ordenes().first(), (QStringList {QStringLiteral("/usr/bin/systemctl"), QStringLiteral("poweroff")}));
    EXPECT_TRUE(lanzador->ejecuciones.isEmpty());
}

// The wait lets pending events through, so a window shown before it paints;
// a wait of no time delivers nothing.
TEST(ComunEsperar, EntregaLosEventosPendientesSoloConTiempo)
{
    QObject contexto;
    bool entregado = false;
    // A timer of zero still fires only when events are processed, so entregado changes only if
    // Esperar lets them through.
    QTimer::singleShot(0, &contexto, [&] { entregado = true; });
    // Zero and negative waits must return without processing events; the flag is checked after
    // both.
    Utilidades::Esperar(0);
    Utilidades::Esperar(-10);
    EXPECT_FALSE(entregado);
    // The smallest positive wait is already enough to deliver the pending timer.
    Utilidades::Esperar(1);
    EXPECT_TRUE(entregado);
}

} // namespace

#include "InstalacionPrueba.h"

#include "common/Utilidades.h"

#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/Host.h"
#include "nuvex/canal/ListaParametros.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/PerfilPrivado.h"
#include "server/Servicio.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace prueba {

namespace {
// The settings and the request clients both use this host, so they reach the same embedded
// service.
nuvex::HostPtr HostLocal()
{
    auto host = std::make_shared<nuvex::Host>();
    host->setIP(QStringLiteral("local"));
    host->setPuerto(0);
    host->setAppSM(QStringLiteral("salvix"));
    return host;
}
} // namespace

InstalacionPrueba::InstalacionPrueba(bool conPrograma)
{
    // The folders come first, because the settings, the database and the repository are all
    // written into them.
    for (const QString &carpeta :
        {Prog(), Datos(), Tmp(), Cache(), Catalogos(), Datos() + QStringLiteral("/plantillas"), Repo(), Fuentes()})
        QDir().mkpath(carpeta);
    // The program folder's slave.ini leads to the common data folder, where the working master.ini
    // is saved further down.
    salvix::test::EscribirArchivo(
        Prog() + QStringLiteral("/slave.ini"), QStringLiteral("[BACKUPQZ]\nRutaMaster=%1\n").arg(Datos()).toUtf8());
    // This master.ini stays in the program folder as the template; it is a different file from the
    // one config saves.
    salvix::test::EscribirArchivo(Prog() + QStringLiteral("/master.ini"),
        QStringLiteral("[Controlador]\nRepositorioLocal=%1\n\n[HOSTS]\nMAX_HOSTS=1\n"
                       "HostIP1=local\nHostPuerto1=0\nHostAppSM1=salvix\n")
            .arg(Repo())
            .toUtf8());
    if (conPrograma) {
        const QString origen = salvix::test::CarpetaProgramas() + QStringLiteral("/Programador");
        EXPECT_TRUE(QFile::copy(origen, Ejecutable())) << origen.toStdString();
        QFile::setPermissions(Ejecutable(), QFile::permissions(origen));
    }

    // The account is created directly in the repository, with the same user and key that config
    // and Cliente use, so later requests can be made in its name.
    servicio::Servicio servicio(Repo());
    QString error;
    EXPECT_TRUE(servicio.CrearOActualizarCuenta(Usuario, Clave, 10LL * 1000 * 1000 * 1000, &error))
        << error.toStdString();

    nuvex::Configuracion config;
    config.setArchivoMaster(Master());
    config.setUsuario(Usuario);
    config.setClaveServicio(std::make_shared<nuvex::ClaveSecreta>(Clave));
    config.setClaveCifrado(std::make_shared<nuvex::ClaveSecreta>(QStringLiteral("clave de cifrado de prueba")));
    config.setClavePaso(std::make_shared<nuvex::ClaveSecreta>(QStringLiteral("paso1")));
    config.setServidor(QStringLiteral("local"));
    config.setPuerto(QStringLiteral("0"));
    config.setAppSufijo(QStringLiteral("salvix"));
    config.setHosts({HostLocal()});
    config.setRutaTmp(Tmp());
    config.setRutaCache(Cache());
    config.setRutaCatalogos(Catalogos());
    config.setRutaPlantillas(Datos() + QStringLiteral("/plantillas"));
    config.setRepositorioLocal(Repo());
    config.setAlgoritmo(QStringLiteral("AES256"));
    config.setMetodoCopia(QStringLiteral("incremental"));
    config.setMaximoCopias(7);
    config.setCuotaTotal(QStringLiteral("5GB"));
    config.setCuotaUsada(QStringLiteral("1GB"));
    EXPECT_NO_THROW(config.Guardar());
    dao::Database::CrearPlantilla(RutaBD());
    if (conPrograma) {
        // The built program reads the machine's own boot clock: on a machine
        // booted less than ten minutes ago its start would pass for a fresh
        // boot unless the last run is recorded as now, after that boot.
        EscribirProgramador(QStringLiteral("FHUltimaEjecucion"), Utilidades::TextoIni(QDateTime::currentDateTime()));
    }

    // Two files of different shape: a short text at the top and, in a subfolder, 100003 bytes
    // (100000 times 'x', then "fin").
    salvix::test::EscribirArchivo(Fuentes() + QStringLiteral("/uno.txt"), QByteArray("contenido del primer archivo\n"));
    salvix::test::EscribirArchivo(
        Fuentes() + QStringLiteral("/sub/dos.bin"), QByteArray(100000, 'x') + QByteArray("fin"));
}

std::shared_ptr<dao::Database> InstalacionPrueba::AbrirBD() const
{
    return dao::Database::Abrir(RutaBD());
}

// A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
// failed but goes on.
void InstalacionPrueba::CrearTarea(
    const QString &nombre, quint8 periodicidad, const QString &hora, bool activa, const QDate &inicio) const
{
    nuvex::TareaProgramada tarea;
    tarea.setBD(AbrirBD());
    tarea.setNombre(nombre);
    tarea.setPeriodicidad(periodicidad);
    tarea.setHoraInicio(hora);
    tarea.setActiva(activa);
    tarea.setFechaInicio(inicio);
    tarea.setIntervaloDias(1);
    ASSERT_TRUE(tarea.Guardar());
}

nuvex::ClientePeticionesPtr InstalacionPrueba::Cliente() const
{
    // Each call builds a new client, so the command and parameters of one request do not carry
    // over into the next.
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->setHostPrincipal(HostLocal());
    cliente->setUsuario(Usuario);
    cliente->setClave(Clave);
    cliente->setRepositorioLocal(Repo());
    return cliente;
}

void InstalacionPrueba::CrearCatalogo(const QString &nombre) const
{
    nuvex::CatalogoCopia catalogo;
    catalogo.setNombre(nombre);
    catalogo.setCliente(Cliente());
    catalogo.setRutaCatalogos(Catalogos());
    ASSERT_TRUE(catalogo.AgregarRuta(Fuentes()));
    // The error object may be null, so its description is read only when there is one.
    ASSERT_TRUE(catalogo.Guardar(QString(), true))
        << (catalogo.UltimoError() ? catalogo.UltimoError()->Descripcion().toStdString() : std::string());
}

// Asks the service for its list of copies over a date range wide enough for any test. An empty
// list or separator gives an empty result.
QStringList InstalacionPrueba::CopiasGuardadas() const
{
    const auto cliente = Cliente();
    cliente->setComando(QStringLiteral("LC"));
    cliente->AgregarParametro(QStringLiteral("fecha_desde"), QStringLiteral("2000-01-01"));
    cliente->AgregarParametro(QStringLiteral("fecha_hasta"), QStringLiteral("2100-01-01"));
    EXPECT_TRUE(cliente->Ejecutar());
    const QString frontera = cliente->Respuesta()->Valor(QStringLiteral("frontera"));
    const QString lista = cliente->Respuesta()->Valor(QStringLiteral("lista_catalogos"));
    QStringList nombres;
    if (lista.isEmpty() || frontera.isEmpty())
        return nombres;
    const QStringList campos = lista.split(frontera);
    // The reply is flat, seven fields to a record, with the name at offset 0 and the result at
    // offset 6. Fourteen fields give records at 0 and 7; the bound skips an incomplete last group,
    // such as the extra empty field left by a trailing separator.
    for (qsizetype i = 0; i + 6 < campos.size(); i += 7)
        nombres.append(campos.at(i) + QStringLiteral(" resultado=") + campos.at(i + 6));
    return nombres;
}

QString InstalacionPrueba::LeerProgramador(const QString &clave) const
{
    return plataforma::PerfilPrivado::Leer(Master(), QStringLiteral("PROGRAMADOR"), clave);
}

void InstalacionPrueba::EscribirProgramador(const QString &clave, const QString &valor) const
{
    ASSERT_TRUE(plataforma::PerfilPrivado::Escribir(Master(), QStringLiteral("PROGRAMADOR"), clave, valor));
}

QStringList InstalacionPrueba::Lineas() const
{
    QStringList valores;
    const QString texto = QString::fromUtf8(salvix::test::LeerArchivo(Log()));
    for (const QString &linea : texto.split(QLatin1Char('\n'))) {
        // Splitting at the first '=' keeps any later one inside the value. Requiring a position
        // above 0 drops lines without '=' and lines with an empty key.
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (igual > 0 && !linea.startsWith(QLatin1Char('[')))
            valores.append(linea.mid(igual + 1).trimmed());
    }
    return valores;
}

QStringList InstalacionPrueba::Mensajes() const
{
    QStringList mensajes;
    for (const QString &valor : Lineas()) {
        // The marker is three characters long, so "x (4242): Hola - SVC" yields "Hola - SVC", with
        // the role's suffix still there. A line without the marker is returned whole.
        const qsizetype marca = valor.indexOf(QStringLiteral("): "));
        mensajes.append(marca < 0 ? valor : valor.mid(marca + 3));
    }
    return mensajes;
}

EntornoProgramador InstalacionPrueba::Entorno(std::shared_ptr<plataforma::Reloj> reloj, qint64 ticks) const
{
    EntornoProgramador e;
    e.carpetaPrograma = Prog();
    e.ejecutable = Ejecutable();
    e.version = QStringLiteral("1.0.0");
    e.reloj = std::move(reloj);
    // The tick count stays the same on every call, which makes results repeatable; a test that
    // needs time to pass has to replace this function.
    e.ticks = [ticks] { return ticks; };
    e.idProceso = 4242;
    // Zero for the interval and both waits keeps tests from spending real time on them.
    e.intervaloMs = 0;
    e.esperaFinalMs = 0;
    e.esperaCompactacionMs = 0;
    return e;
}

// ---------------------------------------------------------------------------

void MotorGuion::setCatalogoProceso(nuvex::CatalogoCopiaPtr catalogo)
{
    // Only an empty catalogue folder is filled in, and only if the settings were handed over
    // before this call.
    m_proceso = std::move(catalogo);
    if (m_proceso && m_config && m_proceso->RutaCatalogos().isEmpty())
        m_proceso->setRutaCatalogos(m_config->RutaCatalogos());
}

nuvex::ClientePeticionesPtr MotorGuion::Cliente()
{
    // A test may assign its own client beforehand; otherwise one is created at the first request
    // and kept.
    if (!cliente)
        cliente = std::make_shared<nuvex::ClientePeticiones>();
    return cliente;
}

// Replays the script in order: progress entries, then the error entry if there is one, then the
// durante hook, and last the scripted result. The callback takes the percentage by reference, so
// what is noted is the value it left, not the one sent.
bool MotorGuion::ProcesarCopia(const Progreso &progreso)
{
    ++m_observado->copias;
    for (const auto &[tipo, valor] : m_guion.progreso) {
        nuvex::EntradaRegistro entrada(tipo, QStringLiteral("paso"));
        double porcen = valor;
        progreso(entrada, porcen);
        m_observado->porcenDevueltos.append(porcen);
        // A cancel is looked at only after an entry has been reported and noted. With three
        // entries and a cancel during the second, two percentages are recorded, the result is
        // false, and neither the error entry nor durante runs. Cancelado becomes true here and not
        // when the cancel is asked.
        if (m_cancelar) {
            m_cancelado = true;
            return false;
        }
    }
    if (!m_guion.error.isEmpty()) {
        nuvex::EntradaRegistro entrada(16, m_guion.error);
        double porcen = 0;
        progreso(entrada, porcen);
    }
    if (m_guion.durante)
        m_guion.durante(*this);
    return m_guion.resultado;
}

} // namespace prueba

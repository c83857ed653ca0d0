/*
 * Builds a whole installation in folders of its own for a test: hosts template, master and slave
 * settings, account, database and sample files. The constructor makes the base folders and the
 * template; after that a test either calls GuardarCuenta, which starts the master from the
 * template, or Preparar, which writes a full configuration and the database. The task, client and
 * catalogue helpers build on what Preparar leaves: they open its database, log in with its account
 * and use its folders. The last methods read results back from the service, the master file and
 * the log.
 */
#include "testsupport/InstalacionPrueba.h"

#include "nuvex/ajustes/ClaveSecreta.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/ajustes/Host.h"
#include "nuvex/canal/ListaParametros.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "plataforma/PerfilPrivado.h"
#include "server/Servicio.h"
#include "testsupport/Archivos.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace salvix::test {

namespace {
// The same address, port and suffix that Preparar writes as text; Preparar and Cliente share it so
// that settings and client name the same service.
nuvex::HostPtr HostDelServicio()
{
    auto host = std::make_shared<nuvex::Host>();
    host->setIP(QStringLiteral("local"));
    host->setPuerto(0);
    host->setAppSM(QStringLiteral("salvix"));
    return host;
}
} // namespace

InstalacionPrueba::InstalacionPrueba()
{
    for (const QString &carpeta : {Programas(), Comun(), Repositorio(), Fuentes()})
        QDir().mkpath(carpeta);
    EscribirHosts({HostLocal()});
}

// The service object lives only for this call; the account stays behind in the repository folder.
void InstalacionPrueba::CrearCuenta(const QString &usuario, const QString &clave, qint64 cuota)
{
    servicio::Servicio servicio(Repositorio());
    QString error;
    ASSERT_TRUE(servicio.CrearOActualizarCuenta(usuario, clave, cuota, &error)) << error.toStdString();
}

void InstalacionPrueba::EscribirHosts(const QList<Host> &hosts)
{
    QByteArray texto = "[Controlador]\nRepositorioLocal=" + Repositorio().toUtf8() + "\n\n[HOSTS]\n";
    texto += "MAX_HOSTS=" + QByteArray::number(hosts.size()) + "\n";
    for (int i = 0; i < hosts.size(); ++i) {
        // Keys count from 1 while the list counts from 0: two hosts give MAX_HOSTS=2 with HostIP1
        // and HostIP2. An empty list writes MAX_HOSTS=0 and no host keys.
        const QByteArray n = QByteArray::number(i + 1);
        texto += "HostIP" + n + "=" + hosts[i].ip.toUtf8() + "\n";
        texto += "HostPuerto" + n + "=" + QByteArray::number(hosts[i].puerto) + "\n";
        texto += "HostAppSM" + n + "=salvix\n";
    }
    EscribirArchivo(Plantilla(), texto);
}

void InstalacionPrueba::GuardarCuenta(const QString &usuario, const QString &clave, const Host &servidor)
{
    // Only the first call starts from the template. Later calls load the existing master, so
    // settings saved in it meanwhile are not lost.
    if (!QFile::exists(MasterComun())) {
        ASSERT_TRUE(QFile::copy(Plantilla(), MasterComun()));
    }
    nuvex::Configuracion config;
    config.setArchivoMaster(MasterComun());
    ASSERT_TRUE(config.Cargar()) << config.ErrorCarga().toStdString();
    config.setUsuario(usuario);
    // Changes the value inside the key object the loaded configuration already holds, where
    // Preparar, which loads nothing, puts in new ones.
    config.ClaveServicio()->setValor(clave);
    config.setServidor(servidor.ip);
    config.setPuerto(QString::number(servidor.puerto));
    config.setAppSufijo(QStringLiteral("salvix"));
    config.Guardar();
    EscribirSlave();
}

void InstalacionPrueba::EscribirSlave()
{
    ASSERT_TRUE(plataforma::PerfilPrivado::Escribir(
        Programas() + QStringLiteral("/slave.ini"), QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), Comun()));
}

// Port 0, the default of listen(), lets the system pick a free port. Once closed, nothing listens
// there and a connection should be refused, unless another process takes the port in the meantime.
InstalacionPrueba::Host InstalacionPrueba::HostInalcanzable()
{
    QTcpServer servidor;
    EXPECT_TRUE(servidor.listen(QHostAddress::LocalHost));
    const int puerto = servidor.serverPort();
    servidor.close();
    return {QStringLiteral("http://127.0.0.1"), puerto};
}

void InstalacionPrueba::Preparar()
{
    for (const QString &carpeta : {Tmp(), Cache(), Catalogos(), Comun() + QStringLiteral("/plantillas")})
        QDir().mkpath(carpeta);
    EscribirSlave();
    // The account must match the user and key that the configuration below and Cliente() use. The
    // LL keeps the product in 64 bits: 10,000,000,000 does not fit in 32.
    CrearCuenta(Usuario, Clave, 10LL * 1000 * 1000 * 1000);

    nuvex::Configuracion config;
    config.setArchivoMaster(MasterComun());
    config.setUsuario(Usuario);
    config.setClaveServicio(std::make_shared<nuvex::ClaveSecreta>(Clave));
    config.setClaveCifrado(std::make_shared<nuvex::ClaveSecreta>(QStringLiteral("clave de cifrado de prueba")));
    config.setClavePaso(std::make_shared<nuvex::ClaveSecreta>(QStringLiteral("paso1")));
    config.setServidor(QStringLiteral("local"));
    config.setPuerto(QStringLiteral("0"));
    config.setAppSufijo(QStringLiteral("salvix"));
    config.setHosts({HostDelServicio()});
    config.setRutaTmp(Tmp());
    config.setRutaCache(Cache());
    config.setRutaCatalogos(Catalogos());
    config.setRutaPlantillas(Comun() + QStringLiteral("/plantillas"));
    config.setRepositorioLocal(Repositorio());
    config.setAlgoritmo(QStringLiteral("AES256"));
    config.setMetodoCopia(QStringLiteral("incremental"));
    config.setMaximoCopias(7);
    config.setCuotaTotal(QStringLiteral("5GB"));
    config.setCuotaUsada(QStringLiteral("1GB"));
    EXPECT_NO_THROW(config.Guardar());
    // Creates the file that AbrirBD opens, so CrearTarea needs Preparar to have run.
    dao::Database::CrearPlantilla(RutaBD());

    EscribirArchivo(Fuentes() + QStringLiteral("/uno.txt"), QByteArray("contenido del primer archivo\n"));
    // A second file one folder down, of 100,003 bytes, so a copy has to go into subfolders and
    // handle more than a few bytes.
    EscribirArchivo(Fuentes() + QStringLiteral("/sub/dos.bin"), QByteArray(100000, 'x') + QByteArray("fin"));
}

QString InstalacionPrueba::CopiarPrograma(const QString &nombre) const
{
    const QString origen = CarpetaProgramas() + QLatin1Char('/') + nombre;
    const QString destino = Programas() + QLatin1Char('/') + nombre;
    // QFile::copy does not overwrite, so copying the same program twice into one installation
    // fails the test.
    EXPECT_TRUE(QFile::copy(origen, destino)) << origen.toStdString();
    QFile::setPermissions(destino, QFile::permissions(origen));
    return destino;
}

std::shared_ptr<dao::Database> InstalacionPrueba::AbrirBD() const
{
    return dao::Database::Abrir(RutaBD());
}

// Opens the database anew for each task and fixes the interval at one day, whatever the
// `periodicidad`.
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

// A new client at each call, so the command and parameters of one request do not carry over into
// another.
nuvex::ClientePeticionesPtr InstalacionPrueba::Cliente() const
{
    auto cliente = std::make_shared<nuvex::ClientePeticiones>();
    cliente->setHostPrincipal(HostDelServicio());
    cliente->setUsuario(Usuario);
    cliente->setClave(Clave);
    cliente->setRepositorioLocal(Repositorio());
    return cliente;
}

void InstalacionPrueba::CrearCatalogo(const QString &nombre) const
{
    nuvex::CatalogoCopia catalogo;
    catalogo.setNombre(nombre);
    catalogo.setCliente(Cliente());
    catalogo.setRutaCatalogos(Catalogos());
    ASSERT_TRUE(catalogo.AgregarRuta(Fuentes()));
    // The last error may be null even when saving fails, so it is tested before its description is
    // read.
    ASSERT_TRUE(catalogo.Guardar(QString(), true))
        << (catalogo.UltimoError() ? catalogo.UltimoError()->Descripcion().toStdString() : std::string());
}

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
    // An empty separator would make split() cut between all the characters, so a reply without one
    // counts as no copies.
    if (lista.isEmpty() || frontera.isEmpty())
        return nombres;
    const QStringList campos = lista.split(frontera);
    // Each copy takes seven fields, of which the first and the seventh are kept. With 14 fields,
    // `i` is 0 and 7; a fifteenth, left by a trailing separator, starts no record because 14 + 6
    // is past the end.
    for (qsizetype i = 0; i + 6 < campos.size(); i += 7)
        nombres.append(campos.at(i) + QStringLiteral(" resultado=") + campos.at(i + 6));
    return nombres;
}

QString InstalacionPrueba::LeerProgramador(const QString &clave) const
{
    return plataforma::PerfilPrivado::Leer(MasterComun(), QStringLiteral("PROGRAMADOR"), clave);
}

void InstalacionPrueba::EscribirProgramador(const QString &clave, const QString &valor) const
{
    ASSERT_TRUE(plataforma::PerfilPrivado::Escribir(MasterComun(), QStringLiteral("PROGRAMADOR"), clave, valor));
}

// Values of the log's "key=value" lines, in file order, without their keys. Section headers, lines
// without "=" and lines with an empty key are skipped. The cut is at the first "=", so "3=a=b"
// gives "a=b".
QStringList InstalacionPrueba::Lineas() const
{
    QStringList valores;
    const QString texto = QString::fromUtf8(LeerArchivo(Log()));
    for (const QString &linea : texto.split(QLatin1Char('\n'))) {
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
        // Drops the prefix up to the first "): ", three characters long: "x (y): hola" gives
        // "hola". A value without that mark is kept whole.
        const qsizetype marca = valor.indexOf(QStringLiteral("): "));
        mensajes.append(marca < 0 ? valor : valor.mid(marca + 3));
    }
    return mensajes;
}

} // namespace salvix::test

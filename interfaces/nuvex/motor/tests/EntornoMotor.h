#pragma once

// A workstation and its service for the engine tests: an embedded service
// over a temporary repository with one account, settings built by hand (not
// loaded from any file), a bqz.mdb from the template, and helpers that run
// the engine and read what the service recorded, as the workspace does.

#include "dao/Database.h"
#include "nuvex/ajustes/Configuracion.h"
#include "nuvex/canal/ClientePeticiones.h"
#include "nuvex/catalogo/ArchivoCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/catalogo/ListadoCopia.h"
#include "nuvex/catalogo/ListadoPorPaginas.h"
#include "nuvex/catalogo/RutaCatalogo.h"
#include "nuvex/datos/Resumen.h"
#include "nuvex/motor/Controlador.h"
#include "nuvex/motor/OpcionesRestauracion.h"

#include "testsupport/CarpetaTemporal.h"
#include "testsupport/CuentasPrueba.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace nuvex::prueba {

struct Entrada
{
    quint8 tipo = 0;
    QString texto;
};

// What a run told.
struct Relato
{
    bool resultado = false;
    bool cancelado = false;
    std::vector<Entrada> entradas;
    int cancelacionesConfirmadas = 0;
    int eventosTrasCancelacion = 0;

    int Con(quint8 bandera) const
    {
        int n = 0;
        for (const Entrada &e : entradas)
            n += (e.tipo & bandera) ? 1 : 0;
        return n;
    }
    bool Dice(quint8 bandera, const QString &fragmento) const
    {
        for (const Entrada &e : entradas) {
            if ((e.tipo & bandera) && e.texto.contains(fragmento))
                return true;
        }
        return false;
    }
    std::string Errores() const
    {
        std::string texto;
        for (const Entrada &e : entradas) {
            if (e.tipo & 16)
                texto += e.texto.toStdString() + "\n";
        }
        return texto;
    }
};

// One stored copy as the copies list shows it.
struct CopiaServicio
{
    QString catalogo;
    qint64 idBackup = 0;
    qint64 idLog = 0;
    int resultado = -1;
    int archivos = 0;
};

// A file of a tree: its bytes' digest, modification moment and mode.
struct EstadoArchivo
{
    QByteArray resumen;
    qint64 instanteNs = 0;
    unsigned modo = 0;
    qint64 tamano = 0;
    bool operator==(const EstadoArchivo &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const EstadoArchivo &e)
{
    return os << "{" << e.resumen.toHex().left(12).constData() << " t=" << e.instanteNs << " m=" << std::oct << e.modo
              << std::dec << " n=" << e.tamano << "}";
}

// Every regular file below `raiz`, by path relative to it.
inline QMap<QString, EstadoArchivo> Arbol(const QString &raiz)
{
    QMap<QString, EstadoArchivo> arbol;
    QDirIterator it(
        raiz, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString ruta = it.next();
        struct stat st = {};
        if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Read-only files are read through a descriptor: QFile would refuse nothing here.
        // OpenSSL's digest: several times faster than Qt's on multi-GiB files.
        nuvex::Resumen h(nuvex::Resumen::Tipo::Sha256);
        const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY);
        QByteArray bloque(1 << 20, Qt::Uninitialized);
        for (ssize_t n; fd >= 0 && (n = ::read(fd, bloque.data(), size_t(bloque.size()))) > 0;)
            h.Agregar(QByteArrayView(bloque.constData(), n));
        if (fd >= 0)
            ::close(fd);
        EstadoArchivo e;
        e.resumen = h.Final();
        e.instanteNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        e.modo = st.st_mode & 07777;
        e.tamano = st.st_size;
        arbol.insert(QDir(raiz).relativeFilePath(ruta), e);
    }
    return arbol;
}

class EntornoMotor
{
public:
    static inline const QString Usuario = QStringLiteral("MOTOR01");
    static inline const QString ClaveServicio = QStringLiteral("clave_del_servicio");
    static inline const QString ClaveCifrado = QStringLiteral("Clave_De_Cifrado1");

    EntornoMotor()
    {
        EXPECT_TRUE(m_raiz.valida());
        QDir().mkpath(Datos());
        QDir().mkpath(Ruta(QStringLiteral("cache")));
        QDir().mkpath(Ruta(QStringLiteral("tmp")));
        {
            salvix::test::CuentasPrueba s(Repositorio());
            QString error;
            EXPECT_TRUE(s.CrearOActualizarCuenta(Usuario, ClaveServicio, 100LL * 1000 * 1000 * 1000, &error))
                << error.toStdString();
        }
        m_configuracion = NuevaConfiguracion(ClaveCifrado);
        dao::Database::CrearPlantilla(Ruta(QStringLiteral("bqz.mdb")));
        m_bd = dao::Database::Abrir(Ruta(QStringLiteral("bqz.mdb")));
    }

    // From now on every client (the engines' and the tests' own) talks to
    // this server instead of the embedded service.
    void UsarServidor(const QString &servidor, int puerto)
    {
        m_servidor = servidor;
        m_puerto = puerto;
    }

    QString Ruta(const QString &relativa) const { return m_raiz.ruta(relativa); }
    QString Repositorio() const { return Ruta(QStringLiteral("repositorio")); }
    // The folder whose files the tests back up.
    QString Datos() const { return Ruta(QStringLiteral("datos")); }
    ConfiguracionPtr Config() const { return m_configuracion; }
    std::shared_ptr<dao::Database> Bd() const { return m_bd; }

    ConfiguracionPtr NuevaConfiguracion(const QString &claveCifrado) const
    {
        auto c = std::make_shared<nuvex::Configuracion>();
        c->setArchivoMaster(Ruta(QStringLiteral("master.ini")));
        c->setUsuario(Usuario);
        c->ClaveServicio()->setValor(ClaveServicio);
        c->ClaveCifrado()->setValor(claveCifrado);
        c->setServidor(QStringLiteral("local"));
        c->setPuerto(QStringLiteral("0"));
        c->setAppSufijo(QStringLiteral("salvix"));
        c->setRepositorioLocal(Repositorio());
        c->setRutaCache(Ruta(QStringLiteral("cache")));
        c->setRutaTmp(Ruta(QStringLiteral("tmp")));
        return c;
    }

    ClientePeticionesPtr NuevoCliente() const
    {
        auto c = std::make_shared<ClientePeticiones>();
        c->setUsuario(Usuario);
        c->setClave(ClaveServicio);
        c->HostPrincipal()->setIP(m_servidor.isEmpty() ? QStringLiteral("local") : m_servidor);
        c->HostPrincipal()->setPuerto(m_puerto);
        c->HostPrincipal()->setAppSM(QStringLiteral("salvix"));
        c->setRepositorioLocal(Repositorio());
        return c;
    }

    // A catalogue that takes whole folders (dynamic entries, every level).
    CatalogoCopiaPtr Catalogo(
        const QString &nombre, const QStringList &carpetas, const QString &metodo = QStringLiteral("incremental")) const
    {
        auto c = std::make_shared<CatalogoCopia>();
        c->setNombre(nombre);
        c->setMetodoCopia(metodo);
        c->setAlgoritmo(QStringLiteral("AES256"));
        c->setPorcentajeDiferencial(40);
        c->setCopiasDiferenciales(100);
        c->setMaximoCopias(0);
        c->setPoliticaRetencion(1);
        for (const QString &carpeta : carpetas)
            EXPECT_TRUE(c->AgregarRuta(carpeta)) << carpeta.toStdString();
        return c;
    }

    // A fresh engine with the workstation's settings, database and a client of its own.
    std::shared_ptr<Controlador> Motor(const ConfiguracionPtr &configuracion = {}) const
    {
        auto motor = std::make_shared<Controlador>();
        motor->setBD(m_bd);
        motor->setConfiguracion(configuracion ? configuracion : m_configuracion);
        motor->setCliente(NuevoCliente());
        motor->setHilos(2);
        return motor;
    }

    // Records what a run tells; `alRecibir` may act inside the event (pause, cancel).
    static void Escuchar(
        Controlador &motor, Relato &relato, std::function<void(const EntradaRegistroPtr &, double)> alRecibir = {})
    {
        QObject::connect(&motor, &Controlador::ProcesoCopia, &motor,
            [&relato, alRecibir](const EntradaRegistroPtr &e, double &porcen) {
                if (relato.cancelacionesConfirmadas > 0)
                    ++relato.eventosTrasCancelacion;
                relato.entradas.push_back({e->Tipo(), e->Texto()});
                if (alRecibir)
                    alRecibir(e, porcen);
            });
        QObject::connect(
            &motor, &Controlador::CallBackCancelado, &motor, [&relato] { ++relato.cancelacionesConfirmadas; });
    }

    Relato Copiar(const CatalogoCopiaPtr &catalogo, const ConfiguracionPtr &configuracion = {}) const
    {
        auto motor = Motor(configuracion);
        motor->setCatalogo(catalogo);
        Relato relato;
        Escuchar(*motor, relato);
        relato.resultado = motor->ProcesarCopia();
        relato.cancelado = motor->Cancelado();
        return relato;
    }

    // The stored copies, as the copies list gives them.
    std::vector<CopiaServicio> Copias() const
    {
        auto cliente = NuevoCliente();
        cliente->setComando(QStringLiteral("LC"));
        cliente->AgregarParametro(QStringLiteral("fecha_desde"), QStringLiteral("2000-01-01"));
        cliente->AgregarParametro(QStringLiteral("fecha_hasta"), QStringLiteral("2999-12-31"));
        EXPECT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
        const QString frontera = cliente->Respuesta()->Valor(QStringLiteral("frontera"));
        const QString lista = cliente->Respuesta()->Valor(QStringLiteral("lista_catalogos"));
        std::vector<CopiaServicio> copias;
        if (lista.isEmpty())
            return copias;
        const QStringList campos = lista.split(frontera);
        for (qsizetype i = 0; i + 6 < campos.size(); i += 7) {
            CopiaServicio c;
            c.catalogo = campos[i];
            c.archivos = campos[i + 2].toInt();
            c.idBackup = campos[i + 4].toLongLong();
            c.idLog = campos[i + 5].toLongLong();
            c.resultado = campos[i + 6].toInt();
            copias.push_back(c);
        }
        return copias;
    }

    qint64 UltimaCopia(const QString &catalogo) const
    {
        qint64 id = 0;
        for (const CopiaServicio &c : Copias()) {
            if (c.catalogo == catalogo)
                id = std::max(id, c.idBackup);
        }
        return id;
    }

    // The stored copy's contents with every file marked, built from its
    // listing as the workspace builds it.
    CatalogoCopiaPtr Contenido(qint64 idBackup, const QString &catalogo) const
    {
        auto cliente = NuevoCliente();
        CatalogoCopiaPtr contenido = ListadoPorPaginas::Leer(*cliente, idBackup, true);
        EXPECT_TRUE(contenido) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
        if (!contenido)
            contenido = std::make_shared<CatalogoCopia>();
        contenido->setNombre(catalogo);
        return contenido;
    }

    // The same with every line of the listing kept, also the paths the
    // listing's reader leaves out: what a restore faces when a damaged or
    // hostile listing gets past that reader.
    CatalogoCopiaPtr ContenidoSinFiltrar(qint64 idBackup, const QString &catalogo) const
    {
        auto cliente = NuevoCliente();
        cliente->setComando(QStringLiteral("OCB"));
        cliente->AgregarParametro(QStringLiteral("id_backup"), QString::number(idBackup));
        EXPECT_TRUE(cliente->Ejecutar()) << cliente->Errores()->UltimoError()->Descripcion().toStdString();
        const QString frontera = cliente->Respuesta()->Valor(QStringLiteral("frontera"));
        auto contenido = std::make_shared<CatalogoCopia>();
        contenido->setNombre(catalogo);
        for (const QString &linea :
            cliente->Respuesta()->Valor(QStringLiteral("catalogo")).split(QStringLiteral("\r\n"))) {
            const QStringList f = linea.split(frontera);
            QString carpeta;
            QString nombre;
            RutaCatalogo::Separar(f[0], &carpeta, &nombre);
            const ArchivoCatalogoPtr archivo = ListadoCopia::Archivo(f);
            archivo->setSeleccionado(true);
            EXPECT_TRUE(contenido->AgregarArchivo(nombre, carpeta, archivo)) << f[0].toStdString();
        }
        return contenido;
    }

    Relato Restaurar(qint64 idBackup, const CatalogoCopiaPtr &contenido, const QString &carpetaBase,
        const ConfiguracionPtr &configuracion = {}, bool avisar = false) const
    {
        auto opciones = std::make_shared<OpcionesRestauracion>();
        opciones->setUbicacionesOriginales(carpetaBase.isEmpty());
        opciones->setUsarCarpetaBase(!carpetaBase.isEmpty());
        opciones->setAvisarSobrescribir(avisar);
        opciones->setConservarAtributos(true);
        opciones->setConservarFechas(true);
        opciones->setCarpetaBase(carpetaBase);
        auto motor = Motor(configuracion);
        motor->setBD(nullptr);
        motor->setCatalogo(contenido);
        motor->setOpcionesRestauracion(opciones);
        motor->setIdBackup(qint32(idBackup));
        Relato relato;
        Escuchar(*motor, relato);
        relato.resultado = motor->ProcesarRestauracion();
        relato.cancelado = motor->Cancelado();
        return relato;
    }

    // The whole of one stored copy, under a fresh base folder named `carpeta`.
    Relato RestaurarTodo(qint64 idBackup, const QString &catalogo, const QString &carpeta,
        const ConfiguracionPtr &configuracion = {}) const
    {
        const QString base = Ruta(carpeta);
        QDir().mkpath(base);
        return Restaurar(idBackup, Contenido(idBackup, catalogo), base, configuracion);
    }

    // Bytes the account's pieces take on the service.
    qint64 Usado() const
    {
        auto cliente = NuevoCliente();
        cliente->setComando(QStringLiteral("ODS"));
        EXPECT_TRUE(cliente->Ejecutar());
        return cliente->Respuesta()->Valor(QStringLiteral("cuota_usada")).toLongLong();
    }

    // The tree of the data folder as a restore under `base` rebuilds it.
    QString BajoBase(const QString &base) const { return base + Datos(); }

private:
    salvix::test::CarpetaTemporal m_raiz;
    ConfiguracionPtr m_configuracion;
    std::shared_ptr<dao::Database> m_bd;
    QString m_servidor;
    int m_puerto = 0;
};

inline void Escribir(const QString &ruta, const QByteArray &contenido)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << ruta.toStdString();
    ASSERT_EQ(f.write(contenido), contenido.size());
}

} // namespace nuvex::prueba

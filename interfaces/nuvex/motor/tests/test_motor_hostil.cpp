// Trees a demanding user backs up: links of every kind, hard links, FIFOs,
// sockets, folders that cannot be read, paths longer than the system takes,
// and files swapped for something else while the copy runs. Whatever was
// selected comes back as it was, or the run says what did not.
#include "nuvex/motor/tests/ArbolBytes.h"
#include "nuvex/motor/tests/EntornoMotor.h"
#include "nuvex/tests/support/DatosAleatorios.h"

#include "nuvex/base/NombreDisco.h"
#include "nuvex/motor/InformeMotor.h"
#include "nuvex/motor/PuenteLlamante.h"
#include "nuvex/motor/RutaAlmacenada.h"
#include "nuvex/motor/TrabajoCopia.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

using namespace nuvex::prueba;

namespace {

QByteArray B(const QString &ruta)
{
    return QFile::encodeName(ruta);
}

void Enlace(const QString &destino, const QString &ruta)
{
    ASSERT_EQ(::symlink(B(destino).constData(), B(ruta).constData()), 0) << ruta.toStdString();
}

void Fifo(const QString &ruta, mode_t modo)
{
    ASSERT_EQ(::mkfifo(B(ruta).constData(), modo), 0) << ruta.toStdString();
    ASSERT_EQ(::chmod(B(ruta).constData(), modo), 0);
}

// A socket file, left behind once its socket is closed.
void Socket(const QString &ruta)
{
    const QByteArray nombre = B(ruta);
    sockaddr_un direccion {};
    direccion.sun_family = AF_UNIX;
    ASSERT_LT(std::size_t(nombre.size()), sizeof direccion.sun_path) << "la carpeta temporal es muy larga";
    std::memcpy(direccion.sun_path, nombre.constData(), std::size_t(nombre.size()));
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr *>(&direccion), sizeof direccion), 0);
    ::close(s);
}

// A folder chain under `raiz` whose path passes `bytes`, made one level at a
// time (no single call could name it), with a file at the bottom. Answers
// the relative path of the first folder no path-based call can open.
QByteArray CaminoLargo(const QString &raiz, int bytes)
{
    const QByteArray componente(200, 'l');
    int fd = ::open(B(raiz).constData(), O_RDONLY | O_DIRECTORY);
    QByteArray relativa;
    QByteArray primeraLarga;
    for (qsizetype largo = B(raiz).size(); largo <= bytes; largo += componente.size() + 1) {
        EXPECT_EQ(::mkdirat(fd, componente.constData(), 0755), 0);
        const int hija = ::openat(fd, componente.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = hija;
        relativa += (relativa.isEmpty() ? "" : "/") + componente;
        if (primeraLarga.isEmpty() && largo + componente.size() + 1 >= PATH_MAX)
            primeraLarga = relativa;
    }
    const int archivo = ::openat(fd, "hondo.txt", O_WRONLY | O_CREAT, 0644);
    EXPECT_EQ(::write(archivo, "abajo", 5), 5);
    ::close(archivo);
    ::close(fd);
    return primeraLarga;
}

// Removes what CarpetaTemporal could not: a tree deeper than any path.
void BorrarHondo(int carpeta, const char *nombre)
{
    const int fd = ::openat(carpeta, nombre, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    std::vector<QByteArray> hijos;
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            hijos.emplace_back(e->d_name);
    }
    for (const QByteArray &h : hijos) {
        if (::unlinkat(::dirfd(dir), h.constData(), 0) != 0)
            BorrarHondo(::dirfd(dir), h.constData());
    }
    ::closedir(dir);
    ::unlinkat(carpeta, nombre, AT_REMOVEDIR);
}

enum class Esperado { Vuelve, Error, Aviso };

struct Fila
{
    QByteArray ruta; // below the data folder
    Esperado esperado;
    QString fragmento; // of the entry's text, for an error or a warning
};

int ResultadoDe(const EntornoMotor &e, const QString &catalogo)
{
    int resultado = -1;
    for (const CopiaServicio &c : e.Copias()) {
        if (c.catalogo == catalogo)
            resultado = c.resultado;
    }
    return resultado;
}

TEST(MotorHostil, CadaEntradaVuelveOTieneSuEntrada)
{
    EntornoMotor e;
    const QString d = e.Datos();
    Escribir(d + QStringLiteral("/real.txt"), "contenido real");
    Escribir(e.Ruta(QStringLiteral("fuera.txt")), "fuera de la selección");
    Escribir(d + QStringLiteral("/sub/duro.txt"), TextoRepetido(5000));
    ASSERT_EQ(
        ::link(B(d + QStringLiteral("/sub/duro.txt")).constData(), B(d + QStringLiteral("/sub/duro2.txt")).constData()),
        0);
    Enlace(QStringLiteral("real.txt"), d + QStringLiteral("/enlace_relativo"));
    Enlace(e.Ruta(QStringLiteral("fuera.txt")), d + QStringLiteral("/enlace_fuera"));
    Enlace(QStringLiteral("no/existe"), d + QStringLiteral("/enlace_roto"));
    Enlace(QStringLiteral("sub"), d + QStringLiteral("/enlace_carpeta"));
    Enlace(QStringLiteral("bucle"), d + QStringLiteral("/bucle"));
    Enlace(QStringLiteral("sub/../enlace_carpeta/duro.txt"), d + QStringLiteral("/enlace_a_enlace"));
    Fifo(d + QStringLiteral("/tuberia"), 0640);
    Socket(d + QStringLiteral("/enchufe"));
    Escribir(d + QStringLiteral("/cerrada/dentro.txt"), "no se puede leer");
    ASSERT_EQ(::chmod(B(d + QStringLiteral("/cerrada")).constData(), 0), 0);
    // Names that are not UTF-8: a file's, and a folder's with such a file in it.
    ASSERT_EQ(::mkdir((B(d) + "/carpeta\xe9").constData(), 0750), 0);
    for (const char *nombre : {"/mal\xff\xfe.txt", "/carpeta\xe9/dentro\xc3.txt"}) {
        const int fd = ::open((B(d) + nombre).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, nombre, 4), 4);
        ::close(fd);
    }
    const QByteArray larga = CaminoLargo(d, 4500);
    ASSERT_FALSE(larga.isEmpty());

    const bool root = ::geteuid() == 0; // reads every folder whatever its mode
    std::vector<Fila> filas = {
        {"real.txt", Esperado::Vuelve, {}},
        {"sub/duro.txt", Esperado::Vuelve, {}},
        {"sub/duro2.txt", Esperado::Vuelve, {}},
        {"enlace_relativo", Esperado::Vuelve, {}},
        {"enlace_fuera", Esperado::Vuelve, {}},
        {"enlace_roto", Esperado::Vuelve, {}},
        {"enlace_carpeta", Esperado::Vuelve, {}},
        {"bucle", Esperado::Vuelve, {}},
        {"enlace_a_enlace", Esperado::Vuelve, {}},
        {"tuberia", Esperado::Vuelve, {}},
        {"enchufe", Esperado::Aviso, QStringLiteral("es un socket")},
        {"mal\xff\xfe.txt", Esperado::Vuelve, {}},
        {"carpeta\xe9/dentro\xc3.txt", Esperado::Vuelve, {}},
        {larga, Esperado::Error, QStringLiteral("no se puede leer la carpeta")},
    };
    if (root)
        filas.push_back({"cerrada/dentro.txt", Esperado::Vuelve, {}});
    else
        filas.push_back({"cerrada", Esperado::Error, QStringLiteral("no se puede leer la carpeta")});
    const QMap<QByteArray, Nodo> antes = ArbolBytes(B(d));

    const Relato copia = e.Copiar(e.Catalogo(QStringLiteral("Hostil"), {d}));
    if (!root)
        ::chmod(B(d + QStringLiteral("/cerrada")).constData(), 0755);
    EXPECT_FALSE(copia.resultado);
    EXPECT_EQ(ResultadoDe(e, QStringLiteral("Hostil")), 1) << "una copia con errores";
    const qint64 id = e.UltimaCopia(QStringLiteral("Hostil"));
    const QString base = e.Ruta(QStringLiteral("r"));
    QDir().mkpath(base);
    const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Hostil")), base);
    EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
    const QMap<QByteArray, Nodo> despues = ArbolBytes(B(e.BajoBase(base)));

    for (const Fila &f : filas) {
        SCOPED_TRACE(f.ruta.left(60).toStdString());
        const QString nombre = QFile::decodeName(B(d) + "/" + f.ruta);
        switch (f.esperado) {
        case Esperado::Vuelve:
            ASSERT_TRUE(antes.contains(f.ruta));
            EXPECT_EQ(despues.value(f.ruta), antes.value(f.ruta));
            break;
        case Esperado::Error:
        case Esperado::Aviso: {
            const quint8 bandera = f.esperado == Esperado::Error ? 16 : 8;
            EXPECT_TRUE(copia.Dice(bandera, QStringLiteral("en %1: %2").arg(nombre, f.fragmento))) << copia.Errores();
            EXPECT_FALSE(despues.contains(f.ruta));
            break;
        }
        }
    }
    // Nothing that is not in the table made an error.
    EXPECT_EQ(copia.Con(16), root ? 1 : 2) << copia.Errores();
    // The summary counts them, the folder the walk could not read among them.
    EXPECT_TRUE(copia.Dice(1, QStringLiteral(" %1 con errores;").arg(root ? 1 : 2)));
    // The stored copy lists such names readably, each odd byte as "\xHH".
    bool listado = false;
    for (const nuvex::ArchivoCatalogoPtr &a : e.Contenido(id, QStringLiteral("Hostil"))->ArchivosMarcados())
        listado = listado || a->Ruta().endsWith(QLatin1String("/mal\\xFF\\xFE.txt"));
    EXPECT_TRUE(listado);
    // What the temporary folder cannot remove: names no text form keeps, paths too long to name.
    for (const QByteArray &raiz : {B(d), B(e.BajoBase(base))}) {
        ::unlink((raiz + "/mal\xff\xfe.txt").constData());
        ::unlink((raiz + "/carpeta\xe9/dentro\xc3.txt").constData());
        ::rmdir((raiz + "/carpeta\xe9").constData());
    }
    BorrarHondo(AT_FDCWD, B(d + QStringLiteral("/") + QString::fromLatin1(larga.left(200))).constData());
}

// A backup run on its own, with a moment between the walk and the reads.
struct CopiaDirecta
{
    nuvex::TrabajoCopia::Resultado resultado;
    Relato relato;
};

CopiaDirecta CopiarConCambio(
    const EntornoMotor &e, const nuvex::CatalogoCopiaPtr &catalogo, std::function<void()> trasRecorrido)
{
    CopiaDirecta salida;
    nuvex::PuenteLlamante puente;
    std::atomic<bool> cancelar {false};
    nuvex::InformeMotor informe(
        puente,
        [&salida](const nuvex::EntradaRegistroPtr &entrada, double) {
            salida.relato.entradas.push_back({entrada->Tipo(), entrada->Texto()});
        },
        cancelar);
    nuvex::TrabajoCopia::Parametros p;
    p.catalogo = catalogo;
    p.nombre = catalogo->Nombre();
    p.claveCifrado = EntornoMotor::ClaveCifrado;
    p.rutaTmp = e.Ruta(QStringLiteral("tmp"));
    p.rutaCache = e.Ruta(QStringLiteral("cache"));
    p.cliente = e.NuevoCliente();
    p.hilos = 2;
    p.trasRecorrido = std::move(trasRecorrido);
    nuvex::TrabajoCopia trabajo(std::move(p), puente, informe);
    puente.Ejecutar([&] { salida.resultado = trabajo.Ejecutar(); });
    salida.relato.resultado = salida.resultado.ok;
    return salida;
}

// Files swapped after the walk for a FIFO (a read of it would wait for a
// writer for ever) or for a link to a file outside the selection, small
// files and streamed ones alike: the run ends, warns of each, and stores
// none of the foreign bytes.
TEST(MotorHostil, LosCambiosTrasElRecorridoNoEngañanALaCopia)
{
    EntornoMotor e;
    const QString d = e.Datos();
    const QByteArray ajeno = BytesAleatorios(2 * MiB, 41);
    Escribir(e.Ruta(QStringLiteral("ajeno.bin")), ajeno);
    Escribir(d + QStringLiteral("/quieto.txt"), "no cambia");
    const QStringList aFifo = {d + QStringLiteral("/pequeno_fifo.txt"), d + QStringLiteral("/grande_fifo.bin")};
    const QStringList aEnlace = {d + QStringLiteral("/pequeno_enlace.txt"), d + QStringLiteral("/grande_enlace.bin")};
    for (const QString &r : aFifo + aEnlace)
        Escribir(r, r.endsWith(QLatin1String(".bin")) ? BytesAleatorios(3 * MiB, 42) : QByteArray("propio"));

    const CopiaDirecta c = CopiarConCambio(e, e.Catalogo(QStringLiteral("Cambios"), {d}), [&] {
        for (const QString &r : aFifo) {
            QFile::remove(r);
            ::mkfifo(B(r).constData(), 0644);
        }
        for (const QString &r : aEnlace) {
            QFile::remove(r);
            ::symlink(B(e.Ruta(QStringLiteral("ajeno.bin"))).constData(), B(r).constData());
        }
    });
    EXPECT_TRUE(c.resultado.ok) << c.relato.Errores();
    for (const QString &r : aFifo + aEnlace)
        EXPECT_TRUE(c.relato.Dice(8, QStringLiteral("Aviso en %1: ya no es un archivo normal").arg(r)))
            << r.toStdString();
    EXPECT_TRUE(c.relato.Dice(128, QStringLiteral("quieto.txt")));

    // The stored copy holds only the file that stayed, and no piece of the
    // foreign file reached the service.
    const nuvex::CatalogoCopiaPtr contenido = e.Contenido(c.resultado.idBackup, QStringLiteral("Cambios"));
    QStringList guardados;
    for (const nuvex::ArchivoCatalogoPtr &a : contenido->ArchivosMarcados())
        guardados << a->Ruta();
    EXPECT_EQ(guardados, QStringList {d + QStringLiteral("/quieto.txt")});
    EXPECT_LT(c.resultado.bytesEnviados, qint64(MiB));
}

// Files removed between the walk and their read, small, streamed and links:
// the ordinary churn of a busy folder, a warning each and no error.
TEST(MotorHostil, LosArchivosBorradosTrasElRecorridoSonAvisos)
{
    EntornoMotor e;
    const QString d = e.Datos();
    Escribir(d + QStringLiteral("/queda.txt"), "sigue");
    const QStringList borrados = {d + QStringLiteral("/pequeno.txt"), d + QStringLiteral("/grande.bin")};
    Escribir(borrados[0], "me voy");
    Escribir(borrados[1], BytesAleatorios(3 * MiB, 43));
    const QString enlace = d + QStringLiteral("/enlace");
    Enlace(QStringLiteral("queda.txt"), enlace);

    const CopiaDirecta c = CopiarConCambio(e, e.Catalogo(QStringLiteral("Borrados"), {d}), [&] {
        for (const QString &r : borrados + QStringList {enlace})
            ASSERT_EQ(::unlink(B(r).constData()), 0);
    });
    EXPECT_TRUE(c.resultado.ok) << c.relato.Errores();
    EXPECT_EQ(c.relato.Con(16), 0) << c.relato.Errores();
    for (const QString &r : borrados)
        EXPECT_TRUE(c.relato.Dice(8, QStringLiteral("Aviso en %1: el archivo ya no existe").arg(r))) << r.toStdString();
    EXPECT_TRUE(c.relato.Dice(8, QStringLiteral("Aviso en %1: el enlace ya no existe").arg(enlace)));
    EXPECT_TRUE(c.relato.Dice(1, QStringLiteral(" 0 con errores;")));
    EXPECT_TRUE(c.relato.Dice(128, QStringLiteral("queda.txt")));
}

// Small files that grew or shrank after the walk are read straight into the
// lote as they are then, whole (the buffer grows past what the walk saw, or
// is cut back), and every file comes back with the bytes it had when read.
TEST(MotorHostil, LosArchivosPequenosQueCrecenTrasElRecorridoSeGuardanEnteros)
{
    EntornoMotor e;
    const QString d = e.Datos();
    struct Caso
    {
        QString ruta;
        QByteArray antes;
        QByteArray despues;
    };
    std::vector<Caso> casos;
    // Walked at 200 KB, read at 900 KB or 2.5 MB: several of them pass the
    // room a lote of 3 MiB had left for what the walk saw.
    for (int i = 0; i < 8; ++i)
        casos.push_back({d + QStringLiteral("/crece%1.bin").arg(i), BytesAleatorios(200 * 1024, 60 + quint64(i)),
            BytesAleatorios(i % 2 ? 900 * 1024 : 2560 * 1024, 70 + quint64(i))});
    casos.push_back({d + QStringLiteral("/vacio_luego_no.txt"), QByteArray(), QByteArray("ahora tiene algo")});
    casos.push_back({d + QStringLiteral("/encoge.bin"), BytesAleatorios(300 * 1024, 80), QByteArray()});
    for (const Caso &c : casos)
        Escribir(c.ruta, c.antes);

    const CopiaDirecta copia = CopiarConCambio(e, e.Catalogo(QStringLiteral("Crecen"), {d}), [&] {
        for (const Caso &c : casos)
            Escribir(c.ruta, c.despues);
    });
    ASSERT_TRUE(copia.resultado.ok) << copia.relato.Errores();
    ASSERT_TRUE(e.RestaurarTodo(copia.resultado.idBackup, QStringLiteral("Crecen"), QStringLiteral("r")).resultado);
    for (const Caso &c : casos) {
        QFile f(e.Ruta(QStringLiteral("r")) + c.ruta);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.ruta.toStdString();
        EXPECT_TRUE(f.readAll() == c.despues) << c.ruta.toStdString();
    }
}

// An edit of the same size whose modification moment was put back (a tool
// that keeps dates, a clock set back) is still an edit: the change moment
// tells it. A run without edits still finds every file unchanged.
TEST(MotorHostil, UnaEdicionConSuFechaRepuestaSeCopia)
{
    EntornoMotor e;
    const QStringList rutas = {e.Datos() + QStringLiteral("/pequeno.txt"), e.Datos() + QStringLiteral("/grande.bin")};
    const QList<QByteArray> antes = {QByteArray("contenido viejo"), BytesAleatorios(3 * MiB, 51)};
    const QList<QByteArray> despues = {QByteArray("contenido NUEVO"), BytesAleatorios(3 * MiB, 52)};
    for (int i = 0; i < rutas.size(); ++i)
        Escribir(rutas[i], antes[i]);
    const auto catalogo = e.Catalogo(QStringLiteral("Fechas"), {e.Datos()});
    ASSERT_TRUE(e.Copiar(catalogo).resultado);

    for (int i = 0; i < rutas.size(); ++i) {
        struct stat st
        {
        };
        ASSERT_EQ(::stat(B(rutas[i]).constData(), &st), 0);
        Escribir(rutas[i], despues[i]);
        const struct timespec tiempos[2] = {st.st_atim, st.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, B(rutas[i]).constData(), tiempos, 0), 0);
    }
    const Relato segunda = e.Copiar(catalogo);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    for (const QString &r : rutas) {
        EXPECT_FALSE(segunda.Dice(128, QStringLiteral("Sin cambios: %1").arg(r))) << r.toStdString();
        EXPECT_TRUE(segunda.Dice(128, r)) << r.toStdString();
    }
    const Relato tercera = e.Copiar(catalogo);
    for (const QString &r : rutas)
        EXPECT_TRUE(tercera.Dice(128, QStringLiteral("Sin cambios: %1").arg(r))) << r.toStdString();

    const QString base = e.Ruta(QStringLiteral("r"));
    ASSERT_TRUE(e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Fechas")), QStringLiteral("Fechas"), QStringLiteral("r"))
                    .resultado);
    for (int i = 0; i < rutas.size(); ++i) {
        QFile f(base + rutas[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_TRUE(f.readAll() == despues[i]) << rutas[i].toStdString();
    }
}

} // namespace

namespace {

// A file whose stored path the service refuses (its Latin-1 bytes written
// as "\xHH" make it longer than the service takes, though the system takes
// it) fails alone, and so does such a folder: the files and folders sent with
// them are recorded and come back, in the first run and in the next.
TEST(MotorHostil, UnaRutaRechazadaFallaSolaEnSuLote)
{
    EntornoMotor e;
    const QString d = e.Datos();
    for (int i = 0; i < 6; ++i)
        Escribir(d + QStringLiteral("/bien%1.txt").arg(i), QByteArray::number(i));
    // Each level adds 801 characters to the stored path and 201 bytes to the disk one.
    QByteArray hondo = B(d);
    QByteArray cabe;
    while (nuvex::RutaAlmacenada::Codificar(nuvex::NombreDisco::Texto(hondo + "/cabe.txt")).size() <= 4096) {
        cabe = hondo;
        hondo += "/" + QByteArray(200, '\xe9');
        ASSERT_EQ(::mkdir(hondo.constData(), 0750), 0);
    }
    ASSERT_LT(hondo.size(), PATH_MAX);
    const auto escribir = [](const QByteArray &ruta, const QByteArray &contenido) {
        const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, contenido.constData(), size_t(contenido.size())), contenido.size());
        ::close(fd);
    };
    escribir(cabe + "/cabe.txt", "aun cabe");
    escribir(hondo + "/largo.txt", "no cabe");
    const QString largo = nuvex::NombreDisco::Texto(hondo + "/largo.txt");
    const QString carpetaLarga = nuvex::NombreDisco::Texto(hondo);
    const QMap<QByteArray, Nodo> antes = ArbolBytes(B(d));

    const auto catalogo = e.Catalogo(QStringLiteral("Rechazo"), {d});
    for (const char *vez : {"primera", "sin cambios"}) {
        SCOPED_TRACE(vez);
        const Relato copia = e.Copiar(catalogo);
        EXPECT_FALSE(copia.resultado);
        EXPECT_EQ(copia.Con(16), 2) << copia.Errores();
        EXPECT_TRUE(copia.Dice(16, QStringLiteral("Error en %1: no se pudo registrar en la copia").arg(largo)))
            << copia.Errores();
        EXPECT_TRUE(copia.Dice(
            16, QStringLiteral("Error en %1: no se pudo registrar la carpeta en la copia").arg(carpetaLarga)))
            << copia.Errores();
        const qint64 id = e.UltimaCopia(QStringLiteral("Rechazo"));
        const QString base = e.Ruta(QStringLiteral("r-%1").arg(id));
        ASSERT_TRUE(QDir().mkpath(base));
        const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("Rechazo")), base);
        EXPECT_TRUE(vuelta.resultado) << vuelta.Errores();
        const QMap<QByteArray, Nodo> despues = ArbolBytes(B(e.BajoBase(base)));
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            SCOPED_TRACE(it.key().right(40).toStdString());
            // The refused folder and its file do not come back.
            if (it.key().endsWith("largo.txt")) {
                EXPECT_FALSE(despues.contains(it.key()));
            } else if (QByteArray(B(d) + "/" + it.key()) != hondo) {
                EXPECT_EQ(despues.value(it.key()), it.value());
            }
        }
    }
}

// Thousands of files and folders whose paths are near the longest the system
// takes: together they pass what the service takes in one request, so every
// list of them sent (the unchanged files compared, the versions asked for,
// the files and folders recorded) is cut by its bytes as well as its count.
TEST(MotorHostil, MilesDeRutasCasiMaximasCabenEnSusPeticiones)
{
    EntornoMotor e;
    QString hondo = e.Datos();
    for (int i = 0; hondo.size() < 3500; ++i)
        hondo += QLatin1Char('/') + QString(240, QChar(u'a' + i));
    constexpr int kCarpetas = 2600;
    QStringList archivos;
    for (int i = 0; i < kCarpetas; ++i) {
        const QString carpeta
            = hondo + QStringLiteral("/%1%2").arg(QString(200, QLatin1Char('c'))).arg(i, 5, 10, QLatin1Char('0'));
        ASSERT_TRUE(QDir().mkpath(carpeta));
        archivos << carpeta + QStringLiteral("/f.txt");
        Escribir(archivos.last(), QByteArray::number(i));
    }
    ASSERT_LT(B(archivos.last()).size(), PATH_MAX);
    const auto catalogo = e.Catalogo(QStringLiteral("Largas"), {e.Datos()});
    const Relato primera = e.Copiar(catalogo);
    ASSERT_TRUE(primera.resultado) << primera.Errores();
    const Relato segunda = e.Copiar(catalogo);
    ASSERT_TRUE(segunda.resultado) << segunda.Errores();
    int sinCambios = 0;
    for (const QString &a : std::as_const(archivos))
        sinCambios += segunda.Dice(128, QStringLiteral("Sin cambios: %1").arg(a)) ? 1 : 0;
    EXPECT_EQ(sinCambios, kCarpetas);

    const QString base = e.Ruta(QStringLiteral("r"));
    const Relato restaurada
        = e.RestaurarTodo(e.UltimaCopia(QStringLiteral("Largas")), QStringLiteral("Largas"), QStringLiteral("r"));
    ASSERT_TRUE(restaurada.resultado) << restaurada.Errores();
    int iguales = 0;
    for (int i = 0; i < archivos.size(); ++i) {
        QFile f(base + archivos[i]);
        iguales += f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray::number(i) ? 1 : 0;
    }
    EXPECT_EQ(iguales, kCarpetas);
}

// A catalogue folder reached through a link (a home moved to another disk):
// the backup went through that link, and a restore to the original places
// goes through it too; a link that appeared below the folder since is still
// never written through.
TEST(MotorHostil, UnaCarpetaElegidaPorUnEnlaceVuelveASuSitio)
{
    EntornoMotor e;
    const QString real = e.Ruta(QStringLiteral("disco/datos"));
    Escribir(real + QStringLiteral("/uno.txt"), "uno");
    Escribir(real + QStringLiteral("/sub/dos.txt"), "dos");
    Enlace(e.Ruta(QStringLiteral("disco")), e.Ruta(QStringLiteral("enlace")));
    const QString elegida = e.Ruta(QStringLiteral("enlace/datos"));
    auto catalogo = e.Catalogo(QStringLiteral("PorEnlace"), {elegida});
    catalogo->setCliente(e.NuevoCliente());
    ASSERT_TRUE(catalogo->Guardar(QString(), true));
    const Relato copia = e.Copiar(catalogo);
    ASSERT_TRUE(copia.resultado) << copia.Errores();
    const qint64 id = e.UltimaCopia(QStringLiteral("PorEnlace"));

    ASSERT_TRUE(QDir(real).removeRecursively());
    QDir().mkpath(real);
    QDir().mkpath(e.Ruta(QStringLiteral("fuera")));
    Enlace(e.Ruta(QStringLiteral("fuera")), real + QStringLiteral("/sub"));
    const Relato vuelta = e.Restaurar(id, e.Contenido(id, QStringLiteral("PorEnlace")), QString());
    EXPECT_FALSE(vuelta.resultado);
    QFile uno(real + QStringLiteral("/uno.txt"));
    ASSERT_TRUE(uno.open(QIODevice::ReadOnly));
    EXPECT_EQ(uno.readAll(), QByteArray("uno"));
    // The file below the link and the recorded folder that is a link now,
    // each with its error.
    EXPECT_EQ(vuelta.Con(16), 2) << vuelta.Errores();
    for (const QString &ruta : {elegida + QStringLiteral("/sub/dos.txt"), elegida + QStringLiteral("/sub")}) {
        EXPECT_TRUE(vuelta.Dice(16, QStringLiteral("Error en %1: ").arg(ruta))) << vuelta.Errores();
    }
    EXPECT_TRUE(vuelta.Dice(16, QStringLiteral("es un enlace simbólico; no se escribe a través de él")))
        << vuelta.Errores();
    EXPECT_TRUE(QDir(e.Ruta(QStringLiteral("fuera"))).isEmpty());
}

} // namespace

namespace {

// The current file's percentage (flag 2) runs from 0 to 100 for every file
// copied, the small ones packed together included.
TEST(MotorHostil, CadaArchivoTieneSuPorcentajeDesdeCero)
{
    EntornoMotor e;
    for (int i = 0; i < 3; ++i)
        Escribir(e.Datos() + QStringLiteral("/p%1.txt").arg(i), TextoRepetido(1000 + i));
    Escribir(e.Datos() + QStringLiteral("/grande.bin"), BytesAleatorios(9 * MiB, 61));
    auto motor = e.Motor();
    motor->setCatalogo(e.Catalogo(QStringLiteral("Porcentajes"), {e.Datos()}));
    Relato r;
    std::vector<double> actuales;
    EntornoMotor::Escuchar(*motor, r, [&](const nuvex::EntradaRegistroPtr &entrada, double porcen) {
        if (entrada->Tipo() & 2)
            actuales.push_back(porcen);
    });
    ASSERT_TRUE(motor->ProcesarCopia()) << r.Errores();
    // 0 opens a file and 100 closes it, with nothing going back in between.
    int abiertos = 0;
    int cerrados = 0;
    double anterior = -1;
    for (const double p : actuales) {
        if (p == 0) {
            EXPECT_EQ(abiertos, cerrados) << "a file began before the one before it reached 100";
            ++abiertos;
        } else {
            EXPECT_GE(p, anterior);
        }
        cerrados += p == 100 ? 1 : 0;
        anterior = p;
    }
    EXPECT_EQ(abiertos, 4);
    EXPECT_EQ(cerrados, 4);
}

} // namespace

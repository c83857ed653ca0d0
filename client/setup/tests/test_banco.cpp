/*
 * Drives the test-bench form the way a user would: a test fills its line edits by object name,
 * clicks a button and compares the messages recorded by the installation fixture, then the files
 * left on disk. Files go through a temporary folder or the installation's program folder, and
 * results are cross-checked with zlib and libzip directly, with known MD5 values or with the
 * service's own database. Two tests also call the logic class behind the form without clicking.
 * The clock and the twips density are shared process state, so whatever a test sets there has to
 * be undone before the next one.
 */
#include "InstalacionBqz.h"

#include "client/setup/BancoPruebas.h"
#include "client/setup/frmPruebas.h"
#include "common/Twips.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "plataforma/RelojFijo.h"
#include "selector/SelectorArchivos.h"
#include "server/Repositorio.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <zip.h>
#include <zlib.h>

namespace {

using salvix::test::EscribirArchivo;
using salvix::test::InstalacionBqz;
using salvix::test::LeerArchivo;
using Botones = plataforma::Mensajes::Botones;
using Icono = plataforma::Mensajes::Icono;

// The buffer starts uninitialised and the loop fills it byte by byte, so a size of 0 gives an
// empty array without drawing a number. Contents differ between runs; a test must keep the
// returned array to compare against and cannot expect fixed output for it.
QByteArray Aleatorios(int tamano)
{
    QByteArray datos(tamano, Qt::Uninitialized);
    for (char &c : datos)
        c = char(QRandomGenerator::global()->bounded(256));
    return datos;
}

// Each test gets a new installation, folder and form. Widgets are looked up by object name, so
// renaming one in the form breaks these tests at run time and not at compile time.
class Banco : public testing::Test
{
protected:
    void SetUp() override
    {
        // The backup tests sign in with this same pair, so changing it here means changing it
        // there too.
        inst.CrearCuenta(QStringLiteral("AB12"), QStringLiteral("Clave1"));
        banco = std::make_unique<frmPruebas>();
        banco->show();
    }
    // The clock is global and outlives the fixture. A test that installs a fixed clock relies on
    // this reset, which gtest runs even after a failed ASSERT, to keep it out of the following
    // tests.
    void TearDown() override { plataforma::Reloj::Establecer(nullptr); }

    // Uses EXPECT because gtest's fatal ASSERT macros cannot be used in a function that returns a
    // value. The streamed name tells which widget was not found.
    QLineEdit *Caja(const char *nombre) const
    {
        auto *caja = banco->findChild<QLineEdit *>(QString::fromLatin1(nombre));
        EXPECT_NE(caja, nullptr) << nombre;
        return caja;
    }
    void Poner(const char *nombre, const QString &texto) { Caja(nombre)->setText(texto); }
    // Clicks the button and answers the messages it showed.
    QList<plataforma::Mensajes::Mensaje> Pulsar(const char *boton)
    {
        // Messages from earlier clicks are dropped first, so the returned list belongs to this
        // click alone and its size can be compared with 0 or 1. The list is returned by value, so
        // a result kept by a test survives the clearing done by the next click.
        inst.mensajes->mostrados.clear();
        auto *b = banco->findChild<QPushButton *>(QString::fromLatin1(boton));
        EXPECT_NE(b, nullptr) << boton;
        if (b)
            QTest::mouseClick(b, Qt::LeftButton);
        return inst.mensajes->mostrados;
    }
    QString Archivo(const QString &nombre) const { return carpeta.ruta(nombre); }

    // Members are destroyed in reverse order: the form goes first, then the temporary folder, and
    // the installation last, so the form never outlives the installation whose messages and
    // folders it uses.
    InstalacionBqz inst;
    salvix::test::CarpetaTemporal carpeta;
    std::unique_ptr<frmPruebas> banco;
};

TEST_F(Banco, PestanasYValoresDePruebaVacios)
{
    auto *pestanas = banco->findChild<QTabWidget *>(QStringLiteral("FastBIT"));
    ASSERT_NE(pestanas, nullptr);
    QStringList titulos;
    // Collecting the titles in index order lets one comparison check the number of tabs, their
    // order and their wording.
    for (int i = 0; i < pestanas->count(); ++i)
        titulos << pestanas->tabText(i);
    EXPECT_EQ(titulos,
        QStringList({"Criptografía y compresión", "Comunicación", "Delta", "Catalogo", "Controlador", "Debug",
            "Archivos", "Proceso externo", "XDelta"}));
    EXPECT_EQ(banco->windowTitle(), QStringLiteral("Formulario de pruebas"));
    // No key, user code or password is built in.
    for (const char *nombre : {"TextClave", "TextUsuario", "TextClaveServicio", "Text1", "Text2", "Text14"})
        EXPECT_EQ(Caja(nombre)->text(), QString()) << nombre;
    EXPECT_EQ(Caja("TextClave")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Caja("TextClaveServicio")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Caja("Text10")->text(), QStringLiteral("cat.bqc"));
    EXPECT_EQ(Caja("Text3")->text(), QStringLiteral("Text3"));
    EXPECT_EQ(
        banco->findChild<QPlainTextEdit *>(QStringLiteral("Text22"))->toPlainText(), QStringLiteral("Info eventos\n"));
}

TEST_F(Banco, CifrarYDescifrarDevuelvenLosBytes)
{
    // The seconds are left as digits of any length because the real clock is running here. The
    // buffer line is the same text for an empty file and for 1 MiB, so it does not depend on the
    // input size.
    const QRegularExpression tiempo(QStringLiteral("^Tamaño del buffer 4096KB\r\nTiempo de cifrado \\d+ segundos$"));
    Poner("TextClave", QStringLiteral("12345678"));
    // Covers an empty file, a single byte and 1,048,576 bytes. The files of the last size stay on
    // disk and are reused by the refusal checks after the loop.
    for (const int tamano : {0, 1, 1024 * 1024}) {
        SCOPED_TRACE(tamano);
        const QByteArray datos = Aleatorios(tamano);
        EscribirArchivo(Archivo("claro"), datos);
        // Results of the previous size are removed so that a click that writes nothing cannot pass
        // on an old file.
        QFile::remove(Archivo("cifrado"));
        QFile::remove(Archivo("vuelta"));
        Poner("Text1", Archivo("claro"));
        Poner("Text2", Archivo("cifrado"));
        auto mensajes = Pulsar("Command1");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(tiempo.match(mensajes[0].texto).hasMatch()) << mensajes[0].texto.toStdString();
        EXPECT_EQ(mensajes[0].botones, Botones::SiNo);
        EXPECT_EQ(mensajes[0].icono, Icono::Ninguno);
        // For size 0 this also demands some output: the ciphered form of an empty file must not
        // itself be empty.
        EXPECT_NE(LeerArchivo(Archivo("cifrado")), datos);

        Poner("Text1", Archivo("cifrado"));
        Poner("Text2", Archivo("vuelta"));
        mensajes = Pulsar("Command2");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(tiempo.match(mensajes[0].texto).hasMatch()) << "deciphering reports under the same words";
        EXPECT_EQ(LeerArchivo(Archivo("vuelta")), datos);
        // Checked apart from the contents because for size 0 the expected contents are empty, and
        // the point is that the file was really created.
        ASSERT_TRUE(QFileInfo::exists(Archivo("vuelta")));
    }

    // Another key, and a flipped byte, are refused and write nothing.
    QFile::remove(Archivo("vuelta"));
    // Text1 and Text2 still name the ciphered file and the output from the last pass of the loop,
    // so the key is the one thing that changes.
    Poner("TextClave", QStringLiteral("87654321"));
    auto mensajes = Pulsar("Command2");
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes[0].icono, Icono::Error);
    EXPECT_FALSE(QFileInfo::exists(Archivo("vuelta")));

    // The right key goes back in first, so a refusal now can come from the altered byte alone.
    Poner("TextClave", QStringLiteral("12345678"));
    QByteArray cifrado = LeerArchivo(Archivo("cifrado"));
    // XOR with 0x01 flips the lowest bit and therefore always changes the byte, whatever random
    // value it holds; assigning a constant could leave it as it was.
    cifrado[cifrado.size() / 2] = char(cifrado[cifrado.size() / 2] ^ 0x01);
    EscribirArchivo(Archivo("cifrado"), cifrado);
    mensajes = Pulsar("Command2");
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes[0].icono, Icono::Error);
    EXPECT_FALSE(QFileInfo::exists(Archivo("vuelta")));
}

// The time taken is the whole of it, also past a minute.
TEST_F(Banco, ElTiempoEsElTotalEnSegundos)
{
    // Every timed action spans 75 s.
    auto reloj = std::make_shared<plataforma::RelojFijo>(QDateTime(QDate(2026, 3, 1), QTime(10, 59, 30)));
    // The clock moves 75 s per reading, so the four readings of this test give 10:59:30, 11:00:45,
    // 11:02:00 and 11:03:15. The first two time Command1 and the last two Command3; one more
    // reading in either action would shift the times expected below.
    reloj->AvanzarEnCadaLectura(75);
    plataforma::Reloj::Establecer(reloj);
    EscribirArchivo(Archivo("abc"), "abc");
    Poner("TextClave", QStringLiteral("12345678"));
    Poner("Text1", Archivo("abc"));
    Poner("Text2", Archivo("abc.cif"));
    // From 10:59:30 to 11:00:45 both the minute and the hour change, so subtracting just the
    // seconds fields would give 15 and not 75. value(0) yields a default message when none was
    // shown, which fails the comparison instead of indexing an empty list.
    EXPECT_EQ(
        Pulsar("Command1").value(0).texto, QStringLiteral("Tamaño del buffer 4096KB\r\nTiempo de cifrado 75 segundos"));
    EXPECT_EQ(Pulsar("Command3").value(0).texto,
        QStringLiteral("Resultado: 900150983cd24fb0d6963f7d28e17f72\r\nTamaño del buffer 4096KB\r\n"
                       "Tiempo de proceso inicio 11:02:00 final 11:03:15"));
}

TEST_F(Banco, MD5DeLosVectoresConocidos)
{
    const struct
    {
        QByteArray datos;
        const char *md5;
    } casos[] = {{"", "d41d8cd98f00b204e9800998ecf8427e"}, {"abc", "900150983cd24fb0d6963f7d28e17f72"}};
    // The digest and the fixed lines are compared as a prefix, and the two times by pattern at the
    // end of the text, since they come from the running clock. The empty input makes sure that a
    // file with no bytes still gets its digest.
    for (const auto &c : casos) {
        EscribirArchivo(Archivo("md5"), c.datos);
        Poner("Text1", Archivo("md5"));
        const auto mensajes = Pulsar("Command3");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes[0].texto.startsWith(
            QStringLiteral("Resultado: ") + QLatin1String(c.md5) + QStringLiteral("\r\nTamaño del buffer 4096KB\r\n")))
            << mensajes[0].texto.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\nTiempo de proceso inicio \\d\\d:\\d\\d:\\d\\d final "
                                                      "\\d\\d:\\d\\d:\\d\\d$"))
                        .match(mensajes[0].texto)
                        .hasMatch());
        EXPECT_EQ(mensajes[0].botones, Botones::SiNo);
    }
}

TEST_F(Banco, ZlibSeLeeConLaZlibDelSistema)
{
    // Random bytes hardly compress while the run of one letter compresses very well, so both kinds
    // of data pass through the same stream.
    const QByteArray datos = Aleatorios(200000) + QByteArray(300000, 'x');
    EscribirArchivo(Archivo("datos"), datos);
    Poner("Text1", Archivo("datos"));
    EXPECT_TRUE(Pulsar("Command18").isEmpty());
    const QByteArray comprimido = LeerArchivo(Archivo("datos.zip"));
    ASSERT_FALSE(comprimido.isEmpty());
    QByteArray inflado(datos.size(), Qt::Uninitialized);
    uLongf largo = uLongf(inflado.size());
    // uncompress reads the zlib format, so Command18 must write a bare zlib stream even though the
    // file name ends in .zip. On entry largo is the capacity of the buffer and on return the
    // number of bytes produced; cutting to it makes a short result fail the comparison.
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflado.data()), &largo,
                  reinterpret_cast<const Bytef *>(comprimido.constData()), uLong(comprimido.size())),
        Z_OK);
    EXPECT_EQ(inflado.left(int(largo)), datos);

    // Command19 takes its input from Text1 and adds .desc to that path, hence datos.zip.desc here
    // and datos.desc for the refused input below.
    Poner("Text1", Archivo("datos.zip"));
    EXPECT_TRUE(Pulsar("Command19").isEmpty());
    EXPECT_EQ(LeerArchivo(Archivo("datos.zip.desc")), datos);

    // Not a zlib stream: the library's error is shown and nothing written.
    Poner("Text1", Archivo("datos"));
    const auto mensajes = Pulsar("Command19");
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_EQ(mensajes[0].icono, Icono::Error);
    EXPECT_FALSE(QFileInfo::exists(Archivo("datos.desc")));
}

// What an independent reader finds in <program folder>/PruebaZip.zip.
QList<QPair<QString, QByteArray>> LeerZip(const QString &ruta)
{
    QList<QPair<QString, QByteArray>> entradas;
    int error = 0;
    // ZIP_CHECKCONS asks libzip for stricter consistency checks while opening, so an archive with
    // contradictory headers is rejected here rather than read leniently.
    zip_t *archivo = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archivo, nullptr) << "libzip error " << error;
    // The empty list returned here looks like an archive without entries, but the EXPECT above has
    // already marked the test as failed, so a caller that expects no entries cannot pass by
    // mistake.
    if (!archivo)
        return entradas;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archivo, 0); ++i) {
        zip_stat_t estado;
        zip_stat_index(archivo, zip_uint64_t(i), 0, &estado);
        // The size in the entry's record is the uncompressed one, so the buffer holds the whole
        // content and the read below must return exactly that many bytes.
        QByteArray datos(int(estado.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(archivo, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(f, datos.data(), estado.size), zip_int64_t(estado.size));
        zip_fclose(f);
        // The name belongs to the open archive; it is converted to a QString, which owns its text,
        // before zip_close.
        entradas.append({QString::fromUtf8(estado.name), datos});
    }
    zip_close(archivo);
    return entradas;
}

TEST_F(Banco, ZipDeUnArchivoYVacio)
{
    const QString zip = inst.Programas() + QStringLiteral("/PruebaZip.zip");
    EscribirArchivo(Archivo("uno.txt"), "contenido de uno");
    Poner("Text1", Archivo("uno.txt"));
    const auto mensajes = Pulsar("Command4");
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes[0].texto.startsWith(QStringLiteral("Tamaño del buffer 4096KB\r\nTiempo de cifrado ")));
    // The entry is stored under its bare file name, without the folder it came from.
    EXPECT_EQ(LeerZip(zip), (QList<QPair<QString, QByteArray>> {{"uno.txt", "contenido de uno"}}));

    // A path made of blanks counts as no file. The archive must be replaced and not extended, or
    // uno.txt from the first click would still be listed.
    Poner("Text1", QStringLiteral("   "));
    ASSERT_EQ(Pulsar("Command4").size(), 1);
    EXPECT_TRUE(LeerZip(zip).isEmpty());
    EXPECT_TRUE(QFileInfo(zip).isFile());
}

TEST_F(Banco, ParchesDeIdaYVuelta)
{
    const QByteArray texto = Aleatorios(300000);
    // The insertion moves the last 150000 bytes by the nine of "insertado", so the patch must
    // match data at a different offset. The two empty cases cover a patch with nothing to copy
    // from and one that produces nothing.
    const struct
    {
        const char *caso;
        QByteArray base;
        QByteArray nuevo;
    } casos[] = {
        {"iguales", texto, texto},
        {"anadido al final", texto, texto + Aleatorios(5000)},
        {"insercion en medio", texto, texto.left(150000) + "insertado" + texto.mid(150000)},
        {"base vacia", QByteArray(), texto},
        {"nuevo vacio", texto, QByteArray()},
    };
    // Tail shared by the success and the failure messages; with nothing between the StdErr label
    // and the end, it also requires that no error output was reported.
    const QString fin = QStringLiteral("\r\n\r\nStdErr: \r\n\r\n");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        EscribirArchivo(Archivo("base"), c.base);
        EscribirArchivo(Archivo("nuevo"), c.nuevo);
        // The rebuilt file is removed for each case, while the patch is left in place, so
        // Command16 has to overwrite the patch of the case before.
        QFile::remove(Archivo("vuelta"));
        Poner("Text16", Archivo("base"));
        Poner("Text17", Archivo("nuevo"));
        Poner("Text18", Archivo("parche"));
        auto mensajes = Pulsar("Command16");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_EQ(mensajes[0].texto, QStringLiteral("Delta calculado correctamente") + fin);
        EXPECT_EQ(mensajes[0].botones, Botones::Aceptar);
        // Applying has its own three boxes: base in Text21, result in Text19 and patch in Text20.
        // They keep these values after the loop, and the damaged patch below is applied through
        // them.
        Poner("Text21", Archivo("base"));
        Poner("Text19", Archivo("vuelta"));
        Poner("Text20", Archivo("parche"));
        mensajes = Pulsar("Command17");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_EQ(mensajes[0].texto, QStringLiteral("Delta aplicado correctamente") + fin);
        EXPECT_EQ(LeerArchivo(Archivo("vuelta")), c.nuevo);
    }

    // The percentages, newest first, above the design text.
    const QStringList lineas
        = banco->findChild<QPlainTextEdit *>(QStringLiteral("Text22"))->toPlainText().split(QLatin1Char('\n'));
    // Three lines are the least possible: one percentage plus the design text, whose trailing line
    // break splits into "Info eventos" and an empty string.
    ASSERT_GE(lineas.size(), 3);
    EXPECT_EQ(lineas.first(), QStringLiteral("100% calculado"));
    EXPECT_EQ(lineas.mid(lineas.size() - 2), QStringList({"Info eventos", ""}));

    // A patch cut short and followed by garbage.
    EscribirArchivo(Archivo("base"), texto);
    EscribirArchivo(Archivo("nuevo"), texto.left(150000) + "insertado" + texto.mid(150000));
    Poner("Text16", Archivo("base"));
    Poner("Text17", Archivo("nuevo"));
    ASSERT_EQ(Pulsar("Command16").size(), 1);
    QByteArray parche = LeerArchivo(Archivo("parche"));
    ASSERT_GT(parche.size(), 8);
    // Half of a valid patch keeps its beginning intact, so the failure has to be noticed while the
    // patch is being read and not just from its first bytes.
    EscribirArchivo(Archivo("parche"), parche.left(parche.size() / 2) + "basura");
    QFile::remove(Archivo("vuelta"));
    const auto mensajes = Pulsar("Command17");
    ASSERT_EQ(mensajes.size(), 1);
    const QString prefijo = QStringLiteral("Errores tratando de aplicar el archivo delta:\r\n\r\n");
    EXPECT_TRUE(mensajes[0].texto.startsWith(prefijo)) << mensajes[0].texto.toStdString();
    EXPECT_TRUE(mensajes[0].texto.endsWith(fin));
    // The prefix ends and the tail begins with blank lines, so the two checks above could match
    // overlapping text. Being longer than both together proves that there is something between
    // them.
    EXPECT_GT(mensajes[0].texto.size(), prefijo.size() + fin.size()) << "the reason is given";
    EXPECT_FALSE(QFileInfo::exists(Archivo("vuelta")));

    Poner("Text16", Archivo("no-existe"));
    EXPECT_TRUE(Pulsar("Command16")
                    .value(0)
                    .texto.startsWith(QStringLiteral("Errores tratando de calcular el archivo delta:\r\n\r\n")));
}

// The typed command runs with its arguments split, and no shell reads it.
TEST_F(Banco, ProcesoExternoSinShell)
{
    // Splitting gives four arguments: "a b" without its quotes, a semicolon, c and $HOME. A shell
    // would have ended the command at the semicolon and replaced the variable.
    Poner("Text13", QStringLiteral("/usr/bin/touch \"a b\" ; c $HOME"));
    Poner("Text14", carpeta.ruta());
    EXPECT_TRUE(Pulsar("Command15").isEmpty());
    ASSERT_NE(banco->Proceso(), nullptr);
    EXPECT_EQ(banco->Proceso()->CodigoSalida(), 0) << banco->Proceso()->TextoError().toStdString();
    EXPECT_EQ(banco->Proceso()->Intervalo(), 500);
    // touch creates one file per argument in the folder from Text14, so the listing shows the
    // arguments as the program received them. The expected order is the one sorted by name, not
    // the one typed.
    EXPECT_EQ(QDir(carpeta.ruta()).entryList(QDir::Files, QDir::Name), QStringList({"$HOME", ";", "a b", "c"}));
}

// A bare command is found on the search path, as a terminal would; what
// cannot run is reported, never passed over in silence.
TEST_F(Banco, ProcesoExternoPorNombreYSusFallos)
{
    Poner("Text13", QStringLiteral("touch creado"));
    Poner("Text14", carpeta.ruta());
    EXPECT_TRUE(Pulsar("Command15").isEmpty());
    // The file is looked for right after the click, so the command must have done its work by the
    // time the click returns.
    EXPECT_TRUE(QFile::exists(carpeta.ruta(QStringLiteral("creado"))));

    // One row per cause: an unknown command, a working folder that does not exist and a command of
    // blanks. The second uses touch, which has just been shown to run, so the folder is what stops
    // it. In the rows, carpeta is the fixture's temporary folder and not the field of the same
    // name.
    const struct
    {
        const char *caso;
        QString comando;
        QString carpeta;
        QString inicio;
    } fallos[] = {
        {"ComandoQueNoExiste", "no-existe-este-comando-xyz", carpeta.ruta(), "No se pudo ejecutar el comando: "},
        {"CarpetaQueNoExiste", "touch x", carpeta.ruta("no-existe"),
            "La carpeta de trabajo no existe o no es una carpeta: "},
        {"SinComando", "  ", carpeta.ruta(), "No se ha indicado ningún comando."},
    };
    for (const auto &f : fallos) {
        SCOPED_TRACE(f.caso);
        Poner("Text13", f.comando);
        Poner("Text14", f.carpeta);
        const auto mensajes = Pulsar("Command15");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes[0].texto.startsWith(f.inicio)) << mensajes[0].texto.toStdString();
    }
}

TEST_F(Banco, ParametrosSerializados)
{
    // Command5 appends the pair in Text3 and Text4 to a list that the form keeps between clicks,
    // and Command6 shows that list serialised. The quotes in the first value exercise characters
    // that the format may have to escape.
    Poner("Text3", QStringLiteral("uno"));
    Poner("Text4", QStringLiteral("valor \"1\""));
    Pulsar("Command5");
    Poner("Text3", QStringLiteral("dos"));
    Poner("Text4", QStringLiteral("2"));
    Pulsar("Command5");
    const auto mensajes = Pulsar("Command6");
    ASSERT_EQ(mensajes.size(), 1);
    // The expected text comes from the same list class, so this checks which pairs the form adds
    // and in what order, not the serialised format itself.
    nuvex::ListaParametros esperada;
    esperada.Agregar(QStringLiteral("uno"), QStringLiteral("valor \"1\""));
    esperada.Agregar(QStringLiteral("dos"), QStringLiteral("2"));
    EXPECT_EQ(mensajes[0].texto, esperada.Serializar());
    EXPECT_EQ(mensajes[0].botones, Botones::SiNo);
    EXPECT_TRUE(Pulsar("Command8").isEmpty());
    EXPECT_TRUE(Pulsar("Command13").isEmpty());
}

TEST_F(Banco, CatalogoDeLaCarpetaDeCatalogos)
{
    const QString catalogos = inst.Programas() + QStringLiteral("/catalogos/");
    ASSERT_TRUE(QDir().mkpath(catalogos));
    nuvex::CatalogoCopia original;
    original.setNombre(QStringLiteral("uno"));
    // The catalogue is saved straight into the folder where the form looks, because Text9 holds
    // just a file name and the form supplies the folder.
    original.setRutaArchivo(catalogos + QStringLiteral("uno.bqc"));
    ASSERT_TRUE(original.AgregarRuta(carpeta.ruta()));
    ASSERT_TRUE(original.Guardar(QString(), false));

    Poner("Text9", QStringLiteral("uno.bqc"));
    EXPECT_TRUE(Pulsar("Command9").isEmpty());
    ASSERT_TRUE(banco->Banco().Cat()->Cargado());
    EXPECT_EQ(banco->Banco().Cat()->Nombre(), QStringLiteral("uno"));
    // Text9 names the target this time: Command10 writes the catalogue loaded by Command9, and the
    // copy must equal the original's definition exactly.
    Poner("Text9", QStringLiteral("copia.bqc"));
    EXPECT_TRUE(Pulsar("Command10").isEmpty());
    EXPECT_EQ(LeerArchivo(catalogos + QStringLiteral("copia.bqc")), original.Definicion());

    // A damaged or missing file loads nothing and the bench says so.
    EscribirArchivo(catalogos + QStringLiteral("roto.bqc"), "{no es un catálogo");
    for (const char *nombre : {"roto.bqc", "no-existe.bqc"}) {
        SCOPED_TRACE(nombre);
        Poner("Text9", QString::fromLatin1(nombre));
        const auto mensajes = Pulsar("Command9");
        ASSERT_EQ(mensajes.size(), 1);
        EXPECT_TRUE(mensajes[0].texto.startsWith(QStringLiteral("No se pudo cargar el catálogo: ")))
            << mensajes[0].texto.toStdString();
        EXPECT_EQ(mensajes[0].icono, plataforma::Mensajes::Icono::Error);
    }
}

// Without a catalogue, a key or an account the run ends with False and its
// reasons in the log, never a crash; the button reads no result.
TEST_F(Banco, HacerBackupSinDatosEsFalse)
{
    // Works on its own logic object, apart from the one inside the form. The first run has no
    // values at all; the second has complete ones but no cat.bqc in the catalogue folder, so the
    // missing file is enough to make it fail.
    BancoPruebas logica(inst.Programas());
    EXPECT_FALSE(logica.HacerBackup(QStringLiteral("cat.bqc"), {}));
    EXPECT_FALSE(logica.HacerBackup(QStringLiteral("cat.bqc"), {"12345678", "AB12", "Clave1"}));
    // The controller outlives a failed run, which lets its settings be inspected. Both paths below
    // are built from the program folder given to the constructor.
    ASSERT_NE(logica.Controlador(), nullptr);
    EXPECT_EQ(logica.Controlador()->Configuracion()->Algoritmo(), QStringLiteral("8"));
    EXPECT_EQ(logica.Controlador()->Configuracion()->MetodoCopia(), QStringLiteral("1"));
    EXPECT_EQ(logica.Controlador()->RutaCatalogo(), inst.Programas() + QStringLiteral("/catalogos/cat.bqc"));
    EXPECT_EQ(logica.Controlador()->Configuracion()->RutaCache(), inst.Programas() + QStringLiteral("/cache"));

    EXPECT_TRUE(Pulsar("Command12").isEmpty());
    // This is the form's own logic object: its run also ends without a catalogue, and the
    // controller must still be there for the buttons pressed next.
    ASSERT_NE(banco->Banco().Controlador(), nullptr);
    EXPECT_TRUE(Pulsar("Command11").isEmpty());
    EXPECT_TRUE(Pulsar("Command7").isEmpty());
    // The selector holds no catalogue: the bench says it got none.
    const auto sinCatalogo = Pulsar("Command14");
    ASSERT_EQ(sinCatalogo.size(), 1);
    EXPECT_EQ(sinCatalogo[0].texto,
        QStringLiteral("No se pudo obtener el catálogo: el selector no tiene ninguna selección."));
}

// With a catalogue file and the developer's values the run goes to the
// embedded service of the installation; the catalogue's own cipher and
// method rule, not the hand-built settings' codes.
TEST_F(Banco, HacerBackupDeUnCatalogoEnElServicioEmbebido)
{
    EscribirArchivo(carpeta.ruta(QStringLiteral("datos/a.txt")), "contenido de a");
    const QString catalogos = inst.Programas() + QStringLiteral("/catalogos/");
    ASSERT_TRUE(QDir().mkpath(catalogos));
    nuvex::CatalogoCopia catalogo;
    catalogo.setNombre(QStringLiteral("cat"));
    catalogo.setRutaArchivo(catalogos + QStringLiteral("cat.bqc"));
    ASSERT_TRUE(catalogo.AgregarRuta(carpeta.ruta(QStringLiteral("datos"))));
    ASSERT_TRUE(catalogo.Guardar(QString(), false));

    BancoPruebas logica(inst.Programas());
    // The values go in the order key, user code and password; the last two match the account
    // created in SetUp.
    EXPECT_TRUE(logica.HacerBackup(QStringLiteral("cat.bqc"), {"12345678", "AB12", "Clave1"}));
    // The repository is opened directly, so the row count shows what the service stored and not
    // what the client claims.
    servicio::Repositorio repositorio(inst.Repositorio());
    EXPECT_EQ(repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT * FROM copias"))->NumeroRegistros(), 1);

    // A wrong password is refused by the service: False, and no new copy.
    EXPECT_FALSE(logica.HacerBackup(QStringLiteral("cat.bqc"), {"12345678", "AB12", "otra"}));
    EXPECT_EQ(repositorio.Bd().AbrirRecordset(QStringLiteral("SELECT * FROM copias"))->NumeroRegistros(), 1);
}

// The form's resize rule, in twips.
TEST_F(Banco, RedimensionEnTwips)
{
    // At 96 dots per inch a pixel is 1440 / 96 = 15 twips, which is where the factor 15 in the
    // sums below comes from.
    Twips::EstablecerPuntosPorPulgada(96, 96);
    // The form is already visible from SetUp, so Qt delivers the resize event during this call;
    // for a hidden widget it would be held back until shown.
    banco->resize(900, 700);
    auto *pestanas = banco->findChild<QTabWidget *>(QStringLiteral("FastBIT"));
    // The width is 900 * 15 - 200 = 13300 twips, which is not a whole number of pixels. The
    // expected values therefore go through the same conversion as the form, so that both round
    // alike.
    EXPECT_EQ(pestanas->size(), QSize(Twips::APixelesX(900 * 15 - 200), Twips::APixelesY(700 * 15 - 350)));
    auto *selector = banco->findChild<archpick::SelectorArchivos *>(QStringLiteral("SelectorArchivos1"));
    auto *boton = banco->findChild<QPushButton *>(QStringLiteral("Command14"));
    EXPECT_EQ(selector->width(), Twips::APixelesX(900 * 15 - 200 - 400));
    // The selector gives up the height of the button below it. That height is in pixels and has to
    // be turned into twips before it is subtracted.
    EXPECT_EQ(selector->height(), Twips::APixelesY(700 * 15 - 350 - 800 - boton->height() * 15));
    EXPECT_EQ(boton->y(), selector->y() + selector->height() + Twips::APixelesY(70));
    // The density is static state, so it is cleared for the tests that follow. The checks above
    // use EXPECT, which does not leave the test on failure, so this line is still reached.
    Twips::EstablecerPuntosPorPulgada(std::nullopt, std::nullopt);
}

} // namespace

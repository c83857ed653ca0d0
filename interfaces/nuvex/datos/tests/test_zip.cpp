/*
 * Checks CompresorZip by reading its archives back with libzip, a reader independent of the class
 * under test. Each test writes its source files in its own temporary folder, adds them with
 * AgregarArchivo, sets the target with setRutaZip and writes the archive with Finalizar. The
 * results are compared as maps from entry name to contents. The last test covers the calls that
 * must raise an error, and which error code each one gives.
 */
#include "nuvex/base/Error.h"
#include "nuvex/datos/CompresorZip.h"
#include "nuvex/datos/ErroresDatos.h"
#include "nuvex/tests/support/DatosAleatorios.h"
#include "nuvex/tests/support/ErrorDe.h"
#include "testsupport/Archivos.h"
#include "testsupport/CarpetaTemporal.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <zip.h>

#include <functional>

using nuvex::CompresorZip;
using nuvex::ErroresDatos;
using nuvex::prueba::BytesAleatorios;
using nuvex::prueba::MiB;
using nuvex::prueba::TextoRepetido;
using salvix::test::EscribirArchivo;
using salvix::test::LeerArchivo;

using nuvex::prueba::ErrorDe;

namespace {

// Reads an archive back with a strict consistency check; an empty map and
// `valido` false when it does not open.
QMap<QString, QByteArray> LeerZip(const QString &ruta, bool &valido)
{
    // The map is sorted by name, so comparisons do not depend on the order of the entries in the
    // archive. Two entries with one name would collapse into one.
    QMap<QString, QByteArray> entradas;
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(ruta).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    valido = z != nullptr;
    if (!z)
        return entradas;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The buffer takes its size from the archive's own directory and starts uninitialized, so
        // its contents mean something only after a full read. A short read clears valido but still
        // inserts the entry.
        QByteArray datos(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (!f || zip_fread(f, datos.data(), st.size) != zip_int64_t(st.size))
            valido = false;
        if (f)
            zip_fclose(f);
        entradas.insert(QString::fromUtf8(st.name), datos);
    }
    // Discarding closes the archive without writing anything back, which suits a read-only check.
    zip_discard(z);
    return entradas;
}

TEST(CompresorZip, ArchivosLegiblesPorUnLectorZip)
{
    salvix::test::CarpetaTemporal carpeta;
    const QByteArray texto = TextoRepetido(2 * MiB);
    const QByteArray azar = BytesAleatorios(MiB + 17, 3);
    EscribirArchivo(carpeta.ruta("origen/informe.txt"), texto);
    EscribirArchivo(carpeta.ruta("origen/sub/datos ñ.bin"), azar);
    // The names with ñ and í check that entry names are stored so that they read back as UTF-8,
    // and the empty file that an entry of zero bytes is kept.
    EscribirArchivo(carpeta.ruta("origen/vacío"), QByteArray());

    const struct
    {
        const char *caso;
        QStringList archivos;
        QMap<QString, QByteArray> esperado;
    } casos[] = {
        {"ninguno", {}, {}},
        {"uno", {"origen/informe.txt"}, {{"informe.txt", texto}}},
        {"tres", {"origen/informe.txt", "origen/sub/datos ñ.bin", "origen/vacío"},
            {{"informe.txt", texto}, {QStringLiteral("datos ñ.bin"), azar}, {QStringLiteral("vacío"), QByteArray()}}},
    };
    // All cases write to the same path, so each archive must also replace the one before: "tres"
    // runs over the archive left by "uno".
    for (const auto &c : casos) {
        CompresorZip zip;
        for (const QString &a : c.archivos)
            zip.AgregarArchivo(carpeta.ruta(a));
        zip.setRutaZip(carpeta.ruta("PruebaZip.zip"));
        EXPECT_EQ(zip.RutaZip(), carpeta.ruta("PruebaZip.zip"));
        zip.Finalizar();
        bool valido = false;
        // The expected names carry no folder: origen/sub/datos ñ.bin is stored as datos ñ.bin.
        // LeerZip must run before valido is looked at, and that second check matters most for
        // "ninguno", where an archive that fails to open would also give an empty map.
        EXPECT_EQ(LeerZip(carpeta.ruta("PruebaZip.zip"), valido), c.esperado) << c.caso;
        EXPECT_TRUE(valido) << c.caso;
    }
    // Text is stored deflated.
    CompresorZip zip;
    zip.AgregarArchivo(carpeta.ruta("origen/informe.txt"));
    zip.setRutaZip(carpeta.ruta("texto.zip"));
    zip.Finalizar();
    EXPECT_LT(QFile(carpeta.ruta("texto.zip")).size(), texto.size() / 10);
}

TEST(CompresorZip, UnArchivoAnteriorSeReemplazaEntero)
{
    salvix::test::CarpetaTemporal carpeta;
    EscribirArchivo(carpeta.ruta("a.txt"), "primero");
    EscribirArchivo(carpeta.ruta("b.txt"), "segundo");
    EscribirArchivo(carpeta.ruta("PruebaZip.zip"), "esto no es un zip");
    // The first round overwrites a file that is not a zip, the second a valid archive. Only b.txt
    // may remain at the end, which shows that entries are not added to an existing archive.
    for (const char *archivo : {"a.txt", "b.txt"}) {
        CompresorZip zip;
        zip.AgregarArchivo(carpeta.ruta(QLatin1String(archivo)));
        zip.setRutaZip(carpeta.ruta("PruebaZip.zip"));
        zip.Finalizar();
    }
    bool valido = false;
    const auto entradas = LeerZip(carpeta.ruta("PruebaZip.zip"), valido);
    EXPECT_TRUE(valido);
    EXPECT_EQ(entradas.keys(), QStringList {"b.txt"});
}

TEST(CompresorZip, LlamadasQueNoPuedenFuncionar)
{
    salvix::test::CarpetaTemporal carpeta;
    EscribirArchivo(carpeta.ruta("a/datos.txt"), "uno");
    EscribirArchivo(carpeta.ruta("b/datos.txt"), "dos");
    CompresorZip zip;
    // A missing file or a folder is refused at once by AgregarArchivo, not later in Finalizar.
    EXPECT_EQ(ErrorDe([&] { zip.AgregarArchivo(carpeta.ruta("no-existe")); }), ErroresDatos::Archivo);
    EXPECT_EQ(ErrorDe([&] { zip.AgregarArchivo(carpeta.ruta("a")); }), ErroresDatos::Archivo) << "una carpeta";
    zip.AgregarArchivo(carpeta.ruta("a/datos.txt"));
    // Entries are named by file name alone, so a/datos.txt and b/datos.txt would both become
    // datos.txt.
    EXPECT_EQ(ErrorDe([&] { zip.AgregarArchivo(carpeta.ruta("b/datos.txt")); }), ErroresDatos::Zip)
        << "dos archivos con el mismo nombre";
    // The same object is used again after each error: first without a target path, then with one
    // whose folder does not exist.
    EXPECT_EQ(ErrorDe([&] { zip.Finalizar(); }), ErroresDatos::Zip) << "sin ruta";
    zip.setRutaZip(carpeta.ruta("no/existe/PruebaZip.zip"));
    EXPECT_EQ(ErrorDe([&] { zip.Finalizar(); }), ErroresDatos::Zip);

    // A file that disappears before the archive is written: the error is
    // raised and no partial archive is left.
    CompresorZip tarde;
    tarde.AgregarArchivo(carpeta.ruta("a/datos.txt"));
    // An ASSERT, because the checks below mean nothing if the source is still there.
    ASSERT_TRUE(QFile::remove(carpeta.ruta("a/datos.txt")));
    tarde.setRutaZip(carpeta.ruta("tarde.zip"));
    // The source is still needed when Finalizar runs, so a file accepted earlier can fail here.
    // The code is then Zip, not the Archivo that AgregarArchivo gives for a missing file.
    EXPECT_EQ(ErrorDe([&] { tarde.Finalizar(); }), ErroresDatos::Zip);
    EXPECT_FALSE(QFile::exists(carpeta.ruta("tarde.zip")));
}

} // namespace

// Writes the seed corpus of fuzz_ini, fuzz_catalogo, fuzz_respuestas or fuzz_extendidos into a folder:
//   fuzz_semillas ini|catalogo|respuestas|extendidos <folder>
// The seeds are valid inputs of each parser (written by the code under test where it has a writer, so that they
// follow the format as it is) and a few awkward but valid variants.
#include "ClavePrueba.h"

#include "nuvex/catalogo/CarpetaCatalogo.h"
#include "nuvex/catalogo/CatalogoCopia.h"
#include "nuvex/catalogo/EntradaRegistro.h"
#include "nuvex/catalogo/Registro.h"
#include "nuvex/catalogo/TareaProgramada.h"
#include "nuvex/datos/CodecPiezas.h"
#include "nuvex/motor/AtributosExtendidos.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using Semillas = QList<QPair<QString, QByteArray>>;

// Written by hand as raw bytes, so the set can include stray lines, a byte order mark and text
// that is not UTF-8.
Semillas Ini()
{
    // The empty file lists no section, so fuzz_ini writes its key into a new one, Nueva; "[A]"
    // without a line end makes that write follow an unfinished line. Bytes E9 and F1 are Latin-1
    // letters, invalid as UTF-8 here. The long value has 300 + 1 + 2 + 200 = 503 UTF-16 units, so
    // fuzz_ini's 4096 read holds it whole and its 40 read has to cut it.
    return {
        {"vacio.ini", QByteArray()},
        {"simple.ini", "[GUI]\nRutaCatalogos=/srv/catalogos\nIdioma = es \n\n[Red]\nPuerto=8443\n"},
        {"crlf.ini", "; comentario\r\n[BACKUPQZ]\r\nRutaMaster=C:\\Datos\\master.ini\r\n[Otra]\r\nx=1"},
        {"bom.ini", "\xEF\xBB\xBF[Seccion]\nclave=valor con espacios   \nCLAVE=duplicada\n[seccion]\notra=2\n"},
        {"ansi.ini", "[Usuario]\nNombre=Jos\xE9 Mu\xF1oz\nlinea sin igual\n=sin nombre\n[]\nk=v\n"},
        {"sin_fin.ini", "[A]"},
        {"larga.ini", "[L]\nvalor=" + QByteArray(300, 'x') + " \xF0\x9F\x98\x80" + QByteArray(200, 'y') + "\n"},
    };
}

// Takes both seeds from Definicion() in memory, the same text fuzz_catalogo compares after a save
// and a reload.
Semillas Catalogo()
{
    nuvex::CatalogoCopia c;
    c.setNombre(QStringLiteral("Documentos de la oficina"));
    // A line break, both kinds of quotes and accented letters in one value, all of which must
    // survive being written and read back.
    c.setDescripcion(QStringLiteral("Línea uno\nLínea dos con «comillas» y \"dobles\""));
    c.setMetodoCopia(QStringLiteral("completa"));
    c.setPorcentajeDiferencial(150);
    // The largest signed 32-bit number; the -32768 further down is the smallest signed 16-bit one.
    c.setCopiasDiferenciales(2147483647);
    c.setAlgoritmo(QStringLiteral("AES256"));
    c.setMaximoCopias(12);
    c.setNotificarAplicaciones(true);
    c.setPoliticaRetencion(1);
    c.setCopiasRetencion(-32768);
    c.setRetencionQuitadosGrupo(true);

    auto dinamica = std::make_shared<nuvex::CarpetaCatalogo>();
    dinamica->setSrc(QStringLiteral("/home/ana/docs"));
    dinamica->setModoDinamico(true);
    dinamica->setProfundidad(3);
    dinamica->setArchivosExcluidos({QStringLiteral("borrador.tmp")});
    c.AgregarCarpeta(dinamica);
    // Lies inside the dynamic folder above, so the definition holds a folder together with an
    // exclusion beneath it.
    auto excluida = std::make_shared<nuvex::CarpetaCatalogo>();
    excluida->setSrc(QStringLiteral("/home/ana/docs/cache"));
    excluida->setExcluida(true);
    c.AgregarCarpeta(excluida);
    // The root folder is a path that already ends in its separator, here with a fixed list of
    // names instead of a dynamic scan.
    auto plana = std::make_shared<nuvex::CarpetaCatalogo>();
    plana->setSrc(QStringLiteral("/"));
    plana->setModoDinamico(false);
    plana->setNombresArchivos({QStringLiteral("a.txt"), QStringLiteral("ñ b.txt")});
    c.AgregarCarpeta(plana);
    auto datos = std::make_shared<nuvex::CarpetaCatalogo>();
    datos->setSrc(QStringLiteral("ED:///var/lib/gestion/datos"));
    datos->setDatosGestion(true);
    datos->setMostrarSiNoExiste(true);
    datos->setNombrePlantilla(QStringLiteral("Gestión"));
    datos->setNombreRecurso(QStringLiteral("datos"));
    datos->setNombresArchivos({QStringLiteral("[:.ACCESS.:]Empresa 2")});
    c.AgregarCarpeta(datos);
    // Uses the template name of the folder above with another resource, so the two references
    // differ only in the resource.
    c.IncluirRecurso(QStringLiteral("Gestión"), QStringLiteral("documentos"));

    // Only the name is set, leaving the rest at its defaults; fuzz_catalogo aborts on a loaded
    // catalogue whose name is empty.
    nuvex::CatalogoCopia vacio;
    vacio.setNombre(QStringLiteral("vacío"));
    return {{"completo.bqc", c.Definicion()}, {"vacio.bqc", vacio.Definicion()}};
}

Semillas Respuestas()
{
    Semillas s;
    // Puts the parser's digit before the bytes. The target takes the first byte modulo 4: '0' is
    // 48, giving 0, and '3' is 51, giving 3. It then strips that byte.
    const auto agregar = [&s](const QString &nombre, char parser, const QByteArray &bytes) {
        s.append({nombre, parser + bytes});
    };

    nuvex::Registro r;
    r.setCodigo(QStringLiteral("3002"));
    r.setDescripcion(QStringLiteral("Copia de \"Documentos\" = 100%\tcon tabulador"));
    r.setUsuario(QStringLiteral("ana"));
    r.setEquipo(QStringLiteral("PUESTO 1"));
    r.setFechaHora(QDateTime(QDate(2024, 5, 6), QTime(10, 15)));
    // The line break inside the text has to be encoded by the record's writer, since a line end
    // there could be taken for the end of the entry.
    r.AgregarEntrada(std::make_shared<nuvex::EntradaRegistro>(
        1, QStringLiteral("línea\r\nsegunda"), QDateTime(QDate(2024, 5, 6), QTime(10, 15, 1))));
    r.AgregarEntrada(std::make_shared<nuvex::EntradaRegistro>(255, QString()));
    agregar("registro.txt", '0', r.Serializado().toUtf8());
    // Hand-written variant with bare LF ends, an empty second field and percent escapes (%C3%B3 is
    // the UTF-8 form of ó). Where clocks jump from 02:00 to 03:00 on that date, as in Central
    // Europe, 02:30 does not exist as local time.
    agregar("registro_lf.txt", '0', QByteArray("1006\t\tpepe\tPUESTO\tx%0A\n2\t2024-03-31 02:30:00\tEdici%C3%B3n\n"));

    nuvex::TareaProgramada mensual;
    mensual.setNombre(QStringLiteral("Nóminas = 100%"));
    mensual.setPeriodicidad(nuvex::TareaProgramada::PeriodicidadMensual);
    mensual.setHoraInicio(QStringLiteral("22:30"));
    mensual.setFechaInicio(QDate(2024, 5, 6));
    mensual.setDiaMes(0);
    mensual.setOrdinalMes(5);
    mensual.setDiaSemanaMes(64);
    // 65 is 64 + 1, so bits 0 and 6 are set; the weekly task's 1 | 4 | 16 likewise sets three
    // separate bits.
    mensual.setMeses(65);
    agregar("tarea_mensual.txt", '1', mensual.Serializado().toUtf8());
    nuvex::TareaProgramada semanal;
    semanal.setNombre(QStringLiteral("semanal"));
    semanal.setPeriodicidad(nuvex::TareaProgramada::PeriodicidadSemanal);
    semanal.setDiasSemana(1 | 4 | 16);
    semanal.setIntervaloSemanas(2);
    // A null date, so the text form must also carry a task without a valid start date.
    semanal.setFechaInicio(QDate());
    agregar("tarea_semanal.txt", '1', semanal.Serializado().toUtf8());

    const auto clave = nuvex::fuzz::ClavePrueba();
    const QByteArray plano = "Contenido de un archivo, contenido de un archivo, contenido de un archivo.";
    // One set per algorithm, because the target decodes pieces of all three with a codec built for
    // Aes256Gcm.
    for (const auto algoritmo : {nuvex::CodecPiezas::Algoritmo::Aes256Gcm, nuvex::CodecPiezas::Algoritmo::Aes128Gcm,
             nuvex::CodecPiezas::Algoritmo::TripleDes}) {
        const nuvex::CodecPiezas codec(clave, algoritmo);
        const QString nombre = nuvex::CodecPiezas::TextoAlgoritmo(algoritmo);
        // Encoded without a context, as ProbarPieza decodes with an empty one; a piece made under
        // another context would be refused.
        agregar("pieza_" + nombre + ".bin", '2', codec.Codificar(plano));
        agregar("pieza_vacia_" + nombre + ".bin", '2', codec.Codificar(QByteArrayView()));
        // The four control bytes ProbarDano reads. It computes 1 + (algoritmo - 1) % 3, which
        // gives the same algorithm back; 0 and 20 form position 0 * 256 + 20 = 20, taken modulo
        // the piece's size; mask 1 flips the lowest bit there.
        const char control[] = {static_cast<char>(static_cast<int>(algoritmo) - 1), 0, 20, 1};
        // The explicit size is needed because the second control byte is zero and would end a C
        // string. Plain data follows, since the target encodes it itself.
        agregar("dano_" + nombre + ".bin", '3', QByteArray(control, sizeof control) + plano);
    }
    return s;
}

Semillas Extendidos()
{
    using nuvex::AtributosExtendidos;
    // Holds each byte value once, zero included, so a value cannot be stored as text that ends at
    // a terminator.
    QByteArray binario;
    for (int i = 0; i < 256; ++i)
        binario.append(char(i));
    // An ACL in the system's form: version 2, then user_obj rw-, group_obj r--, other r--.
    const QByteArray acl = QByteArray::fromHex("02000000010006"
                                               "00ffffffff040004"
                                               "00ffffffff200004"
                                               "00ffffffff");
    // fuzz_extendidos aborts if an accepted form does not serialise back to the same bytes, so
    // Serializar writes these. An empty list and an attribute with an empty value are separate
    // cases.
    return {
        {"ninguno.bin", AtributosExtendidos::Serializar({})},
        {"uno.bin", AtributosExtendidos::Serializar({{"user.a", "1"}})},
        {"vacio.bin", AtributosExtendidos::Serializar({{"user.vacio", ""}})},
        {"varios.bin",
            AtributosExtendidos::Serializar({{"user.mime_type", "text/plain"}, {"user.binario", binario},
                {"system.posix_acl_access", acl}, {"system.posix_acl_default", acl}})},
    };
}

} // namespace

// Builds the chosen corpus before touching the disk, so an unknown name creates no folder. Returns
// 2 for wrong arguments and 1 when the folder or a file cannot be written.
int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ini|catalogo|respuestas|extendidos <folder>\n", argv[0]);
        return 2;
    }
    Semillas semillas;
    if (std::strcmp(argv[1], "ini") == 0) {
        semillas = Ini();
    } else if (std::strcmp(argv[1], "catalogo") == 0) {
        semillas = Catalogo();
    } else if (std::strcmp(argv[1], "respuestas") == 0) {
        semillas = Respuestas();
    } else if (std::strcmp(argv[1], "extendidos") == 0) {
        semillas = Extendidos();
    } else {
        std::fprintf(stderr, "unknown corpus: %s\n", argv[1]);
        return 2;
    }
    const QDir carpeta(QString::fromLocal8Bit(argv[2]));
    // Creates missing parent folders too, and succeeds if the folder already exists.
    if (!QDir().mkpath(carpeta.path()))
        return 1;
    for (const auto &[nombre, bytes] : semillas) {
        QFile archivo(carpeta.filePath(nombre));
        // Truncating lets a second run replace seeds of the same name; other files in the folder
        // stay. The first failure stops the run, leaving the seeds already written.
        if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate) || archivo.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(archivo.fileName()));
            return 1;
        }
    }
    return 0;
}

/*
 * Finds, names and reads catalogue files, keeping no state between calls. The installation's
 * folder comes from two chained ini lookups, a name and that folder make a path, and reading turns
 * the file's bytes into a definition through FormatoCatalogo. Expected failures come back as
 * values: an empty string for an unknown folder, an Error for a failed read.
 */
#include "nuvex/catalogo/CatalogoEnDisco.h"

#include "nuvex/base/CaracteresNombre.h"
#include "nuvex/catalogo/ErroresCatalogo.h"
#include "nuvex/catalogo/FormatoCatalogo.h"

#include "plataforma/PerfilPrivado.h"

#include <QDir>
#include <QFile>

namespace nuvex {

namespace {

const QString kExtension = QStringLiteral(".bqc");
// The longest file name the file systems take, in bytes.
constexpr int kMaximoNombreArchivo = 255;

Error Demasiado(const QString &ruta)
{
    return Error(ErroresCatalogo::Formato,
        QStringLiteral("El catálogo \"%1\" está dañado: ocupa más de %2 bytes")
            .arg(ruta)
            .arg(FormatoCatalogo::TamanoMaximo));
}

Error NoLeido(const QString &ruta, const QFile &archivo)
{
    return Error(ErroresCatalogo::Lectura,
        QStringLiteral("No se pudo leer el catálogo \"%1\": %2").arg(ruta, archivo.errorString()));
}

} // namespace

QString CatalogoEnDisco::CarpetaInstalacion(const QString &carpetaProgramas)
{
    const QDir programas(carpetaProgramas);
    const QString rutaMaster = plataforma::PerfilPrivado::Leer(programas.filePath(QStringLiteral("slave.ini")),
        QStringLiteral("BACKUPQZ"), QStringLiteral("RutaMaster"), QString(), 4096);
    // Stopping here matters: an empty path would resolve to the program folder itself, and a
    // master.ini there would be read instead.
    if (rutaMaster.isEmpty())
        return QString();
    const QString master = QDir(programas.absoluteFilePath(rutaMaster)).filePath(QStringLiteral("master.ini"));
    const QString carpeta = plataforma::PerfilPrivado::Leer(
        master, QStringLiteral("GUI"), QStringLiteral("RutaCatalogos"), QString(), 4096);
    // A relative folder is resolved against the program folder, not against the one holding
    // master.ini.
    return carpeta.isEmpty() ? QString() : QDir::cleanPath(programas.absoluteFilePath(carpeta));
}

bool CatalogoEnDisco::EsNombreValido(const QString &nombre)
{
    if (nombre.isEmpty() || nombre != nombre.trimmed())
        return false;
    if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    if (!CaracteresNombre::SinNiControl(nombre, CaracteresNombre::Prohibidos))
        return false;
    return EsLongitudValida(nombre);
}

bool CatalogoEnDisco::EsLongitudValida(const QString &nombre)
{
    return nombre.size() <= kMaximoCaracteres && QFile::encodeName(nombre + kExtension).size() <= kMaximoNombreArchivo;
}

QString CatalogoEnDisco::TextoLongitud()
{
    // The 251 bytes are the 255 of a file name less the 4 of ".bqc", so the text must change along
    // with either limit.
    return QStringLiteral("El nombre del catálogo es demasiado largo: como mucho 200 caracteres y 251 bytes");
}

QString CatalogoEnDisco::Archivo(const QString &carpeta, const QString &nombre)
{
    // With an empty folder QDir would yield a path relative to the current directory.
    return carpeta.isEmpty() ? QString() : QDir(carpeta).filePath(nombre + kExtension);
}

std::optional<Error> CatalogoEnDisco::Leer(const QString &ruta, DefinicionCatalogo *definicion)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return NoLeido(ruta, archivo);
    if (archivo.size() > FormatoCatalogo::TamanoMaximo)
        return Demasiado(ruta);
    // Sized by the file, not by the cap: a catalogue is loaded often and is small.
    const QByteArray texto = archivo.read(qMin<qint64>(archivo.size(), FormatoCatalogo::TamanoMaximo) + 1);
    // read() returns only bytes, so a failure partway shows up only here; unchecked, the truncated
    // text would be reported as damage.
    if (archivo.error() != QFileDevice::NoError)
        return NoLeido(ruta, archivo);
    // The file may grow after the first size check; the extra byte requested above reveals growth
    // past the cap.
    if (texto.size() > FormatoCatalogo::TamanoMaximo)
        return Demasiado(ruta);
    QString motivo;
    if (!FormatoCatalogo::Leer(texto, definicion, &motivo))
        return Error(ErroresCatalogo::Formato, QStringLiteral("El catálogo \"%1\" está dañado: %2").arg(ruta, motivo));
    return std::nullopt;
}

} // namespace nuvex

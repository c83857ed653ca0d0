/*
 * Gathers readable files under their bare names, then writes them into one zip archive. Adding a
 * file only records its path and name, in two lists that share an index; contents are read when
 * the archive is finished, so the files must still exist then. Failures are thrown as Error, and
 * libzip handles are released before the throw.
 */
#include "nuvex/datos/CompresorZip.h"

#include "nuvex/base/Error.h"
#include "nuvex/datos/ErroresDatos.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

namespace nuvex {

namespace {

[[noreturn]] void FalloZip(const QString &texto)
{
    throw Error(ErroresDatos::Zip, texto);
}

QString TextoError(zip_error_t *e)
{
    return QString::fromLocal8Bit(zip_error_strerror(e));
}

} // namespace

void CompresorZip::AgregarArchivo(const QString &ruta)
{
    const QFileInfo info(ruta);
    if (!info.isFile() || !info.isReadable())
        throw Error(ErroresDatos::Archivo, QStringLiteral("No se puede leer el archivo \"%1\"").arg(ruta));
    const QString nombre = info.fileName();
    // Folders are dropped, so a/x.txt and b/x.txt collide here.
    if (m_nombres.contains(nombre))
        FalloZip(QStringLiteral("El archivo comprimido ya tiene un archivo llamado \"%1\"").arg(nombre));
    // The absolute path keeps the entry valid if the working directory changes before Finalizar.
    m_archivos.append(info.absoluteFilePath());
    m_nombres.append(nombre);
}

void CompresorZip::Finalizar()
{
    if (m_rutaZip.isEmpty())
        FalloZip(QStringLiteral("No se ha indicado la ruta del archivo comprimido"));

    if (m_archivos.isEmpty()) {
        // libzip removes an archive left with no entries instead of writing
        // it; an empty archive is just the end-of-central-directory record.
        static const char vacio[22] = {'P', 'K', 5, 6};
        QSaveFile f(m_rutaZip);
        if (!f.open(QIODevice::WriteOnly) || f.write(vacio, sizeof vacio) != qint64(sizeof vacio) || !f.commit())
            FalloZip(QStringLiteral("No se puede escribir el archivo comprimido \"%1\": %2")
                         .arg(m_rutaZip, f.errorString()));
        return;
    }

    int codigo = 0;
    zip_t *zip = zip_open(QFile::encodeName(m_rutaZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!zip) {
        // With no archive handle to ask, the text is built from the code, and copied before
        // zip_error_fini releases it.
        zip_error_t e;
        zip_error_init_with_code(&e, codigo);
        const QString texto = TextoError(&e);
        zip_error_fini(&e);
        FalloZip(QStringLiteral("No se puede crear el archivo comprimido \"%1\": %2").arg(m_rutaZip, texto));
    }
    for (qsizetype i = 0; i < m_archivos.size(); ++i) {
        // Start 0 and length -1 take the whole file.
        zip_source_t *fuente = zip_source_file(zip, QFile::encodeName(m_archivos[i]).constData(), 0, -1);
        if (!fuente || zip_file_add(zip, m_nombres[i].toUtf8().constData(), fuente, ZIP_FL_ENC_UTF_8) < 0) {
            const QString texto = TextoError(zip_get_error(zip));
            // The archive owns the source only once zip_file_add succeeds; until then it must be
            // freed here.
            if (fuente)
                zip_source_free(fuente);
            zip_discard(zip);
            FalloZip(QStringLiteral("No se puede agregar \"%1\" al archivo comprimido: %2").arg(m_archivos[i], texto));
        }
    }
    // The files are read and the archive written here, to a temporary file
    // that replaces the target only when complete.
    if (zip_close(zip) < 0) {
        const QString texto = TextoError(zip_get_error(zip));
        // A failed zip_close leaves the handle open, so it still has to be discarded.
        zip_discard(zip);
        FalloZip(QStringLiteral("No se puede escribir el archivo comprimido \"%1\": %2").arg(m_rutaZip, texto));
    }
}

} // namespace nuvex

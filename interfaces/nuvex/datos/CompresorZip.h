#pragma once

#include <QString>
#include <QStringList>

namespace nuvex {

// Writes a standard zip archive (deflate) of the files added, each under its
// own file name. An archive with no file is a valid empty archive. The
// archive is written beside RutaZip and renamed into place, so a failure
// leaves any earlier archive of that name as it was.
class CompresorZip
{
public:
    // Raises nuvex::Error (ErroresDatos::Archivo) for a path that is not a
    // readable file and (ErroresDatos::Zip) for a second file of the same name.
    void AgregarArchivo(const QString &ruta);
    QString RutaZip() const { return m_rutaZip; }
    void setRutaZip(const QString &ruta) { m_rutaZip = ruta; }
    // Writes the archive; raises nuvex::Error (ErroresDatos::Zip) when it cannot.
    void Finalizar();

    QStringList Archivos() const { return m_archivos; }

private:
    QStringList m_archivos;
    QStringList m_nombres;
    QString m_rutaZip;
};

} // namespace nuvex

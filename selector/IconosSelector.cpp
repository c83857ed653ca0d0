/*
 * Finds the picture for a row or node: first an image file kept beside the program's own binary,
 * then, if there is none or it cannot be drawn, an icon for the kind of item. Both image files and
 * icons by extension are cached, so a long list asks the disk or the system once for each name or
 * extension.
 */
#include "selector/IconosSelector.h"

#include "common/UtilidadesGui.h"

#include <QFileInfo>

#include <dlfcn.h>

namespace archpick {

QString IconosSelector::CarpetaControl()
{
    // dladdr names the binary or shared library that holds this very function, so the folder is
    // right even when the code is loaded as a library by another program.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<const void *>(&IconosSelector::CarpetaControl), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath();
}

QIcon IconosSelector::DeArchivo(const QString &relativo)
{
    // The key is the name as given, before its separators are changed. Failures are stored too, as
    // a null icon.
    auto it = m_porArchivo.constFind(relativo);
    if (it != m_porArchivo.constEnd())
        return *it;
    // Template icon names may carry the other platform's separator.
    QString ruta = relativo;
    ruta.replace(u'\\', u'/');
    QIcon icono;
    const QString carpeta = CarpetaControl();
    // Only relative names without a ".." component are looked up: "img/a.ico" passes, "../a.ico"
    // gives a null icon.
    if (!carpeta.isEmpty() && !ruta.isEmpty() && !QFileInfo(ruta).isAbsolute()
        && !ruta.split(u'/').contains(QStringLiteral(".."))) {
        const QString archivo = carpeta + u'/' + ruta;
        if (QFileInfo(archivo).isFile()) {
            const QIcon propio(archivo);
            // A QIcon may be non-null for a file that holds no readable image; drawing a small
            // pixmap shows whether it can be used.
            if (!propio.pixmap(16, 16).isNull())
                icono = propio;
        }
    }
    return *m_porArchivo.insert(relativo, icono);
}

QIcon IconosSelector::Icono(IconoSelector tipo, const QString &nombre, const QString &archivo)
{
    QString propio = archivo;
    switch (tipo) {
    case IconoSelector::RaizAplicaciones:
        propio = QStringLiteral("img/application.ico");
        break;
    case IconoSelector::BaseDatos:
        propio = QStringLiteral("img/database.ico");
        break;
    case IconoSelector::DocumentoExterno:
        propio = QStringLiteral("img/folder.ico");
        break;
    default:
        break;
    }
    // A null icon falls through to PorTipo, so a missing image still leaves the item with its
    // general icon.
    if (!propio.isEmpty()) {
        const QIcon icono = DeArchivo(propio);
        if (!icono.isNull())
            return icono;
    }
    return PorTipo(tipo, nombre);
}

QIcon IconosSelector::PorTipo(IconoSelector tipo, const QString &nombre)
{
    switch (tipo) {
    case IconoSelector::Ninguno:
        return QIcon();
    case IconoSelector::Escritorio:
        return m_proveedor.icon(QAbstractFileIconProvider::Desktop);
    case IconoSelector::Personal:
        return QIcon::fromTheme(QStringLiteral("user-home"), m_proveedor.icon(QAbstractFileIconProvider::Folder));
    case IconoSelector::Equipo:
        return m_proveedor.icon(QAbstractFileIconProvider::Computer);
    case IconoSelector::Volumen:
        return m_proveedor.icon(QAbstractFileIconProvider::Drive);
    case IconoSelector::Carpeta:
    case IconoSelector::RaizCatalogo:
    case IconoSelector::RaizAplicaciones:
    case IconoSelector::Recurso:
    case IconoSelector::DocumentoExterno:
        return m_proveedor.icon(QAbstractFileIconProvider::Folder);
    case IconoSelector::Enlace:
        return QIcon::fromTheme(
            QStringLiteral("emblem-symbolic-link"), m_proveedor.icon(QAbstractFileIconProvider::File));
    // These take their icon from the extension of nombre; BaseDatos gets here only when its own
    // image failed.
    case IconoSelector::Aplicacion:
    case IconoSelector::BaseDatos:
    case IconoSelector::Archivo:
        break;
    }
    // Only the last dot counts and case is dropped: "informe.final.PDF" gives "pdf". A name
    // without a dot shares the entry of the empty extension.
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1).toLower();
    auto it = m_porExtension.constFind(extension);
    if (it == m_porExtension.constEnd())
        it = m_porExtension.insert(extension,
            Utilidades::ObtenerInfoArchivo(QStringLiteral("x.") + extension, Utilidades::AtributoNormal).icono);
    return *it;
}

} // namespace archpick

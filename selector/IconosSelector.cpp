#include "selector/IconosSelector.h"

#include "common/UtilidadesGui.h"

namespace archpick {

QIcon IconosSelector::Icono(IconoSelector tipo, const QString &nombre)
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
    case IconoSelector::Recurso:
        return m_proveedor.icon(QAbstractFileIconProvider::Folder);
    case IconoSelector::Enlace:
        return QIcon::fromTheme(
            QStringLiteral("emblem-symbolic-link"), m_proveedor.icon(QAbstractFileIconProvider::File));
    case IconoSelector::Aplicacion:
    case IconoSelector::BaseDatos:
    case IconoSelector::Archivo:
        break;
    }
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString extension = punto < 0 ? QString() : nombre.mid(punto + 1).toLower();
    auto it = m_porExtension.constFind(extension);
    if (it == m_porExtension.constEnd())
        it = m_porExtension.insert(extension,
            Utilidades::ObtenerInfoArchivo(QStringLiteral("x.") + extension, Utilidades::AtributoNormal).icono);
    return *it;
}

} // namespace archpick

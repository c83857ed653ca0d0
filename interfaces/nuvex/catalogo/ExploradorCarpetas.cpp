#include "nuvex/catalogo/ExploradorCarpetas.h"

#include "plataforma/Rutas.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nuvex {

ExploradorCarpetas::ExploradorCarpetas(bool conCache)
    : m_conCache(conCache)
{
}

const ExploradorCarpetas::Listado &ExploradorCarpetas::Leer(const QString &carpeta)
{
    if (m_conCache) {
        const auto it = m_cache.constFind(carpeta);
        if (it != m_cache.constEnd())
            return *it;
    }
    Listado listado = EsVirtual(carpeta) ? Listado() : LeerDisco(carpeta);
    if (m_conCache)
        return *m_cache.insert(carpeta, std::move(listado));
    m_ultimo = std::move(listado);
    return m_ultimo;
}

void ExploradorCarpetas::Vaciar()
{
    m_cache.clear();
    m_puntosVirtuales.reset();
}

bool ExploradorCarpetas::EsVirtual(const QString &carpeta)
{
    if (!m_puntosVirtuales)
        m_puntosVirtuales = plataforma::Rutas::PuntosVirtuales();
    return plataforma::Rutas::EnPuntos(QDir::cleanPath(carpeta), *m_puntosVirtuales);
}

ExploradorCarpetas::Listado ExploradorCarpetas::LeerDisco(const QString &carpeta)
{
    Listado listado;
    const QByteArray ruta = QFile::encodeName(carpeta);
    DIR *dir = ::opendir(ruta.constData());
    if (!dir)
        return listado;
    listado.existe = true;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray bruto(e->d_name);
        if (bruto == "." || bruto == "..")
            continue;
        const QString nombre = QFile::decodeName(bruto);
        if (QFile::encodeName(nombre) != bruto)
            continue;
        struct stat st;
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            listado.archivos.append({nombre, static_cast<qint64>(st.st_size)});
        else if (S_ISDIR(st.st_mode))
            listado.subcarpetas.append(nombre);
    }
    ::closedir(dir);
    return listado;
}

qint64 ExploradorCarpetas::TamanoArchivo(const QString &ruta)
{
    struct stat st;
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<qint64>(st.st_size);
}

} // namespace nuvex

#pragma once

// A whole tree as a user judges a round trip: every entry below a folder by
// its path in bytes (names that are not valid UTF-8 included), with what it
// is (folder, file, link, FIFO), its permission bits, and its content's
// digest or its link's target. Links are never followed.

#include "nuvex/datos/Resumen.h"

#include <QByteArray>
#include <QMap>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace nuvex::prueba {

struct Nodo
{
    char tipo = '?'; // d folder, f file, l link, p FIFO, s socket, other '?'
    unsigned modo = 0;
    QByteArray contenido; // digest of a file, target of a link
    bool operator==(const Nodo &) const = default;
};

inline std::ostream &operator<<(std::ostream &os, const Nodo &n)
{
    os << n.tipo << " " << std::oct << n.modo << std::dec << " ";
    return os << (n.tipo == 'f' ? n.contenido.toHex().left(12) : n.contenido).constData();
}

inline void RecorrerBytes(int carpeta, const QByteArray &prefijo, QMap<QByteArray, Nodo> *arbol)
{
    DIR *dir = ::fdopendir(carpeta);
    if (!dir) {
        ::close(carpeta);
        return;
    }
    while (const dirent *e = ::readdir(dir)) {
        const QByteArray nombre(e->d_name);
        if (nombre == "." || nombre == "..")
            continue;
        const QByteArray ruta = prefijo.isEmpty() ? nombre : prefijo + '/' + nombre;
        struct stat st
        {
        };
        if (::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        Nodo n;
        n.modo = st.st_mode & 07777;
        if (S_ISDIR(st.st_mode)) {
            n.tipo = 'd';
            const int hija = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (hija >= 0)
                RecorrerBytes(hija, ruta, arbol);
        } else if (S_ISREG(st.st_mode)) {
            n.tipo = 'f';
            Resumen h(Resumen::Tipo::Sha256);
            const int fd = ::openat(::dirfd(dir), e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            QByteArray bloque(1 << 16, Qt::Uninitialized);
            for (ssize_t leidos; fd >= 0 && (leidos = ::read(fd, bloque.data(), size_t(bloque.size()))) > 0;)
                h.Agregar(QByteArrayView(bloque.constData(), leidos));
            if (fd >= 0)
                ::close(fd);
            n.contenido = h.Final();
        } else if (S_ISLNK(st.st_mode)) {
            n.tipo = 'l';
            n.modo = 0; // a link's own bits mean nothing on Linux
            QByteArray destino(4096, Qt::Uninitialized);
            const ssize_t largo = ::readlinkat(::dirfd(dir), e->d_name, destino.data(), size_t(destino.size()));
            destino.truncate(largo < 0 ? 0 : largo);
            n.contenido = destino;
        } else if (S_ISFIFO(st.st_mode)) {
            n.tipo = 'p';
        } else if (S_ISSOCK(st.st_mode)) {
            n.tipo = 's';
        }
        arbol->insert(ruta, n);
    }
    ::closedir(dir);
}

// Every entry below `raiz`, by its path relative to it.
inline QMap<QByteArray, Nodo> ArbolBytes(const QByteArray &raiz)
{
    QMap<QByteArray, Nodo> arbol;
    const int fd = ::open(raiz.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        RecorrerBytes(fd, QByteArray(), &arbol);
    return arbol;
}

} // namespace nuvex::prueba

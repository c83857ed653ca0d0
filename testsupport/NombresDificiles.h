#pragma once

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace salvix::test {

// File and folder names of real users' trees, as the system holds them: from
// every Unicode plane, with what a text decoder may drop or replace (a
// U+FEFF anywhere, noncharacters), blanks other than the space, right-to-left
// text and combining marks, control characters, names made of dots, and
// bytes that are not UTF-8 beside four-byte sequences. None is "." or "..",
// none holds "/" or NUL.
inline const QByteArray kNombresDificiles[] = {
    "plano0 \xc3\xb1 \xe4\xb8\xad\xe6\x96\x87", // BMP
    "\xf0\x9f\x92\x95", // U+1F495, its second half in U+DC80..U+DCFF
    "\xf0\x9f\x92\xa9 plano1", // U+1F4A9
    "\xf0\x9d\x91\xbb", // U+1D47B
    "\xf0\xa0\x80\x8b plano2", // CJK extension B
    "\xf0\xb0\x80\x80 plano3",
    "\xf3\xa0\x80\x81 plano14", // a language tag
    "\xf3\xb0\x80\x80 plano15", "\xf4\x8f\xbf\xbd plano16",
    "\xef\xbb\xbf", // U+FEFF alone
    "\xef\xbb\xbf"
    "al principio",
    "en\xef\xbb\xbf"
    "medio",
    "al final\xef\xbb\xbf",
    "\xef\xbb\xbf.", // "." once the mark is dropped
    "\xef\xbb\xbf..",
    "\xe3\x80\x80", // U+3000 alone
    "\xe3\x80\x80ideogr\xc3\xa1"
    "fico\xe3\x80\x80",
    "\xc2\xa0no separable\xc2\xa0",
    "\xe2\x80\x83"
    "eme\xe2\x80\x8b"
    "cero",
    " espacios ",
    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd8\xb3\xd9\x84\xd8\xa7\xd9\x85", // right to left
    "\xe2\x80\xae"
    "invertido", // U+202E
    "e\xcc\x81 y \xc3\xa9", // combining and composed
    "\xcc\x81sola", "control\x01\x1b[31m\x7f", "tab\tsalto\nfin", "...", "..a", ". ",
    "\xff\xf0\x9f\x92\x95\x95", // raw bytes beside a four-byte sequence
    "\xf0\x9f\x92\xf0\x9f\x92\xa9", "\xf0\x9f\x92\xa9\xe9",
    "\xc0\xaf", // an overlong "/"
    "\xef\xbf\xbe\xef\xbf\xbf", // noncharacters
};

// Under the folder `raiz`: each name as a file (its content the name), in
// archivos/; as a folder holding a file of the same name, in carpetas/; as a
// link to its file, in enlaces/. False when any could not be made.
inline bool HacerArbolDificil(const QByteArray &raiz)
{
    const auto escribir = [](const QByteArray &ruta, const QByteArray &contenido) {
        const int fd = ::open(ruta.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
        const bool bien = fd >= 0 && ::write(fd, contenido.constData(), size_t(contenido.size())) == contenido.size();
        return (fd < 0 || ::close(fd) == 0) && bien;
    };
    for (const char *sub : {"/archivos", "/carpetas", "/enlaces"}) {
        if (::mkdir((raiz + sub).constData(), 0755) != 0)
            return false;
    }
    for (const QByteArray &n : kNombresDificiles) {
        if (!escribir(raiz + "/archivos/" + n, "archivo " + n)
            || ::mkdir((raiz + "/carpetas/" + n).constData(), 0750) != 0
            || !escribir(raiz + "/carpetas/" + n + "/" + n, "dentro " + n)
            || ::symlink(("../archivos/" + n).constData(), (raiz + "/enlaces/" + n).constData()) != 0)
            return false;
    }
    return true;
}

} // namespace salvix::test

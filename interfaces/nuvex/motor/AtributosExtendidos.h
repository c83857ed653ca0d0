#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace nuvex {

// The extended attributes a backup keeps of a regular file or a folder: those
// of the `user.` namespace and the POSIX ACLs (`system.posix_acl_access`, and
// `system.posix_acl_default` of a folder), each value as the system gives it.
// `security.` and `trusted.` attributes (file capabilities, labels) are left,
// as the set-id bits are: a restore must not hand out privileges.
//
// They travel as a piece of their own (enciphered and deduplicated like any
// data) in this form, version 1, every number most significant byte first:
//
//   byte 0       the form's version (1)
//   bytes 1..4   the number of attributes
//   then, for each attribute, in strictly ascending byte order of the names:
//     1 byte     the name's length (1..255)
//     the name   (no NUL; one this class keeps, see SeGuarda)
//     4 bytes    the value's length (0..65536)
//     the value
//
// and nothing after the last. The same attributes always give the same bytes,
// so a file whose attributes did not change names the piece stored already.
class AtributosExtendidos
{
public:
    struct Atributo
    {
        QByteArray nombre;
        QByteArray valor;
        bool operator==(const Atributo &) const = default;
    };
    using Lista = QList<Atributo>;

    static constexpr quint8 kVersion = 1;
    // The system's own bounds (XATTR_NAME_MAX, XATTR_SIZE_MAX).
    static constexpr int kNombreMaximo = 255;
    static constexpr qint64 kValorMaximo = 65536;

    // A name a backup keeps.
    static bool SeGuarda(QByteArrayView nombre);

    // The kept attributes of `ruta` (its bytes; a link is not followed), in
    // the form's order. A file system without extended attributes has none.
    // False with the errno when they cannot be read.
    static bool Leer(const QByteArray &ruta, Lista *lista, int *error);

    // The form above, of `lista` in any order (names each once).
    static QByteArray Serializar(Lista lista);
    // The attributes of a piece in that form. Raises nuvex::Error for
    // anything else: another version, a name this class does not keep, a
    // length past the bounds or past the end, names out of order or twice,
    // bytes after the last attribute.
    static Lista Analizar(QByteArrayView datos);

    // Gives each attribute to the open file or folder `fd`. Empty when every
    // one was set, else which ones were not and the system's reason.
    static QString Aplicar(int fd, const Lista &lista);
};

} // namespace nuvex

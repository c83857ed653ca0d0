/*
 * Builds the bytes of a minimal PE executable in memory. Construir composes the resource section
 * first, with the payload that Version returns, and then the headers, because they record the
 * section's size. Version nests its blocks from the inside out through Bloque, since a parent's
 * length covers its finished children. U16 and U32 append at the end of a buffer, while Poner16
 * and Poner32 overwrite bytes that must already exist; both pairs write little-endian.
 */
#include "ImagenPE.h"

#include <QtEndian>

namespace {

void U16(QByteArray &b, quint16 v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}

void U32(QByteArray &b, quint32 v)
{
    U16(b, static_cast<quint16>(v & 0xFFFF));
    U16(b, static_cast<quint16>(v >> 16));
}

void Poner16(QByteArray &b, int pos, quint16 v)
{
    qToLittleEndian<quint16>(v, b.data() + pos);
}

void Poner32(QByteArray &b, int pos, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + pos);
}

// Padding counts from the start of the buffer, so a nested block stays aligned only because its
// parent aligns itself before appending it.
void Alinear(QByteArray &b)
{
    while (b.size() % 4 != 0)
        b.append('\0');
}

void Texto(QByteArray &b, const QString &s)
{
    for (QChar c : s)
        U16(b, c.unicode());
    U16(b, 0);
}

// One version block: header, key, value and children, each 32-bit aligned.
QByteArray Bloque(const QString &clave, const QByteArray &valor, bool esTexto, const QList<QByteArray> &hijos)
{
    QByteArray b;
    // Holds the place of the block's length, which is patched in at the end, once the children are
    // in.
    U16(b, 0);
    // Text is measured in 16-bit units including its terminator, binary data in bytes: "abc" fills
    // 8 bytes and gives 4.
    U16(b, static_cast<quint16>(esTexto ? valor.size() / 2 : valor.size()));
    U16(b, esTexto ? 1 : 0);
    Texto(b, clave);
    Alinear(b);
    b.append(valor);
    for (const QByteArray &h : hijos) {
        Alinear(b);
        b.append(h);
    }
    Poner16(b, 0, static_cast<quint16>(b.size()));
    return b;
}

QByteArray Version(const ImagenPE &img)
{
    QByteArray fija;
    U32(fija, 0xFEEF04BD);
    U32(fija, 0x00010000);
    U32(fija, 0x00050006); // file version, not the product's
    U32(fija, 0x00070008);
    U32(fija, (quint32 {img.producto[0]} << 16) | img.producto[1]);
    U32(fija, (quint32 {img.producto[2]} << 16) | img.producto[3]);
    for (int i = 0; i < 7; ++i)
        U32(fija, 0);

    QList<QByteArray> hijos;
    if (!img.tablas.isEmpty()) {
        QList<QByteArray> tablas;
        for (const auto &tabla : img.tablas) {
            QList<QByteArray> textos;
            for (const auto &par : tabla.second) {
                QByteArray valor;
                Texto(valor, par.second);
                textos.append(Bloque(par.first, valor, true, {}));
            }
            tablas.append(Bloque(tabla.first, {}, true, textos));
        }
        hijos.append(Bloque(QStringLiteral("StringFileInfo"), {}, true, tablas));
    }
    if (!img.traducciones.isEmpty()) {
        QByteArray valor;
        for (const auto &t : img.traducciones) {
            U16(valor, t.first);
            U16(valor, t.second);
        }
        hijos.append(
            Bloque(QStringLiteral("VarFileInfo"), {}, true, {Bloque(QStringLiteral("Translation"), valor, false, {})}));
    }
    return Bloque(QStringLiteral("VS_VERSION_INFO"), fija, false, hijos);
}

} // namespace

QByteArray ImagenPE::Construir() const
{
    const quint32 rvaSeccion = 0x1000;
    const int posSeccion = 0x200;

    // The resource section: three directory levels, one data entry, the data.
    QByteArray rsrc;
    if (conRecursos) {
        const QByteArray version = Version(*this);
        // Each level takes 16 bytes of header and 8 of entry, so the levels start at 0, 0x18 and
        // 0x30 and the data entry at 0x48. The high bit of a target marks a further directory.
        auto directorio = [&rsrc](quint32 id, quint32 destino) {
            U32(rsrc, 0);
            U32(rsrc, 0);
            U16(rsrc, 0);
            U16(rsrc, 0);
            U16(rsrc, 0); // named entries
            U16(rsrc, 1); // id entries
            U32(rsrc, id);
            U32(rsrc, destino);
        };
        // An icon type first, so the reader has to look for the version.
        directorio(conVersion ? 16 : 3, 0x80000000u | 0x18);
        directorio(1, 0x80000000u | 0x30);
        directorio(0x0C0A, 0x48);
        // The data entry holds an address in the loaded image, not an offset in the section:
        // 0x1058, which lies at 0x258 in the file.
        U32(rsrc, rvaSeccion + 0x58);
        U32(rsrc, static_cast<quint32>(version.size()));
        U32(rsrc, 0);
        U32(rsrc, 0);
        while (rsrc.size() < 0x58)
            rsrc.append('\0');
        rsrc.append(version);
        Alinear(rsrc);
    }

    QByteArray b(posSeccion, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Poner32(b, 0x3C, 0x40);
    b[0x40] = 'P';
    b[0x41] = 'E';
    const int coff = 0x44;
    const int tamanoOpcional = pe32Mas ? 240 : 224;
    Poner16(b, coff, pe32Mas ? 0x8664 : 0x14C);
    Poner16(b, coff + 2, 1);
    Poner16(b, coff + 16, static_cast<quint16>(tamanoOpcional));
    Poner16(b, coff + 18, 0x0102);
    const int opcional = coff + 20;
    Poner16(b, opcional, pe32Mas ? 0x20B : 0x10B);
    const int numDirectorios = opcional + (pe32Mas ? 108 : 92);
    Poner32(b, numDirectorios, 16);
    // Skips the 4-byte count and two 8-byte entries to reach the resource entry; without resources
    // it stays zero.
    if (conRecursos) {
        Poner32(b, numDirectorios + 4 + 16, rvaSeccion);
        Poner32(b, numDirectorios + 4 + 20, static_cast<quint32>(rsrc.size()));
    }
    const int seccion = opcional + tamanoOpcional;
    b.replace(seccion, 5, ".rsrc");
    Poner32(b, seccion + 8, static_cast<quint32>(rsrc.size()));
    Poner32(b, seccion + 12, rvaSeccion);
    Poner32(b, seccion + 16, static_cast<quint32>(rsrc.size()));
    Poner32(b, seccion + 20, posSeccion);
    b.append(rsrc);
    return b;
}

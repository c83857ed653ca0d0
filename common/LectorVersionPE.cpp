/*
 * Finds the version resource in the bytes of a PE image and takes from it the product version and,
 * where present, the file description. Imagen checks the headers and turns virtual addresses into
 * file offsets, BuscarEntrada goes down the three directory levels, and LeerBloque and Hijo walk
 * the nested version blocks. Reads go through Bytes, which gives std::nullopt past the end, so
 * truncated input ends the search. Imagen::Abrir must succeed before Posicion can resolve
 * anything, because it fills the section table.
 */
#include "common/LectorVersionPE.h"

#include <cstdint>

namespace Utilidades {

namespace {

constexpr uint32_t FirmaInfoFija = 0xFEEF04BD;
constexpr uint32_t TipoVersion = 16; // RT_VERSION
constexpr uint32_t IdVersion = 1; // VS_VERSION_INFO
constexpr int LargoMaximoDescripcion = 254;

// Bounds-checked little-endian reads over the file's bytes.
class Bytes
{
public:
    explicit Bytes(QByteArrayView datos)
        : m_datos(datos)
    {
    }

    qsizetype Tamano() const { return m_datos.size(); }
    // Subtracts instead of adding pos and largo, so a huge length cannot wrap around; the first
    // test keeps the subtraction from going below zero. With 10 bytes and pos 8, a largo of 2 fits
    // and 3 does not.
    bool Cabe(uint64_t pos, uint64_t largo) const
    {
        return pos <= static_cast<uint64_t>(m_datos.size()) && largo <= static_cast<uint64_t>(m_datos.size()) - pos;
    }
    std::optional<uint16_t> U16(uint64_t pos) const
    {
        if (!Cabe(pos, 2))
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(m_datos.data()) + pos;
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    std::optional<uint32_t> U32(uint64_t pos) const
    {
        if (!Cabe(pos, 4))
            return std::nullopt;
        const auto *p = reinterpret_cast<const unsigned char *>(m_datos.data()) + pos;
        // Each byte is widened before its shift: as a plain int, a top byte of 0x80 or more would
        // not fit after moving 24 bits.
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
            | (static_cast<uint32_t>(p[3]) << 24);
    }

private:
    // A view, not a copy: the caller's buffer must outlive this object.
    QByteArrayView m_datos;
};

// Size in memory and size in the file may differ, so both are kept; Posicion needs the two.
struct Seccion
{
    uint32_t direccionVirtual;
    uint32_t tamanoVirtual;
    uint32_t tamanoDatos;
    uint32_t posicionDatos;
};

// The image's sections, to turn relative virtual addresses into file offsets.
class Imagen
{
public:
    explicit Imagen(const Bytes &bytes)
        : m_bytes(bytes)
    {
    }

    // Offset in the file of the resource directory, and its address.
    bool Abrir(uint64_t &posRecursos, uint32_t &rvaRecursos)
    {
        // An empty optional differs from any value, so input too short for the field fails this
        // same test.
        if (m_bytes.U16(0) != uint16_t {0x5A4D}) // "MZ"
            return false;
        const auto lfanew = m_bytes.U32(0x3C);
        if (!lfanew || m_bytes.U32(*lfanew) != uint32_t {0x00004550}) // "PE\0\0"
            return false;
        // Offsets are kept in 64 bits from here on, so a large header offset cannot wrap back into
        // the file.
        const uint64_t coff = uint64_t {*lfanew} + 4;
        const auto numSecciones = m_bytes.U16(coff + 2);
        const auto tamanoOpcional = m_bytes.U16(coff + 16);
        if (!numSecciones || !tamanoOpcional)
            return false;
        const uint64_t opcional = coff + 20;
        const auto magia = m_bytes.U16(opcional);
        uint64_t posNumDirectorios = 0;
        // The optional header's magic tells PE32 from PE32+, whose wider address fields push the
        // directory count from offset 92 to 108.
        if (magia == uint16_t {0x10B})
            posNumDirectorios = opcional + 92;
        else if (magia == uint16_t {0x20B})
            posNumDirectorios = opcional + 108;
        else
            return false;
        const auto numDirectorios = m_bytes.U32(posNumDirectorios);
        if (!numDirectorios || *numDirectorios < 3)
            return false;
        // Resources are the third data directory: skip the 4-byte count and two 8-byte entries. In
        // PE32 that gives 92 + 4 + 16 = 112, so the optional header must span at least 120 bytes.
        const uint64_t directorioRecursos = posNumDirectorios + 4 + 2 * 8;
        if (directorioRecursos + 8 > opcional + *tamanoOpcional)
            return false;
        const auto rva = m_bytes.U32(directorioRecursos);
        const auto tamano = m_bytes.U32(directorioRecursos + 4);
        if (!rva || !tamano || *rva == 0 || *tamano == 0)
            return false;

        const uint64_t tablaSecciones = opcional + *tamanoOpcional;
        for (uint16_t i = 0; i < *numSecciones; ++i) {
            const uint64_t s = tablaSecciones + uint64_t {i} * 40;
            const auto vsize = m_bytes.U32(s + 8);
            const auto va = m_bytes.U32(s + 12);
            const auto rawSize = m_bytes.U32(s + 16);
            const auto rawPos = m_bytes.U32(s + 20);
            if (!vsize || !va || !rawSize || !rawPos)
                return false;
            m_secciones[m_numSecciones++] = Seccion {*va, *vsize, *rawSize, *rawPos};
            // The table has a fixed capacity; sections beyond it are ignored, and addresses inside
            // them do not resolve.
            if (m_numSecciones == m_secciones.size())
                break;
        }
        const auto pos = Posicion(*rva);
        if (!pos)
            return false;
        posRecursos = *pos;
        rvaRecursos = *rva;
        return true;
    }

    // Finds the section holding the address and moves the offset to its file data. With a section
    // at 0x1000, 0x300 long in memory, and 0x200 bytes stored at 0x400, address 0x1010 gives
    // 0x410, while 0x1250 is inside the section but has no bytes in the file.
    std::optional<uint64_t> Posicion(uint32_t rva) const
    {
        for (size_t i = 0; i < m_numSecciones; ++i) {
            const Seccion &s = m_secciones[i];
            const uint64_t extension = std::max(s.tamanoVirtual, s.tamanoDatos);
            if (rva >= s.direccionVirtual && uint64_t {rva} < uint64_t {s.direccionVirtual} + extension) {
                const uint64_t desplazamiento = rva - s.direccionVirtual;
                if (desplazamiento >= s.tamanoDatos)
                    return std::nullopt; // not backed by the file
                return uint64_t {s.posicionDatos} + desplazamiento;
            }
        }
        return std::nullopt;
    }

private:
    // Held by reference, so the Bytes must live as long as the image.
    const Bytes &m_bytes;
    std::array<Seccion, 96> m_secciones {};
    size_t m_numSecciones = 0;
};

// One entry of a resource directory: its id (named entries have none) and
// the offset of what it points at, relative to the resource directory.
struct Entrada
{
    bool conNombre;
    // For a named entry these bits locate its name instead, so check conNombre before comparing.
    uint32_t id;
    bool esDirectorio;
    uint32_t destino;
};

// The entry of `id` in the directory at `pos`, or its first entry when `id`
// is absent or not asked for.
std::optional<Entrada> BuscarEntrada(const Bytes &bytes, uint64_t pos, std::optional<uint32_t> id, bool primeraSiNo)
{
    const auto conNombre = bytes.U16(pos + 12);
    const auto conId = bytes.U16(pos + 14);
    if (!conNombre || !conId)
        return std::nullopt;
    // Named entries come first in the array, followed by the numbered ones; the sum is 32-bit
    // because two 16-bit counts can exceed 65535.
    const uint32_t total = uint32_t {*conNombre} + *conId;
    std::optional<Entrada> primera;
    for (uint32_t i = 0; i < total; ++i) {
        const uint64_t e = pos + 16 + uint64_t {i} * 8;
        const auto nombre = bytes.U32(e);
        const auto datos = bytes.U32(e + 4);
        // An entry cut off by the end of the input fails the search, even if a first entry was
        // already kept.
        if (!nombre || !datos)
            return std::nullopt;
        const Entrada entrada {
            (*nombre & 0x80000000u) != 0, *nombre & 0x7FFFFFFFu, (*datos & 0x80000000u) != 0, *datos & 0x7FFFFFFFu};
        if (!primera)
            primera = entrada;
        if (id && !entrada.conNombre && entrada.id == *id)
            return entrada;
    }
    return primeraSiNo ? primera : std::nullopt;
}

// One block of the version resource: key, value and children.
struct Bloque
{
    // All positions are offsets from the start of the input; fin is exclusive, and valor and hijos
    // never pass it.
    uint64_t inicio = 0;
    uint64_t fin = 0;
    QString clave;
    uint64_t valor = 0;
    uint16_t largoValor = 0;
    uint16_t tipo = 0;
    uint64_t hijos = 0;
};

// Rounds up to a multiple of 4 counted from base, not from the start of the file. With base 0x402,
// pos 0x409 is 7 bytes in and becomes 8, giving 0x40A. pos must not be below base.
uint64_t Alinear(uint64_t base, uint64_t pos)
{
    return base + ((pos - base + 3) & ~uint64_t {3});
}

// Reads UTF-16 text from `pos` up to a NUL, never past `fin`.
QString LeerTexto(const Bytes &bytes, uint64_t pos, uint64_t fin, uint64_t *siguiente, qsizetype maximo = -1)
{
    QString texto;
    while (pos + 2 <= fin) {
        const auto c = bytes.U16(pos);
        if (!c)
            break;
        pos += 2;
        if (*c == 0) {
            if (siguiente)
                *siguiente = pos;
            return texto;
        }
        // Characters past the maximum are dropped but still scanned, so siguiente ends up after
        // the NUL and not in mid-text.
        if (maximo < 0 || texto.size() < maximo)
            texto += QChar(*c);
    }
    if (siguiente)
        *siguiente = fin;
    return texto;
}

// Reads the 6-byte header and the key, then works out where value and children start. For a root
// at base, the key VS_VERSION_INFO with its NUL takes 32 bytes and ends at 38, the value starts at
// 40, and after 52 bytes of value the children start at 92.
std::optional<Bloque> LeerBloque(const Bytes &bytes, uint64_t base, uint64_t pos, uint64_t limite)
{
    const auto largo = bytes.U16(pos);
    const auto largoValor = bytes.U16(pos + 2);
    const auto tipo = bytes.U16(pos + 4);
    // The minimum length also guarantees that Hijo moves forward on each pass; the limit keeps a
    // child inside its parent.
    if (!largo || !largoValor || !tipo || *largo < 6 || pos + *largo > limite)
        return std::nullopt;
    Bloque b;
    b.inicio = pos;
    b.fin = pos + *largo;
    uint64_t trasClave = b.fin;
    b.clave = LeerTexto(bytes, pos + 6, b.fin, &trasClave, 64);
    // Padding may reach past a block that ends right after its key, hence the clamp to fin.
    b.valor = std::min(Alinear(base, trasClave), b.fin);
    b.largoValor = *largoValor;
    b.tipo = *tipo;
    // A text value counts its characters, a binary one its bytes.
    const uint64_t bytesValor = b.tipo == 1 ? uint64_t {b.largoValor} * 2 : b.largoValor;
    b.hijos = std::min(Alinear(base, std::min(b.valor + bytesValor, b.fin)), b.fin);
    return b;
}

// The child of `padre` whose key is `clave` (letter case ignored).
std::optional<Bloque> Hijo(const Bytes &bytes, uint64_t base, const Bloque &padre, const QString &clave)
{
    uint64_t pos = padre.hijos;
    while (pos + 6 <= padre.fin) {
        const auto hijo = LeerBloque(bytes, base, pos, padre.fin);
        if (!hijo)
            return std::nullopt;
        if (hijo->clave.compare(clave, Qt::CaseInsensitive) == 0)
            return hijo;
        // Siblings start on a 4-byte boundary, and a block's length does not include that padding.
        pos = Alinear(base, hijo->fin);
    }
    return std::nullopt;
}

} // namespace

// Gives std::nullopt unless the fixed version data is found and valid. Once the numbers are read,
// a missing translation, table or description no longer fails the call: the version is returned
// without that text.
std::optional<LectorVersionPE::Version> LectorVersionPE::Leer(QByteArrayView datos)
{
    const Bytes bytes(datos);
    Imagen imagen(bytes);
    uint64_t recursos = 0;
    uint32_t rvaRecursos = 0;
    if (!imagen.Abrir(recursos, rvaRecursos))
        return std::nullopt;

    // Type, then name (the resource numbered 1), then the first language.
    const auto tipo = BuscarEntrada(bytes, recursos, TipoVersion, false);
    if (!tipo || !tipo->esDirectorio)
        return std::nullopt;
    // If no resource has the expected number, the first one of this type is taken.
    const auto nombre = BuscarEntrada(bytes, recursos + tipo->destino, IdVersion, true);
    if (!nombre || !nombre->esDirectorio)
        return std::nullopt;
    const auto idioma = BuscarEntrada(bytes, recursos + nombre->destino, std::nullopt, true);
    if (!idioma || idioma->esDirectorio)
        return std::nullopt;
    const uint64_t entradaDatos = recursos + idioma->destino;
    // Directory entries hold offsets from the resource directory, but the data entry holds a
    // virtual address, so it has to go through Posicion.
    const auto rvaDatos = bytes.U32(entradaDatos);
    const auto tamanoDatos = bytes.U32(entradaDatos + 4);
    if (!rvaDatos || !tamanoDatos || *tamanoDatos == 0)
        return std::nullopt;
    const auto inicio = imagen.Posicion(*rvaDatos);
    if (!inicio || !bytes.Cabe(*inicio, *tamanoDatos))
        return std::nullopt;
    const uint64_t base = *inicio;
    const uint64_t limite = base + *tamanoDatos;

    const auto raiz = LeerBloque(bytes, base, base, limite);
    // The fixed data takes 52 bytes; both the declared value length and the block itself must have
    // room for it.
    if (!raiz || raiz->clave != QStringLiteral("VS_VERSION_INFO") || raiz->largoValor < 52
        || raiz->valor + 52 > raiz->fin)
        return std::nullopt;
    if (bytes.U32(raiz->valor) != FirmaInfoFija)
        return std::nullopt;
    const auto productoMS = bytes.U32(raiz->valor + 16);
    const auto productoLS = bytes.U32(raiz->valor + 20);
    if (!productoMS || !productoLS)
        return std::nullopt;

    Version version;
    // Each 32-bit word packs two parts, high half first: 0x00020005 and 0x0001000C give 2, 5, 1
    // and 12.
    version.producto = {static_cast<quint16>(*productoMS >> 16), static_cast<quint16>(*productoMS & 0xFFFF),
        static_cast<quint16>(*productoLS >> 16), static_cast<quint16>(*productoLS & 0xFFFF)};

    // The first translation names the string table of the description.
    const auto varInfo = Hijo(bytes, base, *raiz, QStringLiteral("VarFileInfo"));
    const auto traduccion = varInfo ? Hijo(bytes, base, *varInfo, QStringLiteral("Translation")) : std::nullopt;
    if (!traduccion || traduccion->largoValor < 4 || traduccion->valor + 4 > traduccion->fin)
        return version;
    const auto idiomaTabla = bytes.U16(traduccion->valor);
    const auto paginaTabla = bytes.U16(traduccion->valor + 2);
    if (!idiomaTabla || !paginaTabla)
        return version;
    // Table keys are eight hex digits, language then code page, so the zero padding matters:
    // 0x0409 and 0x04B0 give 040904B0.
    const QString claveTabla = QStringLiteral("%1%2")
                                   .arg(*idiomaTabla, 4, 16, QLatin1Char('0'))
                                   .arg(*paginaTabla, 4, 16, QLatin1Char('0'))
                                   .toUpper();
    const auto textos = Hijo(bytes, base, *raiz, QStringLiteral("StringFileInfo"));
    const auto tabla = textos ? Hijo(bytes, base, *textos, claveTabla) : std::nullopt;
    const auto descripcion = tabla ? Hijo(bytes, base, *tabla, QStringLiteral("FileDescription")) : std::nullopt;
    if (descripcion)
        version.descripcion = LeerTexto(bytes, descripcion->valor, descripcion->fin, nullptr, LargoMaximoDescripcion);
    return version;
}

QString LectorVersionPE::Texto(const Version &version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version.producto[0])
        .arg(version.producto[1])
        .arg(version.producto[2])
        .arg(version.producto[3]);
}

} // namespace Utilidades

/*
 * Loads a PNG file and draws it into a picture box. OpenPNG clears what an earlier load left,
 * reads the file into memory and has LeerArchivo walk its chunks; after IEND, DecodeImage
 * validates, inflates and unfilters the joined image data. Non-interlaced colour pictures are then
 * converted inside the memory that becomes the bitmap, while the others pass through row buffers
 * in Convertir and Dibujar; both ways end in DibujarPendiente. Failures are left in m_errorNumber
 * or m_error, not thrown or returned by OpenPNG. Background, position and transparency options are
 * read during the load, so they must be set before it.
 */
#include "LoadPNG.h"

#include "client/controls/AsignadorPaginasGrandes.h"
#include "client/controls/AsignadorSinValor.h"
#include "client/controls/ConversorColorPNG.h"
#include "client/controls/DesfiltradoPNG.h"
#include "client/controls/MuestrasPNG.h"
#include "client/controls/TransparenciaPNG.h"
#include "common/Utilidades.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>

namespace controles {

namespace {

constexpr std::array<uint8_t, 8> Firma = {137, 80, 78, 71, 13, 10, 26, 10};
// Deflate's best case is a 258-byte match coded in two bits, so one input byte yields at most 4 x
// 258 = 1032 bytes.
constexpr int64_t ExpansionMaximaDeflate = 1032;

// Big-endian, as PNG stores its numbers: 00 00 01 02 gives 258. Four readable bytes are the
// caller's duty.
uint32_t LeerU32(const uint8_t *p)
{
    return (uint32_t {p[0]} << 24) | (uint32_t {p[1]} << 16) | (uint32_t {p[2]} << 8) | p[3];
}

uint16_t LeerU16(const uint8_t *p)
{
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// Compares exactly four bytes, because a chunk type in the file has no NUL behind it. Case
// matters.
bool EsTipo(const uint8_t *tipo, const char *nombre)
{
    return std::memcmp(tipo, nombre, 4) == 0;
}

// Bytes taken as text, one character per byte, NUL bytes included (PNG texts are Latin-1).
QString ComoTexto(std::span<const uint8_t> bytes)
{
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Pads with a zero on the left, 7 to "07"; a longer value is not cut, so 123 stays "123".
QString DosCifras(int valor)
{
    return QStringLiteral("%1").arg(valor, 2, 10, QLatin1Char('0'));
}

// c x 255 / m rounded to the nearest integer, halves to even.
int64_t Escalar(int64_t c, int64_t m)
{
    // Comparing twice the remainder with m rounds without fractions: c = 200, m = 65535 gives n =
    // 51000, q = 0 and r2 = 102000, which exceeds m, so the result is 1. m must not be 0.
    const int64_t n = c * 255;
    int64_t q = n / m;
    const int64_t r2 = 2 * (n % m);
    if (r2 > m || (r2 == m && q % 2 == 1))
        ++q;
    return q;
}

// Later stages pick their row layout from this pair without checking it again, so ValidarCabecera
// refuses whatever is not listed here.
bool CombinacionValida(int tipo, int profundidad)
{
    switch (tipo) {
    case 0:
        return profundidad == 1 || profundidad == 2 || profundidad == 4 || profundidad == 8 || profundidad == 16;
    // No 16 here: a palette has at most 256 entries, so its indices never need more than 8 bits.
    case 3:
        return profundidad == 1 || profundidad == 2 || profundidad == 4 || profundidad == 8;
    case 2:
    case 4:
    case 6:
        return profundidad == 8 || profundidad == 16;
    default:
        return false;
    }
}

QString DescripcionFallo(DecodificadorDeflate::Fallo fallo)
{
    switch (fallo) {
    case DecodificadorDeflate::Fallo::DatosTruncados:
        return QStringLiteral("Subscript out of range: the compressed data ends inside a block");
    case DecodificadorDeflate::Fallo::SimboloNoValido:
        return QStringLiteral("Subscript out of range: the compressed data uses an undefined length or distance code");
    case DecodificadorDeflate::Fallo::DistanciaNoValida:
        return QStringLiteral("Subscript out of range: the compressed data refers to bytes before its start");
    case DecodificadorDeflate::Fallo::SinEspacio:
        return QStringLiteral("Subscript out of range: the compressed data holds more than the picture needs");
    case DecodificadorDeflate::Fallo::CreacionArbol:
        return QStringLiteral("The compressed data holds an invalid code table");
    default:
        return QStringLiteral("The compressed data could not be decoded");
    }
}

// These numbers go into m_error beside the text. Different failures share one,
// ErrorFueraDeIntervalo above all, so the text is what tells them apart.
constexpr int ErrorArgumento = 5;
constexpr int ErrorDesbordamiento = 6;
constexpr int ErrorMemoria = 7;
constexpr int ErrorFueraDeIntervalo = 9;
constexpr int ErrorAcceso = 75;
constexpr int ErrorSinObjeto = 91;

} // namespace

// Just stores the values; PrepararFondo reads the colour during the next load. It has the layout
// of m_bkgdColor, red in the lowest byte.
void LoadPNG::SetOwnBkgndColor(bool OwnBkgndOn, int32_t color)
{
    m_fondoPropioActivo = OwnBkgndOn;
    m_fondoPropio = color;
}

// X and Y serve twice: as the place where the bitmap is drawn and as the corner of the area of the
// background box that a transparent picture is blended with. The two must agree for the blend to
// match its surroundings.
void LoadPNG::SetToBkgrnd(bool SetToBG, int32_t X, int32_t Y)
{
    m_setToBG = SetToBG;
    m_x = X;
    m_y = Y;
}

// Resets what a file fills in. The caller's options, such as the own colour and the position, are
// left alone and hold for the next load too.
void LoadPNG::LimpiarCarga()
{
    m_errorNumber = SinError;
    m_error = {};
    m_transparencia = false;
    m_fondoLeido = false;
    m_profundidadTrabajo = 0;
    m_entradasPaleta = 0;
    // An earlier file's header, palette, transparency, background or texts must never show up in this one.
    m_paleta.clear();
    m_width = m_height = m_bitdepht = m_colorType = m_compression = m_filter = m_interlacing = 0;
    // The flags are needed beside the zeroed fields, since colour type 0 is a valid grey picture
    // and cannot also mean that no header was read.
    m_cabeceraLeida = false;
    m_paletaLeida = false;
    m_alfa = false;
    m_trns.clear();
    m_bkgd.clear();
    m_bkgdColor = 0;
    m_text.clear();
    m_modiTime.clear();
    m_zText.clear();
    m_gamma = 0;
}

// Returns false so that a bool method can record the error and leave in one statement. A later
// call replaces the earlier error; m_errorNumber is not touched.
bool LoadPNG::Fallar(int numero, const QString &descripcion)
{
    m_error = {numero, descripcion};
    return false;
}

// The return value is 0 on every path, so callers learn the outcome from m_errorNumber and
// m_error. A std::bad_alloc anywhere in reading, decoding or drawing is turned into an error here.
int LoadPNG::OpenPNG(const QString &ruta)
{
    LimpiarCarga();
    try {
        const QByteArray nombre = QFile::encodeName(ruta);
        // Opened without waiting, so that a FIFO or a device at the picture's path cannot hold the dialog up; only a
        // regular file is read, and the check is made on what was opened, not on the name.
        const int fd = ruta.isEmpty() ? -1 : ::open(nombre.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            // Saved at once, as the calls below may change errno. With an empty path open was not
            // called and errno means nothing, hence the separate isEmpty tests.
            const int codigo = errno;
            // A missing file, a missing folder on the way or an empty path counts as "not a PNG"
            // rather than as an access error.
            if (codigo == ENOENT || codigo == ENOTDIR || ruta.isEmpty())
                m_errorNumber = NoEsPNG;
            else
                Fallar(ErrorAcceso,
                    QStringLiteral("Path/File access error: ") + QString::fromLocal8Bit(std::strerror(codigo)));
            return 0;
        }
        QFile archivo;
        // Once this succeeds the QFile owns the descriptor and closes it on each return below; if
        // it fails, the descriptor must be closed by hand.
        if (!archivo.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            Fallar(ErrorAcceso, QStringLiteral("Path/File access error: ") + archivo.errorString());
            return 0;
        }
        struct stat datos
        {
        };
        if (::fstat(fd, &datos) != 0 || !S_ISREG(datos.st_mode)) {
            Fallar(ErrorAcceso, QStringLiteral("Path/File access error: the picture is not a regular file"));
            return 0;
        }
        // Tested before the buffer is created, because its size comes straight from st_size.
        if (datos.st_size > MaximoArchivo) {
            Fallar(ErrorAcceso, QStringLiteral("Path/File access error: the file is too large for a picture"));
            return 0;
        }
        // A regular file never blocks; the flag goes so that reads behave as usual.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // The file as it was when opened: what it grew by since is not read.
        std::vector<uint8_t, AsignadorSinValor<uint8_t, AsignadorPaginasGrandes<uint8_t>>> bytes(
            static_cast<size_t>(std::max<off_t>(datos.st_size, 0)));
        // The file may have shrunk since fstat, so the count actually read, not st_size, bounds
        // what is parsed. An empty file skips the read and fails later at the signature test.
        const qint64 leidos = bytes.empty() ? 0 : archivo.read(reinterpret_cast<char *>(bytes.data()), datos.st_size);
        // The error state is tested along with the count, so that a read that broke off after some
        // bytes does not pass for a shorter file.
        if (leidos < 0 || archivo.error() != QFileDevice::NoError) {
            Fallar(ErrorAcceso, QStringLiteral("Path/File access error: ") + archivo.errorString());
            return 0;
        }
        archivo.close();
        // The span is writable because LeerArchivo joins the IDAT data inside this buffer, which
        // must therefore live until decoding ends.
        LeerArchivo(std::span(bytes.data(), static_cast<size_t>(leidos)));
    } catch (const std::bad_alloc &) {
        Fallar(ErrorMemoria, QStringLiteral("Out of memory"));
    }
    return 0;
}

// Walks chunks of length, type, data and CRC in file order. A repeated IHDR, PLTE, tRNS or bKGD
// replaces the earlier one, texts add up, and unknown types are skipped. Decoding waits for IEND,
// so a palette or key is known by then wherever it stood in the file.
void LoadPNG::LeerArchivo(std::span<uint8_t> archivo)
{
    // Signed 64 bits, so that adding a 32-bit chunk length cannot overflow and the remaining size
    // below may go negative.
    const int64_t tamano = static_cast<int64_t>(archivo.size());
    // The size test comes first, as std::equal would otherwise read past the end of a shorter
    // file.
    if (archivo.size() < Firma.size() || !std::equal(Firma.begin(), Firma.end(), archivo.begin())) {
        m_errorNumber = NoEsPNG;
        return;
    }

    int64_t pos = static_cast<int64_t>(Firma.size());
    uint8_t *imagen = nullptr;
    size_t bytesImagen = 0;
    for (;;) {
        // Also catches a negative rest: if only one CRC byte followed the last chunk, pos is now
        // three past the end. A file without IEND therefore ends here as cut off.
        if (tamano - pos < 8) {
            m_errorNumber = FragmentoCortado;
            return;
        }
        const uint8_t *cabecera = archivo.data() + pos;
        // The length is unsigned here: a length of 2^31 or more can never fit in the file.
        const int64_t n = LeerU32(cabecera);
        const uint8_t *tipo = cabecera + 4;
        // In a file of 100 bytes with pos at 80, the data start at 88 and n may be at most 11,
        // leaving one byte behind them.
        const int64_t inicio = pos + 8;
        // At least one byte must follow the data; the CRC, never checked, may be cut short.
        if (inicio + n + 1 > tamano) {
            m_errorNumber = FragmentoCortado;
            return;
        }
        const auto datos = archivo.subspan(static_cast<size_t>(inicio), static_cast<size_t>(n));
        pos = inicio + n + 4;

        if (EsTipo(tipo, "IHDR")) {
            // ReadHeader reads 13 bytes without checking; bytes beyond them are ignored.
            if (datos.size() < 13) {
                Fallar(ErrorArgumento, QStringLiteral("The IHDR chunk is shorter than 13 bytes"));
                return;
            }
            ReadHeader(datos);
        } else if (EsTipo(tipo, "PLTE")) {
            // Copied rather than viewed, since a chunk lying between two IDATs can be overwritten
            // when the later image data move forward.
            m_paleta.assign(datos.begin(), datos.end());
            m_paletaLeida = true;
        } else if (EsTipo(tipo, "IDAT")) {
            // The image data of all IDAT chunks are joined in the file's own buffer, behind the first one's: each
            // moves only towards the start, over chunks already read, and never over one still to be read.
            if (!imagen)
                imagen = archivo.data() + inicio;
            // memmove, because source and target may overlap: if the first data take bytes 100 to
            // 149, the next start at 162, after CRC and chunk head, and move down to 150. The
            // first chunk moves onto itself.
            std::memmove(imagen + bytesImagen, datos.data(), datos.size());
            bytesImagen += datos.size();
        } else if (EsTipo(tipo, "IEND")) {
            // The one way out of the loop that leads to decoding; bytes after IEND are not looked
            // at.
            break;
        } else if (EsTipo(tipo, "bKGD")) {
            // The colour is worked out at once from the header and palette read so far, so a bKGD
            // placed before them yields black.
            m_bkgd.assign(datos.begin(), datos.end());
            ReadBackground();
            m_fondoLeido = true;
        } else if (EsTipo(tipo, "gAMA")) {
            // A shorter chunk is skipped without an error, and m_gamma keeps its value.
            if (datos.size() >= 4)
                m_gamma = static_cast<int32_t>(LeerU32(datos.data()));
        } else if (EsTipo(tipo, "tEXt")) {
            // The chunk holds its own NUL between keyword and text, so with this closing one
            // m_text becomes a run of keyword, NUL, text, NUL.
            m_text += ComoTexto(datos) + QChar(0);
        } else if (EsTipo(tipo, "zTXt")) {
            // A text that cannot be read ends the whole load before the picture is decoded, with
            // the reason in m_error.
            if (!ReadCompressedText(datos))
                return;
        } else if (EsTipo(tipo, "tIME")) {
            if (!ReadTime(datos))
                return;
        } else if (EsTipo(tipo, "tRNS")) {
            // The bytes are kept raw, as their meaning depends on the colour type: one alpha per
            // entry for a palette, two-byte key samples for grey or truecolour.
            m_transparencia = true;
            m_trns.assign(datos.begin(), datos.end());
        }
    }

    // Covers both a file without IDAT, where imagen is still null, and one whose IDAT chunks are
    // all empty.
    if (bytesImagen == 0) {
        m_errorNumber = SinDatosImagen;
        return;
    }
    DecodeImage(std::span<const uint8_t>(imagen, bytesImagen), tamano);
}

// Stores the fields unjudged; ValidarCabecera checks them before decoding. A width or height of
// 2^31 or more turns negative here and is refused there as not positive.
void LoadPNG::ReadHeader(std::span<const uint8_t> datos)
{
    m_width = static_cast<int32_t>(LeerU32(datos.data()));
    m_height = static_cast<int32_t>(LeerU32(datos.data() + 4));
    m_bitdepht = datos[8];
    m_colorType = datos[9];
    m_compression = datos[10];
    m_filter = datos[11];
    m_interlacing = datos[12];
    m_cabeceraLeida = true;
}

// Makes m_bkgdColor, red + 256 x green + 65536 x blue, from the raw bKGD bytes. A chunk of the
// wrong length or without a usable header gives 0, black.
void LoadPNG::ReadBackground()
{
    const int d = m_bitdepht;
    // Only a header of this file gives the colour type and depth; the formulas need 1 <= depth <= 16.
    const bool profundidadUtil = m_cabeceraLeida && d >= 1 && d <= 16;
    // The highest sample value of the depth: 15 for 4 bits, 65535 for 16. The 0 for an unusable
    // depth never reaches Escalar as a divisor, since the cases below return first.
    const int64_t m = profundidadUtil ? (int64_t {1} << d) - 1 : 0;
    switch (m_colorType) {
    case 0:
    case 4: {
        m_bkgdColor = 0;
        if (!profundidadUtil || m_bkgd.size() != 2)
            return;
        // Depth 4 and sample 5 give 5 x 255 / 15 = 85 in each component. A sample above the
        // depth's highest value leaves the colour black.
        const int64_t v = LeerU16(m_bkgd.data());
        if (v <= m) {
            const int64_t l = Escalar(v, m);
            m_bkgdColor = static_cast<int32_t>(l + 256 * l + 65536 * l);
        }
        return;
    }
    case 2:
    case 6: {
        m_bkgdColor = 0;
        if (!profundidadUtil || m_bkgd.size() != 6)
            return;
        int64_t componentes[3];
        // Unlike the grey case, a component that is too high is limited, not refused: 300 at depth
        // 8 becomes 255.
        for (int i = 0; i < 3; ++i)
            componentes[i] = std::min<int64_t>(255, Escalar(LeerU16(m_bkgd.data() + 2 * i), m));
        m_bkgdColor = static_cast<int32_t>(componentes[0] + 256 * componentes[1] + 65536 * componentes[2]);
        return;
    }
    case 3: {
        m_bkgdColor = 0;
        if (!m_cabeceraLeida || m_bkgd.size() != 1)
            return;
        const size_t i = m_bkgd[0];
        // The entry's three bytes must all be there: a palette of 6 bytes has entries 0 and 1, and
        // index 2 would need byte 8, so it stays black.
        if (3 * i + 2 < m_paleta.size())
            m_bkgdColor = m_paleta[3 * i] + 256 * m_paleta[3 * i + 1] + 65536 * m_paleta[3 * i + 2];
        return;
    }
    default:
        return;
    }
}

// Appends keyword and text to m_zText, each closed by a NUL. The keyword goes in first and stays
// there even when the text then fails.
bool LoadPNG::ReadCompressedText(std::span<const uint8_t> datos)
{
    const auto nulo = std::find(datos.begin(), datos.end(), uint8_t {0});
    const size_t clave = static_cast<size_t>(nulo - datos.begin());
    m_zText += ComoTexto(datos.first(clave)) + QChar(0);
    // Past the NUL, the compression method and the two bytes of the zlib header, none of them checked.
    const size_t inicio = clave + 4;
    // For a keyword of 5 bytes the NUL is byte 5, the method byte 6, the zlib header bytes 7 and
    // 8, and the data start at 9. Without a NUL, clave is the chunk's size and this test fails it.
    if (inicio >= datos.size())
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("The zTXt chunk holds no compressed text"));
    std::vector<uint8_t> texto(datos.begin() + static_cast<std::ptrdiff_t>(inicio), datos.end());
    // A text may be compressed far better than a picture; it is kept up to a limit and cut there.
    const int64_t esperado
        = std::min<int64_t>(ExpansionMaximaDeflate * static_cast<int64_t>(texto.size()), MaximoTextoDescomprimido);
    // With 100 compressed bytes the bound is 103200, or MaximoTextoDescomprimido if that is lower.
    Inflate(texto, esperado, DecodificadorDeflate::AlLlenarse::Cortar);
    if (DecodificadorDeflate::EsFalloElevado(m_deflate.UltimoFallo()))
        return Fallar(ErrorFueraDeIntervalo, DescripcionFallo(m_deflate.UltimoFallo()));
    m_zText += ComoTexto(texto) + QChar(0);
    return true;
}

// The bytes are year (two), month, day, hour, minute and second; they are written as
// day.month.year hour:minute:second. Ranges are not checked, so a month of 13 appears as 13.
bool LoadPNG::ReadTime(std::span<const uint8_t> datos)
{
    if (datos.size() < 7)
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("The tIME chunk is shorter than 7 bytes"));
    const int anio = static_cast<int16_t>(LeerU16(datos.data()));
    m_modiTime = DosCifras(datos[3]) + QLatin1Char('.') + DosCifras(datos[2]) + QLatin1Char('.') + QString::number(anio)
        + QLatin1Char(' ') + DosCifras(datos[4]) + QLatin1Char(':') + DosCifras(datos[5]) + QLatin1Char(':')
        + DosCifras(datos[6]);
    return true;
}

// Input and output are the same vector, so a caller that still needs the compressed bytes must
// pass a copy, as ReadCompressedText does.
int LoadPNG::Inflate(std::vector<uint8_t> &datos, int64_t tamanoEsperado, DecodificadorDeflate::AlLlenarse alLlenarse)
{
    return Inflate(std::span<const uint8_t>(datos), datos, tamanoEsperado, alLlenarse);
}

int LoadPNG::Inflate(std::span<const uint8_t> entrada, std::vector<uint8_t> &salida, int64_t tamanoEsperado,
    DecodificadorDeflate::AlLlenarse alLlenarse)
{
    return AvisarFallo(m_deflate.Inflate(entrada, salida, tamanoEsperado, alLlenarse));
}

// Writes into memory of fixed size owned by the caller, and escritos reports how much of it was
// used. Data beyond the expected size are a failure here, not a cut.
int LoadPNG::Inflate(
    std::span<const uint8_t> entrada, std::span<uint8_t> destino, int64_t &escritos, int64_t tamanoEsperado)
{
    return AvisarFallo(
        m_deflate.Inflate(entrada, destino, escritos, tamanoEsperado, DecodificadorDeflate::AlLlenarse::Fallar));
}

// Passes the result through unchanged and records no error; callers judge m_deflate.UltimoFallo()
// themselves. It must run right after the decoder, whose last failure it reads.
int LoadPNG::AvisarFallo(int resultado)
{
    // The loader's one message, through the programs' message seam (a box where there is a display), whether or not
    // a picture box is set.
    if (m_deflate.UltimoFallo() == DecodificadorDeflate::Fallo::CreacionArbol)
        Utilidades::MostrarMensaje(QStringLiteral("Error in tree creation (Static)"), Utilidades::Indicadores::Aceptar);
    return resultado;
}

// The size arithmetic and row layouts that follow rely on these checks, so nothing may be computed
// from the header before them.
bool LoadPNG::ValidarCabecera()
{
    if (!m_cabeceraLeida)
        return Fallar(ErrorArgumento, QStringLiteral("The file has no IHDR chunk"));
    // Comes before the size limits, because two negative sides would multiply to a positive pixel
    // count.
    if (m_width < 1 || m_height < 1)
        return Fallar(ErrorArgumento, QStringLiteral("The picture's width or height is not positive"));
    // The product is taken in 64 bits, as two sides of 65536 would already overflow 32.
    if (m_width > MaximoLado || m_height > MaximoLado || int64_t {m_width} * m_height > MaximoPixeles)
        return Fallar(ErrorDesbordamiento, QStringLiteral("Overflow: the picture is too large"));
    if (!CombinacionValida(m_colorType, m_bitdepht))
        return Fallar(ErrorArgumento, QStringLiteral("Unsupported colour type and bit depth"));
    if (m_compression != 0 || m_filter != 0 || (m_interlacing != 0 && m_interlacing != 1))
        return Fallar(ErrorArgumento, QStringLiteral("Unsupported compression, filter or interlace method"));
    // Three bytes make one palette entry, the least a palette picture can be drawn with.
    if (m_colorType == 3 && (!m_paletaLeida || m_paleta.size() < 3))
        return Fallar(ErrorArgumento, QStringLiteral("A palette picture without a PLTE chunk"));
    return true;
}

// Allows the larger of a fixed floor and a multiple of the file's size: small pictures pass
// whatever their file size, while a large one needs a file in proportion. This keeps a tiny file
// from claiming huge buffers.
bool LoadPNG::ValidarProporcion(int64_t trabajo, int64_t tamanoArchivo)
{
    if (trabajo > std::max(MinimoSinProporcion, MaximaExpansion * tamanoArchivo))
        return Fallar(ErrorDesbordamiento,
            QStringLiteral("Overflow: the picture's data would decode to far more than a file of this size holds"));
    return true;
}

// Returns false with the reason in m_error. The order is fixed: header, proportion, inflating,
// unfiltering, conversion, drawing, each relying on the one before.
bool LoadPNG::DecodeImage(std::span<const uint8_t> imagen, int64_t tamanoArchivo)
{
    m_alfa = false;
    if (!ValidarCabecera())
        return false;
    const int bitsPixel = DesfiltradoPNG::BitsPerPixel(m_bitdepht, m_colorType);
    const bool entrelazado = m_interlacing == 1;
    const int64_t esperado = DesfiltradoPNG::TamanoDecodificado(bitsPixel, m_width, m_height, entrelazado);
    // Checked before anything of the picture's size is allocated. The work is the picture's own bytes or its
    // drawn pixels, whichever is more; the filter byte in front of each row is no work of its own.
    const int64_t pixeles = int64_t {m_width} * m_height;
    // A 10 x 10 picture at 1 bit has 13 bytes of its own but 400 drawn, so 400 counts; at 64 bits
    // per pixel its own 800 count.
    if (!ValidarProporcion(std::max((pixeles * bitsPixel + 7) / 8, int64_t {4} * pixeles), tamanoArchivo))
        return false;

    // The zlib header is skipped, and its Adler-32 left in place, unchecked. The image data are decoded where they
    // lie.
    const auto comprimidos = imagen.size() > 2 ? imagen.subspan(2) : imagen.last(0);
    // An interlaced picture cannot take this way, as its rows arrive in passes and must first be
    // put in order by Deinterlace.
    if (!entrelazado && ConversorColorPNG::Admite(m_colorType))
        return DecodificarColor(comprimidos, bitsPixel, esperado);
    std::vector<uint8_t> datos;
    Inflate(comprimidos, datos, esperado, DecodificadorDeflate::AlLlenarse::Fallar);
    if (!ComprobarInflado(static_cast<int64_t>(datos.size()), esperado))
        return false;

    if (entrelazado) {
        auto filas = DesfiltradoPNG::Deinterlace(datos, bitsPixel, m_width, m_height);
        if (!filas)
            return Fallar(
                ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: the scanlines are incomplete"));
        datos = std::move(*filas);
    } else if (!DesfiltradoPNG::UnfilterEnSitio(datos, bitsPixel, m_width, m_height)) {
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: the scanlines are incomplete"));
    }
    if (ConversorColorPNG::Admite(m_colorType)) {
        // Interlaced truecolour: the pixels, already in place, move into a picture's room once.
        BufferPixeles::Almacen memoria(
            static_cast<size_t>(ConversorColorPNG::PalabrasEnSitio(m_width, m_height, m_colorType, m_bitdepht)));
        // The smaller of the two sizes bounds the copy, so neither the source is read nor the new
        // room written past its end.
        std::memcpy(memoria.data(), datos.data(),
            std::min(datos.size(),
                static_cast<size_t>(ConversorColorPNG::BytesMuestras(m_width, m_height, m_colorType, m_bitdepht))));
        return ConvertirColor(std::move(memoria));
    }
    // Both are starting values that Convertir replaces to describe the rows it leaves, and Dibujar
    // must get them together with that buffer.
    int bits = m_bitdepht;
    bool arribaPrimero = true;
    if (!Convertir(datos, bits, arribaPrimero))
        return false;
    return Dibujar(datos, bits, arribaPrimero);
}

// Looks at the decoder's failure before the length, so that the specific reason is reported
// instead of the general one about missing data.
bool LoadPNG::ComprobarInflado(int64_t escritos, int64_t esperado)
{
    const auto fallo = m_deflate.UltimoFallo();
    // After a code-table failure the data are still compressed: they are never taken as pixels.
    if (DecodificadorDeflate::EsFalloElevado(fallo) || fallo == DecodificadorDeflate::Fallo::CreacionArbol)
        return Fallar(ErrorFueraDeIntervalo, DescripcionFallo(fallo));
    if (escritos < esperado)
        return Fallar(ErrorFueraDeIntervalo,
            QStringLiteral("Subscript out of range: the image data ends before the picture is complete"));
    return true;
}

bool LoadPNG::DecodificarColor(std::span<const uint8_t> comprimidos, int bitsPixel, int64_t esperado)
{
    // The picture's own room takes the decoded scanlines, their filters are undone there and each pixel's colour is
    // made where its samples were: the picture is never copied.
    const int64_t palabras = std::max(ConversorColorPNG::PalabrasEnSitio(m_width, m_height, m_colorType, m_bitdepht),
        (DecodificadorDeflate::Capacidad(static_cast<int64_t>(comprimidos.size()), esperado) + 3) / 4);
    // The room is counted in 32-bit words, and the byte capacity is rounded up: 10 bytes need (10
    // + 3) / 4 = 3 words. The larger need wins, as decoding and conversion share this memory.
    BufferPixeles::Almacen memoria(static_cast<size_t>(palabras));
    const std::span<uint8_t> bytes(reinterpret_cast<uint8_t *>(memoria.data()), memoria.size() * sizeof(uint32_t));
    // Stays below any expected size if the decoder sets no count, so the check below would then
    // refuse the data.
    int64_t escritos = -1;
    Inflate(comprimidos, bytes, escritos, esperado);
    if (!ComprobarInflado(escritos, esperado))
        return false;
    // Only the bytes actually written are unfiltered; the room may be larger than the decoded
    // data.
    if (!DesfiltradoPNG::UnfilterEnSitio(bytes.first(static_cast<size_t>(escritos)), bitsPixel, m_width, m_height))
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: the scanlines are incomplete"));
    return ConvertirColor(std::move(memoria));
}

// Takes over the memory with the unfiltered samples and turns it into the bitmap. A transparency
// key or alpha counts only when its option is on; otherwise the pixels stay opaque.
bool LoadPNG::ConvertirColor(BufferPixeles::Almacen memoria)
{
    using Modo = ConversorColorPNG::Modo;
    const int d = m_bitdepht;
    if (d == 16)
        m_profundidadTrabajo = 8;
    Modo modo = Modo::Opaco;
    std::vector<uint16_t> clave;
    if (m_colorType == 2) {
        if (m_transparencia && m_setTrans) {
            modo = Modo::Clave;
            clave = ClaveTransparente(3);
            // An 8-bit picture compares the low byte of each two-byte key sample.
            if (d == 8)
                for (uint16_t &muestra : clave)
                    muestra &= 0xFFu;
        }
    } else {
        // Records that the file has an alpha channel, whether or not it is blended.
        m_alfa = true;
        if (m_setAlpha)
            modo = Modo::Mezcla;
    }
    // PrepararFondo may enlarge the background box, so it is not called for an opaque picture.
    const ConversorColorPNG::Fondo fondo = modo == Modo::Opaco ? ConversorColorPNG::Fondo {} : PrepararFondo();
    if (!ConversorColorPNG::ConvertirEnSitio(memoria, m_width, m_height, m_colorType, d, modo, fondo, clave))
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: pixels are incomplete"));
    // The bitmap's header as the row stages leave it: a blended picture comes as 24-bit rows bottom row first,
    // opaque truecolour as 24-bit rows top row first, an opaque picture with alpha as 32-bit rows bottom row first.
    const bool mezclada = modo != Modo::Opaco;
    const int bits = mezclada || m_colorType == 2 ? 24 : 32;
    if (!m_bitmap.AdoptarBitmapRGB(
            BufferPixeles(m_width, m_height, std::move(memoria)), bits, !mezclada && m_colorType == 2))
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: bitmap rows are incomplete"));
    return DibujarPendiente();
}

// Reads the tRNS bytes as two-byte samples whatever the depth: one for grey, three for colour. A
// chunk that is too short, under 6 bytes for colour, gives an empty key; extra bytes are ignored.
std::vector<uint16_t> LoadPNG::ClaveTransparente(int muestras) const
{
    if (m_trns.size() < 2 * static_cast<size_t>(muestras))
        return {};
    std::vector<uint16_t> clave(static_cast<size_t>(muestras));
    for (size_t i = 0; i < clave.size(); ++i)
        clave[i] = LeerU16(m_trns.data() + 2 * i);
    return clave;
}

// Rewrites buffer into rows that Dibujar can hand to the bitmap and reports their bits per pixel
// and direction. Rows stay top first unless they are blended or carry alpha, which turns them
// over.
bool LoadPNG::Convertir(std::vector<uint8_t> &buffer, int &bits, bool &arribaPrimero)
{
    const int w = m_width;
    const int h = m_height;
    const int d = m_bitdepht;
    const int64_t pixeles = int64_t {w} * h;
    const bool entrelazado = m_interlacing == 1;
    const bool transparencia = m_transparencia && m_setTrans;
    const auto relleno = [&](int bitsFila) {
        auto r = MuestrasPNG::PadRows(buffer, bitsFila, w, h);
        if (!r)
            return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: rows are incomplete"));
        buffer = std::move(*r);
        bits = bitsFila;
        return true;
    };
    // Turns the four-byte rows bottom first before blending, the order Composite works in. The
    // blended rows have no alpha left, hence 24 bits.
    const auto componer = [&]() {
        buffer = TransparenciaPNG::FlipRows(buffer, int64_t {4} * w);
        arribaPrimero = false;
        if (!Composite(buffer))
            return false;
        bits = 24;
        return true;
    };

    switch (m_colorType) {
    case 0:
    case 3: {
        const bool gris = m_colorType == 0;
        std::vector<uint8_t> mascara;
        if (d == 16) {
            // A 16-bit key is compared with the whole samples, before they lose their low byte.
            if (transparencia) {
                const auto clave = ClaveTransparente(1);
                if (!clave.empty())
                    mascara = TransparenciaPNG::MascaraClave(buffer, pixeles, 16, 1, clave);
            }
            buffer = MuestrasPNG::Reduce16(buffer);
            m_profundidadTrabajo = 8;
            m_bitmap.GreyPalette(8, false);
            if (!relleno(8))
                return false;
        } else if (entrelazado) {
            // Deinterlaced samples are padded as one byte each whatever the file's depth, so the
            // grey palette is asked for in a different form than for packed rows.
            if (gris)
                m_bitmap.GreyPalette(d, true);
            m_profundidadTrabajo = 8;
            if (!relleno(8))
                return false;
        } else if (d == 2) {
            if (gris)
                m_bitmap.GreyPalette(2, false);
            // Dibujar has no case for 2 bits per pixel, so these rows are widened to 8.
            auto r = MuestrasPNG::Expand2(buffer, w, h);
            if (!r)
                return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: rows are incomplete"));
            buffer = std::move(*r);
            m_profundidadTrabajo = 8;
            bits = 8;
        } else {
            if (gris)
                m_bitmap.GreyPalette(d, false);
            if (!relleno(d))
                return false;
        }
        // Must follow the branches above, because IndexedToBGRA reads the rows with the width they
        // left in bits.
        if (transparencia) {
            if (!IndexedToBGRA(buffer, bits, mascara.empty() ? nullptr : &mascara))
                return false;
            return componer();
        }
        return true;
    }
    case 2: {
        std::vector<uint8_t> mascara;
        if (transparencia) {
            auto clave = ClaveTransparente(3);
            // An 8-bit picture compares the low byte of each two-byte key sample.
            if (d == 8)
                for (uint16_t &muestra : clave)
                    muestra &= 0xFFu;
            // Made before the samples are reduced and swapped: the key holds whole samples in red,
            // green, blue order and would no longer match afterwards.
            mascara = TransparenciaPNG::MascaraClave(buffer, pixeles, d, 3, clave);
        }
        if (d == 16) {
            buffer = MuestrasPNG::Reduce16(buffer);
            m_profundidadTrabajo = 8;
        }
        // The file stores red first and the bitmap rows blue first.
        MuestrasPNG::SwapRedBlue(buffer, 3);
        if (transparencia) {
            auto r = TransparenciaPNG::KeyColourToBGRA(buffer, w, h, mascara);
            if (!r)
                return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: pixels are incomplete"));
            buffer = std::move(*r);
            return componer();
        }
        return relleno(24);
    }
    case 4:
    case 6: {
        m_alfa = true;
        if (d == 16) {
            buffer = MuestrasPNG::Reduce16(buffer);
            m_profundidadTrabajo = 8;
        }
        if (m_colorType == 4)
            buffer = MuestrasPNG::GreyAlphaToBGRA(buffer);
        else
            MuestrasPNG::SwapRedBlue(buffer, 4);
        // Checked before the rows are turned over, which counts on four bytes for each pixel.
        if (static_cast<int64_t>(buffer.size()) < pixeles * 4)
            return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: pixels are incomplete"));
        // With blending off the alpha byte is kept, and the picture goes on as 32-bit rows.
        if (m_setAlpha)
            return componer();
        buffer = TransparenciaPNG::FlipRows(buffer, int64_t {4} * w);
        arribaPrimero = false;
        bits = 32;
        return true;
    }
    default:
        return Fallar(ErrorArgumento, QStringLiteral("Unsupported colour type and bit depth"));
    }
}

bool LoadPNG::IndexedToBGRA(std::vector<uint8_t> &buffer, int bits, const std::vector<uint8_t> *transparentes)
{
    // A grey picture is treated as a palette one: its levels become m_paleta and its key becomes a
    // table of alphas.
    if (m_colorType == 0) {
        m_paleta = m_bitmap.GreyPalette(m_bitdepht, false);
        const size_t niveles = m_paleta.size() / 3;
        std::vector<uint8_t> alfas(niveles, 255);
        // Up to 8 bits the key level is the low byte of the two-byte sample. A key that names no level of the depth
        // makes nothing transparent; 16-bit keys work through the mask.
        const auto clave = ClaveTransparente(1);
        // With 16 levels, key 3 makes level 3 transparent, while key 32 names no level and changes
        // nothing.
        if (!clave.empty() && m_bitdepht <= 8 && (clave[0] & 0xFFu) < niveles)
            alfas[clave[0] & 0xFFu] = 0;
        // Replaces the raw tRNS bytes, so the key has to be read from them before this point.
        m_trns = std::move(alfas);
    }
    m_entradasPaleta = static_cast<int>(m_paleta.size() / 3);
    auto r = TransparenciaPNG::IndexedToBGRA(m_width, m_height, bits, buffer, m_paleta, m_trns, transparentes);
    if (!r)
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: index rows are incomplete"));
    buffer = std::move(*r);
    return true;
}

// Gives either a plain colour or a function that fetches rows from the box. That function holds
// the box pointer and the position by value, so it outlives this call, but the box must exist
// until its last use.
ConversorColorPNG::Fondo LoadPNG::PrepararFondo()
{
    const int w = m_width;
    const int h = m_height;
    if (!m_fondoCaja) {
        // Without a box the own colour is used if it is not 0, otherwise the file's background,
        // which is 0 when no bKGD gave one.
        const int32_t color = m_fondoPropio != 0 ? m_fondoPropio : m_bkgdColor;
        return {nullptr, static_cast<uint32_t>(color)};
    }
    const QSize tpp = m_fondoCaja->TwipsPorPixel();
    const QSize exterior = m_fondoCaja->TamanoExterior();
    QSize nuevo = exterior;
    // The box only grows. At 15 twips per pixel a width of 200 asks for 200 x 15 + 100 = 3100
    // twips, a little over 206 pixels, which leaves room for a border.
    if (exterior.width() < w)
        nuevo.setWidth(CBitmap::TwipsToPixels(QSize(w * tpp.width() + 100, 1), tpp).width());
    if (exterior.height() < h)
        nuevo.setHeight(CBitmap::TwipsToPixels(QSize(1, h * tpp.height() + 100), tpp).height());
    // Resizes once for both directions, and before any pixels are captured, so the capture sees
    // the final size.
    if (nuevo != exterior)
        m_fondoCaja->FijarTamanoExterior(nuevo);
    // The box is not drawn into before the picture is complete, so its rows may be taken as they are needed.
    return {[caja = m_fondoCaja, x = m_x, y = m_y, w](
                int desde, int filas) { return caja->CapturarPixeles(QRect(x, y + desde, w, filas)); },
        0};
}

// Replaces four-byte pixels with 24-bit rows, bottom row first, blended over the box's pixels or a
// plain colour.
bool LoadPNG::Composite(std::vector<uint8_t> &bgraAbajoArriba)
{
    const int w = m_width;
    const int h = m_height;
    const int64_t stride = MuestrasPNG::Stride(24, w);
    std::vector<uint8_t> fondo(static_cast<size_t>(stride * h), 0);
    const ConversorColorPNG::Fondo origen = PrepararFondo();
    if (origen.franja) {
        // Without the box's pixels the background is black.
        const std::optional<BufferPixeles> captura = origen.franja(0, h);
        // A capture of another size is treated like none, since the loops index it by the
        // picture's own width and height.
        if (captura && captura->Ancho() == w && captura->Alto() == h) {
            for (int i = 0; i < h; ++i) {
                uint8_t *fila = fondo.data() + i * stride;
                for (int a = 0; a < w; ++a) {
                    const uint32_t color = captura->Pixel(a, h - 1 - i);
                    // The captured pixel has red in its lowest byte, while the row wants blue
                    // first: 0x0000FF, pure red, is stored as 0, 0, 255. Row 0 is the bottom one,
                    // hence h - 1 - i above.
                    fila[3 * a] = static_cast<uint8_t>(color >> 16);
                    fila[3 * a + 1] = static_cast<uint8_t>(color >> 8);
                    fila[3 * a + 2] = static_cast<uint8_t>(color);
                }
            }
        }
    } else {
        TransparenciaPNG::FillBackground(fondo, origen.color, stride);
    }
    auto r = TransparenciaPNG::Mezclar(bgraAbajoArriba, fondo, w, h);
    if (!r)
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: pixels are incomplete"));
    bgraAbajoArriba = std::move(*r);
    return true;
}

// The row width picks the bitmap format. A palette must be set before its bitmap is created; for 4
// and 8 bits a grey picture relies on the one Convertir asked of m_bitmap.
bool LoadPNG::Dibujar(const std::vector<uint8_t> &buffer, int bits, bool arribaPrimero)
{
    const bool paleta = m_colorType == 3;
    bool creado = false;
    switch (bits) {
    case 1:
        if (paleta)
            m_bitmap.SetMonoPaletteFromPLTE(m_paleta);
        else
            m_bitmap.SetMonoPalette(1);
        creado = m_bitmap.CreateBitmap1(buffer, m_width, m_height, true, m_entradasPaleta);
        break;
    case 4:
        if (paleta)
            m_bitmap.SetPalette16(m_paleta);
        creado = m_bitmap.CreateBitmap4(buffer, m_width, m_height, true, m_entradasPaleta);
        break;
    case 8:
        if (paleta)
            m_bitmap.SetPalette256(m_paleta);
        creado = m_bitmap.CreateBitmap8(buffer, m_width, m_height, true, m_entradasPaleta);
        break;
    case 24:
        creado = m_bitmap.CreateBitmapRGB(buffer, m_width, m_height, arribaPrimero, 1);
        break;
    case 32:
        // Always bottom first, because Convertir turns rows over whenever it leaves them at 32
        // bits.
        creado = m_bitmap.CreateBitmapRGB(buffer, m_width, m_height, false, 0);
        break;
    default:
        return true;
    }
    if (!creado)
        return Fallar(ErrorFueraDeIntervalo, QStringLiteral("Subscript out of range: bitmap rows are incomplete"));
    return DibujarPendiente();
}

// The last step of both decoding ways. It needs the bitmap already built in m_bitmap, which a
// failure here does not undo.
bool LoadPNG::DibujarPendiente()
{
    if (!m_bitmap.DrawBitmap(m_width, m_height, m_picBox, true, m_x, m_y, m_setToBG))
        return Fallar(ErrorSinObjeto, QStringLiteral("Object variable not set: there is no picture box to draw into"));
    return true;
}

} // namespace controles

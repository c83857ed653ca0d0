// Opens every input as a PNG file through the picture loader, as the dialogs do, drawing into a display-free box.
// Besides the sanitizers' findings, a load that reports success without drawing the picture at its size aborts.
// Inputs that would take longer than the bounded run allows one input (large pictures, many compressed texts)
// are skipped; the size checks of the loader itself are still tried.
#include "CajaMemoria.h"

#include "client/controls/LoadPNG.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// One in-memory file, rewritten for every input and opened by its path.
int Descriptor()
{
    static const int fd = memfd_create("entrada.png", 0);
    if (fd < 0)
        std::abort();
    return fd;
}

// What one input may cost, so that the slowest legal input stays far inside the per-input timeout of
// run-fuzz.sh (60 s) on a loaded machine: under the sanitizers a picture costs about 2.5 s of processor time a
// million pixels (up to the loader's own limit of 16 million, over 40 s), and each compressed text chunk, which
// may expand to 1 MiB from 1 KiB of input, about 0.35 s.
constexpr int64_t MaximoPixelesProbados = int64_t {1} << 18;
constexpr int MaximoTextosComprimidos = 4;

uint32_t LeerU32(const uint8_t *p)
{
    return (uint32_t {p[0]} << 24) | (uint32_t {p[1]} << 16) | (uint32_t {p[2]} << 8) | uint32_t {p[3]};
}

// True for an input the loader would decode at a cost beyond those caps. The chunks are walked as the loader
// walks them (the last header before IEND counts); a size the loader refuses before allocating anything is cheap
// and still tried.
bool DemasiadoCostosa(const uint8_t *datos, size_t tamano)
{
    int64_t pixeles = 0;
    int textos = 0;
    size_t pos = 8;
    while (tamano >= pos + 8) {
        const int64_t n = LeerU32(datos + pos);
        const uint8_t *tipo = datos + pos + 4;
        const size_t inicio = pos + 8;
        if (static_cast<int64_t>(inicio) + n + 1 > static_cast<int64_t>(tamano))
            break;
        if (std::memcmp(tipo, "IHDR", 4) == 0 && n >= 13) {
            const auto ancho = static_cast<int32_t>(LeerU32(datos + inicio));
            const auto alto = static_cast<int32_t>(LeerU32(datos + inicio + 4));
            const bool rechazada = ancho <= 0 || alto <= 0 || ancho > controles::LoadPNG::MaximoLado
                || alto > controles::LoadPNG::MaximoLado || int64_t {ancho} * alto > controles::LoadPNG::MaximoPixeles;
            pixeles = rechazada ? 0 : int64_t {ancho} * alto;
        } else if (std::memcmp(tipo, "zTXt", 4) == 0) {
            ++textos;
        } else if (std::memcmp(tipo, "IEND", 4) == 0) {
            break;
        }
        pos = inicio + static_cast<size_t>(n) + 4;
    }
    return pixeles > MaximoPixelesProbados || textos > MaximoTextosComprimidos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
    if (DemasiadoCostosa(datos, tamano))
        return -1; // kept out of the corpus
    const int fd = Descriptor();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, datos, tamano, 0) != static_cast<ssize_t>(tamano))
        std::abort();
    static const QString ruta = QStringLiteral("/proc/self/fd/%1").arg(fd);

    controles::fuzz::CajaMemoria caja;
    controles::LoadPNG cargador;
    cargador.PicBox(&caja);
    cargador.SetToBkgrnd(false, 0, 0);
    cargador.BackgroundPicture(&caja);
    cargador.SetAlpha(true);
    cargador.SetTrans(true);
    if (cargador.OpenPNG(ruta) != 0)
        std::abort();

    const bool correcto = cargador.ErrorNumber() == 0 && !cargador.UltimoError().Hay();
    if (correcto && (caja.Dibujos() != 1 || caja.TamanoExterior() != QSize(cargador.Width(), cargador.Height())))
        std::abort();
    if (!correcto && caja.Dibujos() != 0)
        std::abort();
    return 0;
}

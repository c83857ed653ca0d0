// Opens every input as a PNG file through the picture loader, as the dialogs do, drawing into a display-free box.
// Besides the sanitizers' findings, a load that reports success without drawing the picture at its size aborts.
#include "CajaMemoria.h"

#include "client/controls/LoadPNG.h"

#include <QString>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

// One in-memory file, rewritten for every input and opened by its path.
int Descriptor()
{
    static const int fd = memfd_create("entrada.png", 0);
    if (fd < 0)
        std::abort();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *datos, size_t tamano)
{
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

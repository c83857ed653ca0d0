#include "plataforma/MemoriaCripto.h"

#include <openssl/crypto.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define SALVIX_MEMORIA_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SALVIX_MEMORIA_CON_ASAN 1
#endif
#endif

namespace plataforma {

namespace {

constexpr std::size_t kPaginaGrande = std::size_t {2} << 20;

// In front of every block: its size, and the length of its own mapping (0 for
// a block of the ordinary allocator). Sixteen bytes keep the block aligned as
// malloc aligns.
struct Cabecera
{
    std::size_t bytes;
    std::size_t mapa;
};
static_assert(sizeof(Cabecera) == 16);

Cabecera *CabeceraDe(void *bloque)
{
    return reinterpret_cast<Cabecera *>(static_cast<char *>(bloque) - sizeof(Cabecera));
}

std::size_t Paginas(std::size_t bytes)
{
    const auto pagina = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + pagina - 1) / pagina * pagina;
}

// The large block given back last, kept for the next one: a process derives
// again (the service checks a password, a restore follows a backup), and a
// fresh mapping would fault its tens of megabytes in once more. The library
// wipes scrypt's block before it gives it back.
std::atomic<Cabecera *> g_guardado {nullptr};

void *EnMapaPropio(std::size_t bytes)
{
    const std::size_t util = Paginas(bytes + sizeof(Cabecera));
    if (Cabecera *guardado = g_guardado.exchange(nullptr)) {
        if (guardado->mapa >= util) {
            guardado->bytes = bytes;
            return guardado + 1;
        }
        ::munmap(guardado, guardado->mapa);
    }
    // Mapped with a large page to spare; the unaligned head and the tail
    // past the block go back at once.
    const std::size_t total = util + kPaginaGrande;
    void *mapa = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapa == MAP_FAILED)
        return nullptr;
    const auto inicio = reinterpret_cast<std::uintptr_t>(mapa);
    const std::uintptr_t alineado = (inicio + kPaginaGrande - 1) & ~std::uintptr_t {kPaginaGrande - 1};
    const std::uintptr_t fin = alineado + util;
    if (alineado > inicio)
        ::munmap(mapa, alineado - inicio);
    if (inicio + total > fin)
        ::munmap(reinterpret_cast<void *>(fin), inicio + total - fin);
    ::madvise(reinterpret_cast<void *>(alineado), util, MADV_HUGEPAGE);
    auto *cabecera = reinterpret_cast<Cabecera *>(alineado);
    *cabecera = {bytes, util};
    return cabecera + 1;
}

void *MemoriaReservar(std::size_t bytes, const char *, int)
{
    return MemoriaCripto::Reservar(bytes);
}

void *MemoriaRedimensionar(void *bloque, std::size_t bytes, const char *, int)
{
    return MemoriaCripto::Redimensionar(bloque, bytes);
}

void MemoriaLiberar(void *bloque, const char *, int)
{
    MemoriaCripto::Liberar(bloque);
}

} // namespace

bool MemoriaCripto::Instalar()
{
#ifdef SALVIX_MEMORIA_CON_ASAN
    return false;
#else
    return CRYPTO_set_mem_functions(&MemoriaReservar, &MemoriaRedimensionar, &MemoriaLiberar) == 1;
#endif
}

void *MemoriaCripto::Reservar(std::size_t bytes)
{
    if (bytes > SIZE_MAX - sizeof(Cabecera) - 2 * kPaginaGrande)
        return nullptr;
    if (bytes >= Umbral)
        return EnMapaPropio(bytes);
    auto *cabecera = static_cast<Cabecera *>(std::malloc(bytes + sizeof(Cabecera)));
    if (!cabecera)
        return nullptr;
    *cabecera = {bytes, 0};
    return cabecera + 1;
}

void *MemoriaCripto::Redimensionar(void *bloque, std::size_t bytes)
{
    if (!bloque)
        return Reservar(bytes);
    if (bytes == 0) {
        Liberar(bloque);
        return nullptr;
    }
    Cabecera *cabecera = CabeceraDe(bloque);
    if (cabecera->mapa == 0 && bytes < Umbral) {
        if (bytes > SIZE_MAX - sizeof(Cabecera))
            return nullptr;
        auto *nueva = static_cast<Cabecera *>(std::realloc(cabecera, bytes + sizeof(Cabecera)));
        if (!nueva)
            return nullptr;
        nueva->bytes = bytes;
        return nueva + 1;
    }
    void *nuevo = Reservar(bytes);
    if (!nuevo)
        return nullptr; // the old block stays, as realloc leaves it
    std::memcpy(nuevo, bloque, bytes < cabecera->bytes ? bytes : cabecera->bytes);
    Liberar(bloque);
    return nuevo;
}

void MemoriaCripto::Liberar(void *bloque)
{
    if (!bloque)
        return;
    Cabecera *cabecera = CabeceraDe(bloque);
    if (cabecera->mapa == 0) {
        std::free(cabecera);
        return;
    }
    if (Cabecera *previo = g_guardado.exchange(cabecera))
        ::munmap(previo, previo->mapa);
}

bool MemoriaCripto::Propio(const void *bloque)
{
    return bloque && CabeceraDe(const_cast<void *>(bloque))->mapa != 0;
}

} // namespace plataforma

#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace controles {

#if defined(__SANITIZE_ADDRESS__)
#define SALVIX_CON_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SALVIX_CON_ASAN 1
#endif
#endif

// An allocator for the picture loader's large buffers (a file read whole, a picture's pixels): a block of some
// megabytes gets memory of its own, aligned to the processor's large pages and marked for them, so that the first
// write to it costs one fault per two megabytes instead of one per four kilobytes. That first touch of fresh memory,
// not the decoding, is most of the time a large picture takes. Smaller blocks come from the ordinary allocator.
template <typename T> class AsignadorPaginasGrandes
{
public:
    using value_type = T;

    // Blocks from this size on get pages of their own; none under the address sanitizer, which watches only the
    // ordinary allocator's blocks for reads and writes past their end.
#ifdef SALVIX_CON_ASAN
    static constexpr size_t Umbral = SIZE_MAX;
#else
    static constexpr size_t Umbral = size_t {4} << 20;
#endif
    static constexpr size_t PaginaGrande = size_t {2} << 20;

    AsignadorPaginasGrandes() = default;
    template <typename U> AsignadorPaginasGrandes(const AsignadorPaginasGrandes<U> &) noexcept { }

    T *allocate(size_t n)
    {
        if (n > (SIZE_MAX - 2 * PaginaGrande) / sizeof(T))
            throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < Umbral)
            return std::allocator<T>().allocate(n);
        // Mapped with a large page's worth to spare, the unaligned head and the tail past the block given back.
        const size_t total = bytes + PaginaGrande;
        void *mapa = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapa == MAP_FAILED)
            throw std::bad_alloc();
        const auto inicio = reinterpret_cast<uintptr_t>(mapa);
        const uintptr_t alineado = (inicio + PaginaGrande - 1) & ~uintptr_t {PaginaGrande - 1};
        const uintptr_t fin = alineado + Redondear(bytes);
        if (alineado > inicio)
            ::munmap(mapa, alineado - inicio);
        if (inicio + total > fin)
            ::munmap(reinterpret_cast<void *>(fin), inicio + total - fin);
        // Only advice: where large pages are off the block works with ordinary ones.
        ::madvise(reinterpret_cast<void *>(alineado), fin - alineado, MADV_HUGEPAGE);
        return reinterpret_cast<T *>(alineado);
    }

    void deallocate(T *p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < Umbral)
            std::allocator<T>().deallocate(p, n);
        else
            ::munmap(p, Redondear(bytes));
    }

    template <typename U> bool operator==(const AsignadorPaginasGrandes<U> &) const noexcept
    {
        return true;
    }

private:
    // The whole small pages that hold `bytes`.
    static size_t Redondear(size_t bytes)
    {
        const size_t pagina = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        return (bytes + pagina - 1) / pagina * pagina;
    }
};

} // namespace controles

#pragma once

#include <cstddef>

namespace plataforma {

// The crypto library's memory, with its large blocks on large pages.
//
// The slow key derivation (scrypt) runs through one block of tens of
// megabytes, written from start to end at each derivation; on a virtual
// machine the first touch of each fresh 4 KiB page costs about as much as the
// hashing done in it. Blocks from Umbral on get memory of their own, aligned
// to the processor's 2 MiB pages and marked for them (one fault per 2 MiB);
// smaller ones come from the ordinary allocator. Where large pages are off the
// advice is ignored and the blocks work with ordinary pages. The large block
// given back last is kept for the next one, as the ordinary allocator keeps
// what it is given back, so a second derivation in a process touches no
// fresh memory at all.
//
// The library takes other allocation functions only before its first
// allocation: each program that derives keys installs these from a static
// initializer. Installed too late (or under the address sanitizer, which
// watches only the ordinary allocator) nothing changes.
class MemoriaCripto
{
public:
    static constexpr std::size_t Umbral = std::size_t {4} << 20;

    // Hands the crypto library these functions; false where it kept its own.
    static bool Instalar();

    // The functions themselves (what the library calls, here for the tests).
    static void *Reservar(std::size_t bytes);
    static void *Redimensionar(void *bloque, std::size_t bytes);
    static void Liberar(void *bloque);
    // True for a block that has memory of its own.
    static bool Propio(const void *bloque);
};

} // namespace plataforma

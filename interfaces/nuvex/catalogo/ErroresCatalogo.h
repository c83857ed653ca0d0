#pragma once

namespace nuvex {

// Numbers of the errors a catalogue reports (kept in
// CatalogoCopia::UltimoError and added to its request client's errors).
struct ErroresCatalogo
{
    // The name cannot be a catalogue's: empty, ".", "..", blanks at either
    // end, a character a file name may not hold, or too long for a file name.
    static constexpr int NombreNoValido = 7101;
    // The catalogue file could not be read.
    static constexpr int Lectura = 7102;
    // The catalogue file or the service's copy is not a valid definition.
    static constexpr int Formato = 7103;
    // The catalogue file could not be written.
    static constexpr int Escritura = 7104;
    // This object failed to load its catalogue, so it does not overwrite it.
    static constexpr int CargaFallida = 7105;
    // A new catalogue whose name is taken.
    static constexpr int YaExiste = 7106;
    // Neither a catalogue file nor the service holds the catalogue, or a
    // folder or file asked for is not in it.
    static constexpr int NoEncontrado = 7107;
    // Nowhere to save: no file path, no catalogue folder, no request client.
    static constexpr int SinDestino = 7108;
    // A stored copy's contents are not a catalogue definition to save.
    static constexpr int ContenidoCopia = 7109;
    // A selection call with an argument it cannot use.
    static constexpr int Argumento = 7110;
};

} // namespace nuvex

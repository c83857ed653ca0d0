#pragma once

// The windows of this library are opened from lower libraries (the main
// window, the start-up) by name through Dialogos; bqz registers them here
// once, before the start-up shows anything.
namespace VentanasPreparacion {

void Registrar();

} // namespace VentanasPreparacion

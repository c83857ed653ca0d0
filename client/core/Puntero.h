#pragma once

// The mouse pointer of the application: the hourglass while a request runs.
// Both calls may be repeated; Normal removes every hourglass put up.
namespace Puntero {

void Ocupado();
void Normal();
bool EsOcupado();

} // namespace Puntero

#pragma once

// Power-off of the computer through the system's shutdown facility
// (plataforma::Apagado, which tests replace).

namespace ShutDown {

// Asks the system to shut down: detects the system family, enables what the
// family needs and makes the request. Every failure is ignored.
void ApagarWindows();
// Enables the right to shut down. On this system the session's policy grants
// or refuses the request itself, so there is nothing to enable beforehand.
void HabilitarPrivilegioApagado();
// Records the system family (EsNT): this system has per-process rights like
// the NT family, so the flag is always 1.
void DetectarNT();
// The recorded family: 0 before DetectarNT ran, 1 after.
int EsNT();

} // namespace ShutDown

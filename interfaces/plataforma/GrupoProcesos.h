#pragma once

class QProcess;

// A program run to its end starts a process group of its own, so that a run
// cut short at its limit ends with everything it started (a script's
// children), not only the direct child.
namespace plataforma::GrupoProcesos {

// Before the start: the child leads a new group.
void Propio(QProcess &proceso);
// Kills the whole group of a started child and waits for the child's end.
void Terminar(QProcess &proceso);

} // namespace plataforma::GrupoProcesos

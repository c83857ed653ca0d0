#pragma once

// bqz's wiring, the one place to read who talks to whom:
// - the embedded service behind the endpoint `local`;
// - the start-up (MainMod: the settings, the request client, the log-on),
//   which shows the setup room's first-run wizard while no installation is
//   there;
// - after the log-on, the main window with its copy tab's editor and its
//   handlers (frm_Principal::Abrir), handed the setup room's windows it
//   opens (VentanasPreparacion behind IVentanasPreparacion).
// The rooms below know nothing of one another's windows above them; only
// this one sees them all.
class ComposicionBqz
{
public:
    // The program: answers the process's exit code.
    static int Main(int argc, char **argv);
};

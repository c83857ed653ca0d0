#pragma once

#include "nuvex/aplicaciones/AplicacionesIntegradas.h"
#include "nuvex/catalogo/CatalogoCopia.h"

#include <QtGlobal>

namespace archpick {

enum class ModoSelector {
    // The live file system: the user edits a catalogue's selection.
    Vivo = 0,
    // The recorded files of a stored copy: the user marks what to restore or
    // delete.
    Contenido = 1,
};

// What one selector knows about the catalogue it shows. Each selector has its
// own; nothing here is shared between two selectors, and a load starts it
// afresh.
struct InstanciaSelector
{
    // The host's catalogue, kept by reference and never replaced by the
    // selector; null before the first load.
    nuvex::CatalogoCopiaPtr catalogo;
    ModoSelector modo = ModoSelector::Vivo;
    // Live mode: the integrated applications the host hands over one by one;
    // the same holder is the catalogue's.
    nuvex::AplicacionesIntegradasPtr aplicaciones;
    // The list rows checked since the list was filled.
    qint32 filasMarcadas = 0;
    // Levels a check expands below the clicked folder.
    quint8 profundidad = 0;
    // The shell's default verb is offered on the list's files.
    bool eventosShell = false;
    // The user asked a running check to stop.
    bool detener = false;
};

} // namespace archpick

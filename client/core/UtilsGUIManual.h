#pragma once

#include <QString>

namespace UtilsGUI {

// Opens the page `tema` of the online manual in the user's browser: the
// base address (key URLManual of section GUI of the settings' master.ini)
// with "/" appended unless it ends in one, then the topic. A missing base,
// or one that is no web address, opens nothing; like every help command it
// reports nothing.
void AbrirManual(const QString &tema);

} // namespace UtilsGUI

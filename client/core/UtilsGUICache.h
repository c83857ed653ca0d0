#pragma once

#include "client/core/SesionBqz.h"
#include "dao/Database.h"

#include <memory>

// The local file cache, as the settings dialog and the main window empty it.
namespace UtilsGUI {

// Empties the local file cache: its rows in `bd` and its signature files.
// Raises nuvex::Error, deleting nothing, for a cache folder that could hold
// anything else: empty, relative, the root or the user's home; and when the
// cache object fails. Without a database only the files go.
void PurgarCache(const SesionBqz &sesion, const std::shared_ptr<dao::Database> &bd);

} // namespace UtilsGUI

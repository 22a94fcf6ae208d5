#pragma once
// The names of backups: vexa-index repair --write keeps the original index beside it as
// INDICE.PRG.<yyyymmdd-hhmmss>.bak. The file backends know them so that a write beside a file
// also cleans up after killed writes of its backups.

#include <string_view>

namespace vexa::platform {

// The name of the file that name is a backup of (file + ".yyyymmdd-hhmmss.bak"), or name
// itself when it is no backup's name.
std::string_view BackedUpFile(std::string_view name);

}  // namespace vexa::platform

#pragma once
// The host's program index INDICE.PRG: the sorted add-or-replace of one import's record.

#include <string_view>

#include "app/context.h"
#include "app/exit_status.h"

namespace vexa {

// The index's fixed place, wherever the host is installed.
inline constexpr std::string_view IndexPath = "C:\\Winner90\\mod1\\sorg\\INDICE.PRG";

// Queues ProgramId for the editor run and writes its record into the index, in name order,
// replacing an older record of the same name. Returns kExitOk, kExitIndexDamaged (reported;
// the import goes on) or kExitIndexIoError (reported; the import ends).
ExitStatus UpdateProgramIndex(Context& ctx);

}  // namespace vexa

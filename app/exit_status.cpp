/*
 * Returns the first entry of the fixed precedence table that occurs anywhere in the list met, so
 * the list's order and its duplicates don't matter.
 */
#include "app/exit_status.h"

#include <algorithm>

namespace vexa {

ExitStatus MostSeriousImportStatus(std::span<const ExitStatus> met) {
  for (const ExitStatus status : kImportStatusPrecedence) {
    if (std::find(met.begin(), met.end(), status) != met.end()) return status;
  }
  return kExitOk;
}

ExitStatus MostSeriousImportStatus(std::initializer_list<ExitStatus> met) {
  return MostSeriousImportStatus(std::span<const ExitStatus>(met.begin(), met.size()));
}

}  // namespace vexa

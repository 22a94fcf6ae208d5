#include "app/exit_status.h"

#include <algorithm>

namespace vexa {

ExitStatus MostSeriousImportStatus(std::initializer_list<ExitStatus> met) {
  for (const ExitStatus status : kImportStatusPrecedence) {
    if (std::find(met.begin(), met.end(), status) != met.end()) return status;
  }
  return kExitOk;
}

}  // namespace vexa

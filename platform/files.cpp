#include "platform/files.h"

namespace vexa::platform {

Status RecordFile::LockExclusive(std::chrono::milliseconds /*wait*/) { return {}; }

Status RecordFile::Flush() { return {}; }

}  // namespace vexa::platform

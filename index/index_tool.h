#pragma once
// vexa-index: the technician's read-only look at a program index and at what an import would
// write into it.
//
//   vexa-index list [FILE]      the records as a table
//   vexa-index check [FILE]     record grid, name order and duplicate names
//   vexa-index scan SOURCE [ID] the header facts of a G-code source and the record for it
//
// FILE and SOURCE are paths of this machine; without FILE the host's own index is read.
// Nothing is ever written.

#include <iosfwd>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace vexa {

// Exit statuses of the tool.
inline constexpr int kToolOk = 0;
inline constexpr int kToolFault = 1;  // check (or list) found a fault in the file
inline constexpr int kToolUsage = 2;  // bad command line, or a file that cannot be read

// host_files resolves the host's own paths (the fixed index); native_files the paths given
// on the command line. clock dates the record that scan shows.
int RunIndexTool(std::span<const std::string> args, platform::FileSystem& host_files,
                 platform::FileSystem& native_files, platform::Clock& clock, std::ostream& out,
                 std::ostream& err);

}  // namespace vexa

#pragma once
// vexa-index: the technician's look at a program index and at what an import would write into
// it, and the repair of a damaged index.
//
//   vexa-index list [FILE]             the records as a table
//   vexa-index check [FILE]            record grid, name order and duplicate names
//   vexa-index repair [--write] [FILE] what a repair would do; with --write, the repair
//   vexa-index scan SOURCE [ID]        the header facts of a G-code source and the record for it
//
// FILE and SOURCE are paths of this machine; without FILE the host's own index is read.
// Only repair --write writes.

#include <iosfwd>
#include <span>
#include <string>

#include "platform/clock.h"
#include "platform/files.h"

namespace vexa {

// Exit statuses of the tool.
inline constexpr int kToolOk = 0;           // done; repair: clean, or repaired with --write
inline constexpr int kToolFault = 1;        // check (or list) found a fault in the file; repair
                                            // without --write: the file needs repair
inline constexpr int kToolUsage = 2;        // bad command line, or a file that cannot be opened
                                            // or read (or is longer than an index holds)
inline constexpr int kToolWriteFailed = 3;  // repair --write: the file could not be locked,
                                            // backed up or replaced; it is as it was

// host_files resolves the host's own paths (the fixed index); native_files the paths given
// on the command line. clock dates the record that scan shows and the backup of a repair.
int RunIndexTool(std::span<const std::string> args, platform::FileSystem& host_files,
                 platform::FileSystem& native_files, platform::Clock& clock, std::ostream& out,
                 std::ostream& err);

}  // namespace vexa

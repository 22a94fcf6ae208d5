// vexa-bench-files: makes the inputs of the benchmarks, and runs one index update on its own so
// that the update can be timed as a whole process next to other commands.
//
//   vexa-bench-files source FILE MEGABYTES [SHAPE]
//                                            a generated G-code source of that size and shape:
//                                            mixed (the default), short, comments or long
//   vexa-bench-files index FILE RECORDS      a generated index of that many records
//   vexa-bench-files update FILE NAME        adds or replaces the record of NAME in the index
//                                            FILE, as an import does
//   vexa-bench-files batch FOLDER LIST PROGRAMS RECORDS [SOURCE_BYTES]
//                                            the list of a batch import of PROGRAMS programs
//                                            spread over an index of RECORDS records (made by
//                                            `index`), one in ten replacing a stored record and
//                                            the others new, and their sources of about
//                                            SOURCE_BYTES bytes each (default 2048) in FOLDER
//                                            (the host's SRG\1\)

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "bench/gcode_generator.h"
#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/system_files.h"

namespace {

using vexa::platform::FileSystem;

int Fail(const std::string& what, const vexa::Error& error) {
  std::cerr << "vexa-bench-files: " << what << ": " << error.reason << '\n';
  return 1;
}

int Update(FileSystem& files, const std::string& path, const std::string& name) {
  vexa::HeaderInfo info;
  info.Description = "BENCHMARK";
  const vexa::IndexRecordBytes record =
      vexa::EncodeIndexRecord(vexa::BuildIndexRecord(name, info, {2024, 3, 9}));
  auto file = files.OpenRecordFile(path);
  if (!file.ok()) return Fail(path, file.error());
  auto change = vexa::PlaceRecord(**file, name, record);
  if (!change.ok()) return Fail(path, change.error());
  // As an import writes it: through the redo record beside the index, flushed.
  if (change->edit) {
    if (auto failure = vexa::CommitEdit(files, path, **file, *change->edit)) {
      return Fail(path, failure->error);
    }
  }
  if (auto closed = (*file)->Close(); !closed.ok()) return Fail(path, closed.error());
  return change->kind == vexa::IndexChange::Kind::kDamaged ? 1 : 0;
}

// Program i of a batch of `programs` over an index of `records` (GenerateIndex): evenly spread,
// so that the first new record goes in near the front and nearly every record moves.
std::string BatchProgramName(std::size_t i, std::size_t programs, std::size_t records) {
  const std::string stored =
      vexa::bench::GeneratedIndexName(i * records / programs + records / (2 * programs));
  return i % 10 == 0 ? stored : stored + "A";
}

int Batch(FileSystem& files, const std::string& folder, const std::string& list,
          std::size_t programs, std::size_t records, std::size_t source_bytes) {
  const std::string source = vexa::bench::GenerateGcode(source_bytes);
  std::string lines = "; a batch of the benchmark\r\n";
  for (std::size_t i = 0; i < programs; ++i) {
    const std::string name = BatchProgramName(i, programs, records);
    lines += name + "\r\n";
    // The source of "1P0000500A" is SRG\1\P0000500: the character after the first and the
    // next seven.
    const std::string path = folder + "/" + name.substr(1, 8);
    if (auto written = files.ReplaceWhole(path, source); !written.ok()) {
      return Fail(path, written.error());
    }
  }
  auto written = files.ReplaceWhole(list, lines);
  return written.ok() ? 0 : Fail(list, written.error());
}

int Run(const std::vector<std::string>& args) {
  if ((args.size() == 5 || args.size() == 6) && args[0] == "batch") {
    vexa::platform::SystemFiles system;
    const std::size_t source_bytes = args.size() == 6 ? std::stoul(args[5]) : 2048;
    return Batch(system.NativeFiles(), args[1], args[2], std::stoul(args[3]), std::stoul(args[4]),
                 source_bytes);
  }
  const bool shaped = args.size() == 4 && args[0] == "source";
  if (args.size() != 3 && !shaped) {
    std::cerr << "usage: vexa-bench-files source FILE MEGABYTES [mixed|short|comments|long] | "
                 "index FILE RECORDS | update FILE NAME | batch FOLDER LIST PROGRAMS RECORDS "
                 "[SOURCE_BYTES]\n";
    return 2;
  }
  // Files only, so that the process starts as fast as the commands it is timed against.
  vexa::platform::SystemFiles system;
  FileSystem& files = system.NativeFiles();
  const std::string& path = args[1];
  vexa::Status written;
  if (args[0] == "source") {
    vexa::bench::GcodeShape shape = vexa::bench::GcodeShape::kMixed;
    if (shaped && !vexa::bench::GcodeShapeNamed(args[3], shape)) {
      std::cerr << "vexa-bench-files: unknown source shape " << args[3] << '\n';
      return 2;
    }
    written =
        files.ReplaceWhole(path, vexa::bench::GenerateGcode(std::stoul(args[2]) << 20, shape));
  } else if (args[0] == "index") {
    written = files.ReplaceWhole(path, vexa::bench::GenerateIndex(std::stoul(args[2])));
  } else if (args[0] == "update") {
    return Update(files, path, args[2]);
  } else {
    std::cerr << "vexa-bench-files: unknown command " << args[0] << '\n';
    return 2;
  }
  return written.ok() ? 0 : Fail(path, written.error());
}
}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  } catch (const std::exception& error) {  // a size that is no number
    std::cerr << "vexa-bench-files: " << error.what() << '\n';
    return 2;
  }
}

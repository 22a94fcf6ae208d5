// vexa-bench: the program's hot paths under Google Benchmark: the header scan of a small and of a
// large generated source (read from files of this machine, warm in the page cache), LeadingNumber,
// and the index update of 1,000 and 100,000 records at the front, in the middle, at the end and
// as a replacement (on a real file, opened as the import opens it).
//
//   vexa-bench [benchmark flags] [--vexa_data=DIR] [--vexa_big_mb=200]
//
// The generated files go into DIR (default: the current folder).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "base/numbers.h"
#include "bench/gcode_generator.h"
#include "index/index_record.h"
#include "index/program_index.h"
#include "platform/system_files.h"
#include "scan/header_analysis.h"
#include "scan/line_scanner.h"

namespace {

using vexa::platform::FileSystem;

struct Settings {
  vexa::platform::SystemFiles system;
  std::string data = ".";
  std::size_t big_mb = 200;
  std::string Path(const std::string& name) const { return data + "/" + name; }
};

// Writes a generated source once per run of the program.
void MakeSource(FileSystem& files, const std::string& path, std::size_t bytes, bool& made,
                benchmark::State& state) {
  if (made) return;
  if (auto written = files.ReplaceWhole(path, vexa::bench::GenerateGcode(bytes)); !written.ok()) {
    state.SkipWithError(written.error().reason.c_str());
    return;
  }
  made = true;
}

void ScanSource(benchmark::State& state, Settings& settings, const std::string& name,
                std::size_t bytes, bool& made) {
  FileSystem& files = settings.system.NativeFiles();
  const std::string path = settings.Path(name);
  MakeSource(files, path, bytes, made, state);
  vexa::LineScanner scanner(files);
  scanner.SetFileName(path);
  for (auto _ : state) {
    vexa::HeaderInfo info;
    vexa::HeaderScanEvents events(info);
    scanner.Run(events);
    if (events.failed()) state.SkipWithError(scanner.ErrorReason().c_str());
    benchmark::DoNotOptimize(info);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes));
}

void LeadingNumbers(benchmark::State& state) {
  // Texts as they reach it: the stored editor mode and delay, the tails of G70/G71 lines.
  constexpr std::array<std::string_view, 8> kTexts = {
      " 1", "4", "120.5 Y80 Z12", "-14.25 F300", "1 2.5 Y3", "5E2 Y1 Z1", "&HFF", ""};
  for (auto _ : state) {
    for (std::string_view text : kTexts) benchmark::DoNotOptimize(vexa::LeadingNumber(text));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kTexts.size()));
}

enum Position { kFront, kMiddle, kEnd, kReplace };

std::string NameFor(Position position, std::size_t records) {
  switch (position) {
    case kFront:
      return "0FRONT";
    case kMiddle:
      return vexa::bench::GeneratedIndexName(records / 2) + "M";
    case kEnd:
      return "2END";
    case kReplace:
      return vexa::bench::GeneratedIndexName(records / 2);
  }
  return {};
}

// One update per iteration on a fresh copy of the generated index; the copy is not timed.
void UpdateIndex(benchmark::State& state, Settings& settings) {
  const auto records = static_cast<std::size_t>(state.range(0));
  const auto position = static_cast<Position>(state.range(1));
  FileSystem& files = settings.system.NativeFiles();
  const std::string path = settings.Path("vexa-bench-" + std::to_string(records) + ".prg");
  const std::string pristine = vexa::bench::GenerateIndex(records);
  const std::string name = NameFor(position, records);
  vexa::HeaderInfo info;
  const vexa::IndexRecordBytes record =
      vexa::EncodeIndexRecord(vexa::BuildIndexRecord(name, info, {2024, 3, 9}));
  for (auto _ : state) {
    state.PauseTiming();
    if (auto copied = files.ReplaceWhole(path, pristine); !copied.ok()) {
      state.SkipWithError(copied.error().reason.c_str());
      break;
    }
    state.ResumeTiming();
    auto file = files.OpenRecordFile(path);
    if (!file.ok()) {
      state.SkipWithError(file.error().reason.c_str());
      break;
    }
    // As an import writes it: through its redo record.
    auto change = vexa::PlaceRecord(**file, name, record);
    if (!change.ok() || !change->edit ||
        vexa::CommitEdit(files, path, **file, *change->edit).has_value() ||
        !(*file)->Close().ok()) {
      state.SkipWithError("the update failed");
    }
  }
}

void Register(Settings& settings, bool& small_made, bool& big_made) {
  benchmark::RegisterBenchmark("Scan/small_64KiB", [&](benchmark::State& state) {
    ScanSource(state, settings, "vexa-bench-small.nc", std::size_t{64} << 10, small_made);
  });
  benchmark::RegisterBenchmark("Scan/large",
                               [&](benchmark::State& state) {
                                 ScanSource(state, settings, "vexa-bench-large.nc",
                                            settings.big_mb << 20, big_made);
                               })
      ->Unit(benchmark::kMillisecond)
      ->MinTime(3.0);
  benchmark::RegisterBenchmark("LeadingNumber/typical_texts", LeadingNumbers);
  auto* update = benchmark::RegisterBenchmark(
      "IndexUpdate", [&](benchmark::State& state) { UpdateIndex(state, settings); });
  update->ArgNames({"records", "at"})->Unit(benchmark::kMicrosecond);
  for (long records : {1000L, 100000L}) {
    for (long position : {kFront, kMiddle, kEnd, kReplace}) update->Args({records, position});
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  auto settings = std::make_unique<Settings>();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--vexa_data=")) {
      settings->data = std::string(arg.substr(12));
    } else if (arg.starts_with("--vexa_big_mb=")) {
      settings->big_mb = std::stoul(std::string(arg.substr(14)));
    } else {
      benchmark::ReportUnrecognizedArguments(argc, argv);
      return 2;
    }
  }
  bool small_made = false;
  bool big_made = false;
  Register(*settings, small_made, big_made);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#include "scan/header_sieve.h"

namespace vexa {
namespace {

// The three masks of the 64 bytes at p, byte by byte; the flags are gathered as the line-feed
// search gathers them. An opening may run up to two bytes past the step.
struct StepFlags {
  unsigned char line_feeds[kLineFeedStep];
  unsigned char openings[kLineFeedStep];
  unsigned char held[kLineFeedStep];
};

bool OpensAt(const char* p) {
  const char next = p[1];
  return (p[0] == 'G' && (next == '8' || next == '7' || (next == '1' && p[2] == '5'))) ||
         p[0] == ' ';
}

}  // namespace

std::size_t SiftHeaderLinesPortable(const char* data, std::size_t from, std::size_t to,
                                    bool markers, LineSieve::State& state, std::uint32_t* starts,
                                    std::uint32_t* ends) {
  header_sieve::Sifting s(state, markers, starts, ends);
  StepFlags flags;
  for (std::size_t step = from; step < to; step += kLineFeedStep) {
    const char* const p = data + step;
    for (std::size_t i = 0; i < kLineFeedStep; ++i) {
      flags.line_feeds[i] = p[i] == '\n' ? 1 : 0;
      flags.openings[i] = OpensAt(p + i) ? 1 : 0;
      flags.held[i] = p[i] == 'P' ? 1 : 0;
    }
    header_sieve::SiftStep(line_feeds::GatherFlags(flags.line_feeds),
                           line_feeds::GatherFlags(flags.openings),
                           line_feeds::GatherFlags(flags.held), step, to, s);
  }
  return s.Finish(state);
}

}  // namespace vexa

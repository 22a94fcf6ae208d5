#pragma once
// The sieve of the header scan: of the lines of a block, only those that may open with a code of
// the header rules or that may hold a marker go on to the rules. Almost every line of a program
// is a motion block that does neither, and the sieve passes over it with no work of its own: it
// looks at 64 bytes at a time, finds the line feeds, the line starts that open with "G8", "G7",
// "G15" or a space, and (while markers are still missing) the "P" bytes, as bit masks, and visits
// a line only in the rare step where one of these falls into it.
//
// A line is let through when it opens with one of kOpenings or, with markers asked for, holds a
// "P". That is a superset of the lines that MayChangeFacts lets through (a space opening stands
// for every line that the rules trim), so nothing that matters is held back; the rules test each
// line again.
//
// The build picks the implementations for the processor (scan/arch/), as for the line-feed
// search; the portable one is always there.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "scan/line_feeds.h"
#include "scan/line_scanner.h"

namespace vexa {

// Every code of the rules opens with one of these (a test holds them to it).
inline constexpr std::string_view kSieveOpenings[] = {"G8", "G7", "G15", " "};

// Of the lines that end in data[from, to), writes the start and line-feed offsets (from data) of
// those the sieve lets through, as LineSieve::Sift does; markers asks for the lines holding "P"
// too. Reads up to LineSieve::kReadPast bytes past to.
using HeaderSiftFunction = std::size_t (*)(const char* data, std::size_t from, std::size_t to,
                                           bool markers, LineSieve::State& state,
                                           std::uint32_t* starts, std::uint32_t* ends);

// The one in use: the fastest that this processor can run.
std::size_t SiftHeaderLines(const char* data, std::size_t from, std::size_t to, bool markers,
                            LineSieve::State& state, std::uint32_t* starts, std::uint32_t* ends);
// The same, portable C++ only.
std::size_t SiftHeaderLinesPortable(const char* data, std::size_t from, std::size_t to,
                                    bool markers, LineSieve::State& state, std::uint32_t* starts,
                                    std::uint32_t* ends);

// One implementation, by name.
struct HeaderSieveSearch {
  std::string_view name;
  HeaderSiftFunction sift;
};
// Every implementation this processor can run, the portable one first and the one in use last.
std::span<const HeaderSieveSearch> HeaderSieveSearches();

namespace header_sieve {

// Where a sift stands: the current line's start and whether it passes so far, the lines
// written, and the mask that keeps the "P" bytes or clears them.
struct Sifting {
  Sifting(const LineSieve::State& state, bool markers, std::uint32_t* line_starts,
          std::uint32_t* line_ends)
      : line_start(state.line_start),
        passes(state.passes),
        starts(line_starts),
        ends(line_ends),
        held_mask(markers ? ~std::uint64_t{0} : 0) {}
  // Hands the state on to the next stretch; returns how many lines were let through.
  std::size_t Finish(LineSieve::State& state) const {
    state = {line_start, passes};
    return count;
  }

  std::size_t line_start;
  bool passes;
  std::uint32_t* starts;
  std::uint32_t* ends;
  std::uint64_t held_mask;
  std::size_t count = 0;
};

// Takes one step of 64 bytes at offset step (from data): line_feeds, openings and held are the
// bits of the line feeds, of the bytes where an opening begins, and of the "P" bytes; to is the
// end of the stretch, past which every bit is ignored. An opening counts only where a line
// starts, a "P" only when markers are asked for.
inline void SiftStep(std::uint64_t line_feeds, std::uint64_t openings, std::uint64_t held,
                     std::size_t step, std::size_t to, Sifting& s) {
  const std::uint64_t keep = line_feeds::StepMask(step, to);
  line_feeds &= keep;
  const std::uint64_t starts = line_feeds << 1 | (s.line_start == step ? 1 : 0);
  std::uint64_t marks = ((openings & starts) | (held & s.held_mask)) & keep;
  if (line_feeds == 0) {
    s.passes |= marks != 0;
    return;
  }
  if (marks == 0 && !s.passes) {  // the usual step: no line that ends here passes
    s.line_start = step + kLineFeedStep - static_cast<std::size_t>(std::countl_zero(line_feeds));
    return;
  }
  do {
    const int at = std::countr_zero(line_feeds);
    const std::uint64_t up_to = (std::uint64_t{2} << at) - 1;  // bits 0..at (all for 63)
    const bool passes = s.passes || (marks & up_to) != 0;
    marks &= ~up_to;
    // Written whether it passes or not, counted only when it does: no branch on the text.
    s.starts[s.count] = static_cast<std::uint32_t>(s.line_start);
    s.ends[s.count] = static_cast<std::uint32_t>(step + static_cast<std::size_t>(at));
    s.count += passes ? 1 : 0;
    s.line_start = step + static_cast<std::size_t>(at) + 1;
    s.passes = false;
    line_feeds &= line_feeds - 1;
  } while (line_feeds != 0);
  s.passes = marks != 0;
}

}  // namespace header_sieve
}  // namespace vexa

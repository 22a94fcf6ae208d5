#pragma once
// Generated inputs for the benchmarks: G-code sources that look like a shop's part programs,
// and program indexes of many records. Deterministic: the same size gives the same bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa::bench {

// The kinds of source the benchmarks scan.
enum class GcodeShape {
  // A shop's hand-written or post-processed program: numbered and unnumbered motion blocks,
  // drilling and boring cycles, dwells with P words, tool changes and comments; about 31 bytes
  // a line. Stretches of CRLF lines and of LF lines take turns.
  kMixed,
  // A CAM post-processor's output: short unnumbered motion blocks of one to three axis words
  // ("X12.5 Y-3.25", "G1 Z-2.1 F800"), about 21 bytes a line, LF line ends.
  kShortBlocks,
  // A 3D printer slicer's output: extrusion moves ("G1 X.. Y.. E.."), and many ";" comment
  // lines, some naming G codes and P words ("; G81 style infill", ";P1 perimeter"), fan and
  // acceleration settings with P words ("M106 P1 S255"); about 25 bytes a line.
  kCommentHeavy,
  // Lines of several kilobytes: long comments and blocks of many axis words (spline data,
  // embedded text), among a few ordinary blocks.
  kLongLines,
};

// The shapes by name ("mixed", "short", "comments", "long"); false for an unknown name.
bool GcodeShapeNamed(std::string_view name, GcodeShape& shape);

// A source of about `bytes` bytes of the shape (it ends at a whole line), always with a header
// of a "G150" description and a "G71" size line. Deterministic: the same size and shape give
// the same bytes.
std::string GenerateGcode(std::size_t bytes, GcodeShape shape = GcodeShape::kMixed);

// An index of `records` records in name order, named "1P0000000" up to "1P<records - 1>" (the
// digits zero-padded to seven): a name starting with "0" sorts before all of them, one
// starting with "2" after.
std::string GenerateIndex(std::size_t records);

// The name of record `number` (counting from 0) of GenerateIndex.
std::string GeneratedIndexName(std::size_t number);

}  // namespace vexa::bench

#pragma once
// Generated inputs for the benchmarks: G-code sources that look like a shop's part programs,
// and program indexes of many records. Deterministic: the same size gives the same bytes.

#include <cstddef>
#include <string>

namespace vexa::bench {

// A source of about `bytes` bytes (it ends at a whole line): a header with a "G150"
// description and a "G71" size line, then numbered and unnumbered motion blocks, drilling and
// boring cycles, dwells with P words, tool changes and comments. Stretches of CRLF lines and of
// LF lines take turns.
std::string GenerateGcode(std::size_t bytes);

// An index of `records` records in name order, named "1P0000000" up to "1P<records - 1>" (the
// digits zero-padded to seven): a name starting with "0" sorts before all of them, one
// starting with "2" after.
std::string GenerateIndex(std::size_t records);

// The name of record `number` (counting from 0) of GenerateIndex.
std::string GeneratedIndexName(std::size_t number);

}  // namespace vexa::bench

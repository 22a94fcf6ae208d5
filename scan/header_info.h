#pragma once
// The facts an import takes from a G-code source, filled line by line during the scan.

#include <cstdint>
#include <string>

namespace vexa {

struct HeaderInfo {
  bool HasG81 = false;
  bool HasG88 = false;
  bool HasG85G86 = false;
  std::string UnitsCode;    // "I" (G70), "M" (G71) or empty
  std::string Description;  // from the last "G150" line
  std::int16_t PFlags = 0;  // bit set: P1 = 1, P2 = 2, P3 = 4, P4 = 8, P5 = 16
  bool HasPFlag = false;    // P1..P4 seen
  float SizeX = 0.0F;
  float SizeY = 0.0F;
  float SizeZ = 0.0F;
};

}  // namespace vexa

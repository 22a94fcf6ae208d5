/*
 * Builds the benchmarks' inputs in memory as strings; writing them to disk is left to the callers.
 * For a G-code source, GenerateGcode puts down a fixed header, then asks one line builder per
 * turn, chosen by the shape, until the size is reached, and closes with a fixed trailer. The
 * builders draw their choices and numbers from one Dice passed by reference, so each draw shifts
 * what all later lines contain. Index records use no dice: name and description follow from the
 * record's number, the other fields set here are constant.
 */
#include "bench/gcode_generator.h"

#include <cstdint>

#include "index/index_record.h"

namespace vexa::bench {
namespace {

// A small fixed-sequence generator (xorshift), so that every run sees the same source.
class Dice {
 public:
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::uint32_t>(state_ >> 32);
  }
  // 0 .. n - 1.
  std::uint32_t Below(std::uint32_t n) { return Next() % n; }

 private:
  // Must not be zero: the shifts and XORs in Next() would keep a zero state at zero, and each draw
  // would then be 0.
  std::uint64_t state_ = 0x9E3779B97F4A7C15ULL;
};

// A length with up to three decimals: "12.345", "3.5", "80".
std::string Length(Dice& dice) {
  // Drawn as whole thousandths, 0 to 399999, so the text is exact and free of floating-point
  // formatting: at most "399.999".
  const std::uint32_t thousandths = dice.Below(400000);
  std::string text = std::to_string(thousandths / 1000);
  const std::uint32_t fraction = thousandths % 1000;
  if (fraction != 0) {
    // Adding 1000 and cutting the first digit keeps the leading zeros: 3050 leaves fraction 50,
    // "1050" becomes "050", and the text ends as "3.05". The loop below stops in time because a
    // fraction other than 0 has a nonzero digit.
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// A coordinate: a length, now and then negative.
std::string Coordinate(Dice& dice) { return (dice.Below(4) == 0 ? "-" : "") + Length(dice); }

std::string Block(Dice& dice) {
  switch (dice.Below(20)) {
    case 0:
      return "G81 R2 Z-" + Length(dice) + " F300";
    case 1:
      return "G85 R2 Z-14.5 F200";
    case 2:
      return "G80";
    case 3:
      return "G04 P" + std::to_string(100 + dice.Below(900));
    case 4:
      return "(ROUGH PASS " + std::to_string(dice.Below(9)) + " - KEEP CLAMPS CLEAR)";
    case 5:
      return "T" + std::to_string(1 + dice.Below(12)) + " M06";
    case 6:
      return "S" + std::to_string(800 + dice.Below(4000)) + " M03";
    case 7:
    case 8:
      return "G02 X" + Coordinate(dice) + " Y" + Coordinate(dice) + " I5. J0";
    case 9:
    case 10:
    case 11:
      return "X" + Coordinate(dice) + " Y" + Coordinate(dice);
    // Cases 12 to 19, so 8 of 20 blocks are full three-axis moves.
    default:
      return "G01 X" + Coordinate(dice) + " Y" + Coordinate(dice) + " Z-" + Length(dice) + " F1200";
  }
}

// A short CAM block, about 21 bytes with its line end.
std::string ShortBlock(Dice& dice) {
  switch (dice.Below(20)) {
    case 0:
      return "G00 Z5.";
    case 1:
    case 2:
      return "G1 Z-" + Length(dice) + " F800";
    case 3:
      return "G2 X" + Coordinate(dice) + " Y" + Coordinate(dice) + " R5.";
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
      return "G01 X" + Coordinate(dice) + " Y" + Coordinate(dice);
    case 9:
    case 10:
      return "G01 X" + Coordinate(dice) + " Y" + Coordinate(dice) + " F1200";
    case 11:
      return "G1 X" + Coordinate(dice) + " Y" + Coordinate(dice) + " Z-" + Length(dice);
    default:
      return "X" + Coordinate(dice) + " Y" + Coordinate(dice);
  }
}

// A slicer's line: extrusion moves and travel, and many comments, some naming G codes or
// P words.
std::string SlicerLine(Dice& dice) {
  switch (dice.Below(40)) {
    case 0:
      return ";TYPE:External perimeter";
    case 1:
      return ";WIDTH:0.449999";
    case 2:
      return ";HEIGHT:0.2";
    case 3:
      return "; stop printing object P" + std::to_string(1 + dice.Below(5)) + " id:2";
    case 4:
      return ";G81 style infill, pattern P" + std::to_string(dice.Below(9));
    case 5:
      return "M106 P1 S" + std::to_string(dice.Below(256));
    case 6:
      return "M204 P" + std::to_string(500 + dice.Below(2000));
    case 7:
      return "G4 P" + std::to_string(dice.Below(100));
    case 8:
      return "G1 E-.8 F2400 ; retract";
    case 9:
      return ";LAYER_CHANGE";
    case 10:
      return ";Z:" + Length(dice);
    case 11:
      return "G92 E0";
    case 12:
    case 13:
      return "G1 X" + Length(dice) + " Y" + Length(dice) + " F7800";
    case 14:
    case 15:
    case 16:
    case 17:
      return ";" + std::string(dice.Below(12), ' ') + "perimeter " + std::to_string(dice.Below(99));
    // 22 of 40 lines are extrusion moves. The digits after "E." are not padded, so a draw of 50
    // gives "E.50".
    default:
      return "G1 X" + Length(dice) + " Y" + Length(dice) + " E." +
             std::to_string(dice.Below(99999));
  }
}

// A line of a few kilobytes (a long comment, or a run of spline points), or now and then an
// ordinary block.
std::string LongLine(Dice& dice) {
  const std::uint32_t kind = dice.Below(4);
  if (kind == 0) return Block(dice);
  // Between 2048 and 8191 bytes. The loops below add whole pieces, so a line can run past this by
  // part of one piece.
  const std::size_t target = 2048 + dice.Below(6144);
  std::string text;
  if (kind == 1) {
    text = "(NOTE";
    while (text.size() < target) text += " KEEP CLAMPS CLEAR OF " + Length(dice);
    text += ")";
  } else {
    text = "G5.1";
    while (text.size() < target) text += " X" + Coordinate(dice) + " Y" + Coordinate(dice);
  }
  return text;
}

}  // namespace

// On an unknown name the shape is left untouched, so a default set by the caller survives.
bool GcodeShapeNamed(std::string_view name, GcodeShape& shape) {
  if (name == "mixed")
    shape = GcodeShape::kMixed;
  else if (name == "short")
    shape = GcodeShape::kShortBlocks;
  else if (name == "comments")
    shape = GcodeShape::kCommentHeavy;
  else if (name == "long")
    shape = GcodeShape::kLongLines;
  else
    return false;
  return true;
}

std::string GenerateGcode(std::size_t bytes, GcodeShape shape) {
  std::string out;
  out.reserve(bytes + 128);
  out += "%\r\nO4711\r\nG150 (BRACKET 7 MOUNTING PLATE)\r\nG71 X120.5 Y80 Z12\r\n";
  // Made afresh in each call, so an earlier call has no influence on the bytes of this one.
  Dice dice;
  std::size_t line = 0;
  while (out.size() < bytes) {
    ++line;
    switch (shape) {
      case GcodeShape::kMixed: {
        std::string text = Block(dice);
        // Most blocks carry a sequence number; some programs number every block, others none.
        if (dice.Below(3) != 0) text.insert(0, 'N' + std::to_string(line * 10) + ' ');
        // Stretches of a few thousand lines with CRLF, then with LF.
        out += text;
        out += (line / 4096) % 2 == 0 ? "\r\n" : "\n";
        break;
      }
      case GcodeShape::kShortBlocks:
        out += ShortBlock(dice);
        out += '\n';
        break;
      case GcodeShape::kCommentHeavy:
        out += SlicerLine(dice);
        out += '\n';
        break;
      case GcodeShape::kLongLines:
        out += LongLine(dice);
        out += "\r\n";
        break;
    }
  }
  // Added after the size is reached, so the source is always longer than asked; for 0 bytes it is
  // just header and trailer.
  out += "M30\r\n%\r\n";
  return out;
}

std::string GeneratedIndexName(std::size_t number) {
  std::string digits = std::to_string(number);
  // 500 gives "1P0000500". The size test keeps the unsigned subtraction from wrapping for eight
  // digits or more; such names come out longer and no longer sort by number.
  return "1P" + std::string(digits.size() < 7 ? 7 - digits.size() : 0, '0') + digits;
}

std::string GenerateIndex(std::size_t records) {
  std::string out;
  out.reserve(records * kIndexRecordSize);
  // Counting upwards yields the records already in name order, without a sort, as long as the
  // numbers fit seven digits.
  for (std::size_t i = 0; i < records; ++i) {
    IndexRecord record;
    record.EntryName = GeneratedIndexName(i);
    record.EntryDescription = "PART " + std::to_string(i);
    record.EntryDate = "03/09/24";
    record.EntryUnits = 'M';
    record.EntrySizeX = 120.5F;
    const IndexRecordBytes bytes = EncodeIndexRecord(record);
    out.append(bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace vexa::bench

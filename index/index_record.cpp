/*
 * Turns the facts of a program header into the fixed 82-byte index record and back, and derives
 * the key by which records are ordered. BuildIndexRecord cuts, defaults and clamps the header
 * values into an IndexRecord; EncodeIndexRecord lays that out at the index_field offsets, and
 * DecodeIndexRecord reads the variable fields back. The Put and Get helpers rely on offsets that
 * keep each field inside the record. No state is kept and no failure is reported: odd input is
 * cut, padded or replaced.
 */
#include "index/index_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/ansi_text.h"
#include "base/trim.h"

namespace vexa {
namespace {

using namespace index_field;

constexpr char kBlank = ' ';

// The one-byte constants at offsets 66..79; the entries at the markers and code offsets are
// placeholders that EncodeIndexRecord overwrites.
constexpr std::array<std::uint8_t, kFlagsEnd - kFlagsOffset> kFlagBytes = {
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00 /* markers */, 0x00, 0x00 /* code */,
    0x00, 0x00, 0xA0, 0x00, 0x4E};

void PutText(IndexRecordBytes& out, std::size_t offset, std::size_t size, std::string_view text) {
  for (std::size_t i = 0; i < size; ++i) out[offset + i] = i < text.size() ? text[i] : kBlank;
}

void PutByte(IndexRecordBytes& out, std::size_t offset, std::uint8_t value) {
  out[offset] = static_cast<char>(value);
}

// Going through the unsigned type keeps the shift free of sign bits: -2 becomes 0xFFFE and is
// stored as FE FF.
void PutInt16(IndexRecordBytes& out, std::size_t offset, std::int16_t value) {
  auto bits = static_cast<std::uint16_t>(value);
  PutByte(out, offset, static_cast<std::uint8_t>(bits & 0xFFU));
  PutByte(out, offset + 1, static_cast<std::uint8_t>(bits >> 8U));
}

// Shifting the bit pattern gives the same stored order on a host of either endianness: 100.5F is
// 0x42C90000 and is stored as 00 00 C9 42.
void PutFloat(IndexRecordBytes& out, std::size_t offset, float value) {
  auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < kFloatSize; ++i) {
    PutByte(out, offset + i, static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFFU));
  }
}

// Where plain char is signed, 0xC9 would widen to a negative number and its sign bits would spoil
// the other bytes that GetFloat ORs together.
std::uint8_t GetByte(RecordView in, std::size_t offset) {
  return static_cast<std::uint8_t>(in[offset]);
}

float GetFloat(RecordView in, std::size_t offset) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < kFloatSize; ++i) {
    bits |= static_cast<std::uint32_t>(GetByte(in, offset + i)) << (8 * i);
  }
  return std::bit_cast<float>(bits);
}

std::string GetText(RecordView in, std::size_t offset, std::size_t size) {
  return std::string(in.data() + offset, size);
}

// Keeps the last two digits of the magnitude: 2002 gives "02", 7 gives "07". Without abs a
// negative value would give characters below '0'.
std::string TwoDigits(int value) {
  value = std::abs(value) % 100;
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// A size as the record holds it: always a number the host can show. The header rules never
// give anything else; an infinity is held as the largest finite float of its sign, and a NaN
// as no size.
float FiniteSize(float size) {
  constexpr float kLargest = std::numeric_limits<float>::max();
  // Must come before the clamp, whose comparisons are false for a NaN and would hand it back.
  if (std::isnan(size)) return 0.0F;
  return std::clamp(size, -kLargest, kLargest);
}

}  // namespace

IndexRecordBytes EncodeIndexRecord(const IndexRecord& record) {
  IndexRecordBytes out{};
  PutText(out, kNameOffset, kNameSize, record.EntryName);
  PutByte(out, kBlank1Offset, kBlank);
  PutText(out, kDescriptionOffset, kDescriptionSize, record.EntryDescription);
  PutText(out, kDateOffset, kDateSize, record.EntryDate);
  PutByte(out, kBlank2Offset, kBlank);
  PutByte(out, kZero1Offset, 0x00);
  PutByte(out, kZero2Offset, 0x00);
  PutInt16(out, kInt1Offset, 0);
  PutInt16(out, kInt2Offset, 0);
  PutByte(out, kUnitsOffset, static_cast<std::uint8_t>(record.EntryUnits));
  PutFloat(out, kSizeXOffset, record.EntrySizeX);
  PutFloat(out, kSizeYOffset, record.EntrySizeY);
  PutFloat(out, kSizeZOffset, record.EntrySizeZ);
  // The table spans the markers and code offsets too, so this loop has to run before the two
  // writes below, or it would wipe them.
  for (std::size_t i = 0; i < kFlagBytes.size(); ++i) PutByte(out, kFlagsOffset + i, kFlagBytes[i]);
  PutByte(out, kMarkersOffset, record.EntryMarkers);
  PutByte(out, kCodeOffset, record.EntryCode);
  PutText(out, kLineEndOffset, kLineEndSize, "\r\n");
  return out;
}

// The constant bytes are neither checked nor kept, so encoding the result again writes the
// standard ones whatever was stored.
IndexRecord DecodeIndexRecord(RecordView bytes) {
  IndexRecord record;
  record.EntryName = GetText(bytes, kNameOffset, kNameSize);
  record.EntryDescription = GetText(bytes, kDescriptionOffset, kDescriptionSize);
  record.EntryDate = GetText(bytes, kDateOffset, kDateSize);
  record.EntryUnits = bytes[kUnitsOffset];
  record.EntrySizeX = GetFloat(bytes, kSizeXOffset);
  record.EntrySizeY = GetFloat(bytes, kSizeYOffset);
  record.EntrySizeZ = GetFloat(bytes, kSizeZOffset);
  record.EntryMarkers = GetByte(bytes, kMarkersOffset);
  record.EntryCode = GetByte(bytes, kCodeOffset);
  return record;
}

std::uint8_t EntryCodeFor(const HeaderInfo& info) {
  std::uint8_t code = kCodeNone;
  // Separate ifs, not else-ifs, so a later rule overwrites an earlier one: G81 with a P flag goes
  // from 0x53 to 0x4E.
  if (info.HasG81 || info.HasG88) code = kCodeDrill;
  if (info.HasG85G86) code = kCodeBore;
  if (info.HasPFlag) code = kCodeMarker;
  return code;
}

std::string FormatEntryDate(platform::LocalDate date) {
  return TwoDigits(date.month) + "/" + TwoDigits(date.day) + "/" + TwoDigits(date.year);
}

IndexRecord BuildIndexRecord(std::string_view program_id, const HeaderInfo& info,
                             platform::LocalDate today) {
  IndexRecord record;
  record.EntryName = std::string(program_id.substr(0, kNameSize));
  record.EntryDescription = info.Description.substr(0, kDescriptionSize);
  record.EntryDate = FormatEntryDate(today);
  // front() on an empty string is undefined, hence the test; of a longer code only the first
  // character is kept.
  record.EntryUnits = info.UnitsCode.empty() ? kBlank : info.UnitsCode.front();
  record.EntrySizeX = FiniteSize(info.SizeX);
  record.EntrySizeY = FiniteSize(info.SizeY);
  record.EntrySizeZ = FiniteSize(info.SizeZ);
  // PFlags holds only the bits 1..16; the byte stays within 0xA0..0xBF.
  record.EntryMarkers = static_cast<std::uint8_t>(kMarkersBase | (info.PFlags & 0x1F));
  record.EntryCode = EntryCodeFor(info);
  return record;
}

// The cut comes before the trim, so leading blanks use up some of the 12 bytes: two blanks and
// "ABCDEFGHIJKL" give "ABCDEFGHIJ".
std::string IndexKey(std::string_view name) {
  const std::string key = UpperAnsiText(name.substr(0, kNameSize));
  return std::string(Trim(key, kSpaces));
}

bool IndexKeyLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // As signed chars, accented letters such as 0xC9 would be negative and sort before "A".
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// Takes the whole padded field; the trim in IndexKey makes a stored "A100" with eight blanks meet
// the ProgramId "A100".
std::string RecordKey(RecordView bytes) {
  return IndexKey(std::string_view(bytes.data() + kNameOffset, kNameSize));
}

}  // namespace vexa

#pragma once
// One 82-byte record of the program index INDICE.PRG, and the name key that orders the index.
//
// Text fields hold one byte per character, left-aligned, blank-padded or cut to their width;
// numbers are little-endian; the fields lie end to end with no alignment padding.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "scan/header_info.h"

namespace vexa {

inline constexpr std::size_t kIndexRecordSize = 82;
using IndexRecordBytes = std::array<char, kIndexRecordSize>;
// The bytes of one stored record, read in place (a record of a block read from the index).
using RecordView = std::span<const char, kIndexRecordSize>;

// The most records that vexa-index reads of an index (86 MB): well above the largest index a
// host is known to keep (600,000 records), and a bound on time, output and memory whatever the
// file (a device that never ends, a huge file of zeros).
inline constexpr std::uint64_t kMaxIndexRecords = std::uint64_t{1} << 20;

// Where each field lies in the record: offset and size in bytes.
namespace index_field {
inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameSize = 12;
inline constexpr std::size_t kBlank1Offset = 12;  // 0x20
inline constexpr std::size_t kDescriptionOffset = 13;
inline constexpr std::size_t kDescriptionSize = 25;
inline constexpr std::size_t kDateOffset = 38;
inline constexpr std::size_t kDateSize = 8;
inline constexpr std::size_t kBlank2Offset = 46;  // 0x20
inline constexpr std::size_t kZero1Offset = 47;   // 0x00
inline constexpr std::size_t kZero2Offset = 48;   // 0x00
inline constexpr std::size_t kInt1Offset = 49;    // 16-bit signed 0
inline constexpr std::size_t kInt2Offset = 51;    // 16-bit signed 0
inline constexpr std::size_t kIntSize = 2;
inline constexpr std::size_t kUnitsOffset = 53;
inline constexpr std::size_t kSizeXOffset = 54;
inline constexpr std::size_t kSizeYOffset = 58;
inline constexpr std::size_t kSizeZOffset = 62;
inline constexpr std::size_t kFloatSize = 4;
// The one-byte constants from offset 66 to 79, with the variable bytes at 72 and 74 between.
inline constexpr std::size_t kFlagsOffset = 66;
inline constexpr std::size_t kMarkersOffset = 72;
inline constexpr std::size_t kCodeOffset = 74;
inline constexpr std::size_t kFlagsEnd = 80;
inline constexpr std::size_t kLineEndOffset = 80;
inline constexpr std::size_t kLineEndSize = 2;
}  // namespace index_field

// The EntryMarkers byte without any P marker.
inline constexpr std::uint8_t kMarkersBase = 0xA0;
// EntryCode values.
inline constexpr std::uint8_t kCodeNone = 0x00;
inline constexpr std::uint8_t kCodeDrill = 0x53;   // "S": G81 or G88
inline constexpr std::uint8_t kCodeBore = 0x73;    // "s": G85 or G86
inline constexpr std::uint8_t kCodeMarker = 0x4E;  // "N": a P1..P4 marker

// The variable fields of a record; the constant bytes are written by EncodeIndexRecord.
struct IndexRecord {
  std::string EntryName;         // at most 12 bytes
  std::string EntryDescription;  // at most 25 bytes
  std::string EntryDate;         // "mm/dd/yy"
  char EntryUnits = ' ';         // "I", "M" or a blank
  float EntrySizeX = 0.0F;
  float EntrySizeY = 0.0F;
  float EntrySizeZ = 0.0F;
  std::uint8_t EntryMarkers = kMarkersBase;
  std::uint8_t EntryCode = kCodeNone;
};

IndexRecordBytes EncodeIndexRecord(const IndexRecord& record);
// Reads the variable fields back; text fields keep their padding as stored.
IndexRecord DecodeIndexRecord(RecordView bytes);

// The record an import writes for program_id, dated today.
IndexRecord BuildIndexRecord(std::string_view program_id, const HeaderInfo& info,
                             platform::LocalDate today);
// The EntryCode for the header facts: the last rule that holds wins ("N" over "s" over "S").
std::uint8_t EntryCodeFor(const HeaderInfo& info);
// "mm/dd/yy".
std::string FormatEntryDate(platform::LocalDate date);

// The form in which names are compared, both a stored EntryName and a ProgramId: upper-cased,
// cut to the 12 bytes of EntryName, blanks removed at both ends.
std::string IndexKey(std::string_view name);
// Byte order of keys (bytes unsigned); a key that is the beginning of another sorts first.
bool IndexKeyLess(std::string_view a, std::string_view b);
// The key of a stored record.
std::string RecordKey(RecordView bytes);

}  // namespace vexa

/*
 * Checks the encoded index record against a byte image written out by hand, then the rules behind
 * it: cutting and padding, the choice of code, the marker byte, finite sizes and reading back. The
 * record tests go from a HeaderInfo through BuildIndexRecord and EncodeIndexRecord, so a failure
 * can come from either step. The key tests call IndexKey and IndexKeyLess directly, with tables of
 * names.
 */
#include "index/index_record.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

namespace vexa {
namespace {

std::string AsString(const IndexRecordBytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The full image and the decode test both spell out what these values give, so a change here must
// be made in both. HasG81 and HasPFlag are set together: the code must come out as "N", not "S".
HeaderInfo BracketHeader() {
  HeaderInfo info;
  info.HasG81 = true;
  info.HasPFlag = true;
  info.UnitsCode = "M";
  info.Description = "BRACKET FOR PUMP";
  info.PFlags = 5;
  info.SizeX = 100.5F;  // 0x42C90000
  info.SizeY = 0.1F;    // 0x3DCCCCCD
  info.SizeZ = -2.5F;   // 0xC0200000
  return info;
}

TEST(IndexRecordTest, EncodesEveryByteOfTheRecord) {
  // Pieces that hold zero bytes are given a length, because a string made from a bare literal ends
  // at the first zero: the X size, which starts with one, would add nothing.
  const std::string expected = std::string("3BRACKET    ")                   // 0 name
                               + " "                                         // 12
                               + "BRACKET FOR PUMP         "                 // 13 description
                               + "08/07/02"                                  // 38 date
                               + " " + std::string(2, '\0')                  // 46..48
                               + std::string(4, '\0')                        // 49, 51 integers
                               + "M"                                         // 53 units
                               + std::string("\x00\x00\xC9\x42", 4)          // 54 X
                               + std::string("\xCD\xCC\xCC\x3D", 4)          // 58 Y
                               + std::string("\x00\x00\x20\xC0", 4)          // 62 Z
                               + std::string("\x00\x00\x00\x00\x01\x00", 6)  // 66..71
                               + "\xA5" + std::string(1, '\0')               // 72 markers, 73
                               + "N" + std::string("\x00\x00\xA0\x00", 4)    // 74 code, 75..78
                               + "N\r\n";                                    // 79, 80 line end
  // Stops the test if a piece above was miscounted, before a shifted image makes every later byte
  // look wrong.
  ASSERT_EQ(expected.size(), kIndexRecordSize);
  const IndexRecord record = BuildIndexRecord("3BRACKET", BracketHeader(), {2002, 8, 7});
  EXPECT_EQ(AsString(EncodeIndexRecord(record)), expected);
}

TEST(IndexRecordTest, TextFieldsArePaddedOrCut) {
  HeaderInfo info;
  info.Description = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";  // 30 characters
  const IndexRecordBytes bytes =
      EncodeIndexRecord(BuildIndexRecord("1ABCDEFGHIJKLMNOP", info, {1999, 12, 31}));
  const std::string text = AsString(bytes);
  // One byte more than the field is read, to show that the cut name leaves the blank at offset 12
  // alone.
  EXPECT_EQ(text.substr(index_field::kNameOffset, 13), "1ABCDEFGHIJK ");
  // The final "1" is not from the description, which was cut after "Y"; it is the first digit of
  // the date "12/31/99".
  EXPECT_EQ(text.substr(index_field::kDescriptionOffset, 26), "ABCDEFGHIJKLMNOPQRSTUVWXY1");
  EXPECT_EQ(text.substr(index_field::kDateOffset, 9), "12/31/99 ");
  // No units line: a blank unit and three zero sizes.
  EXPECT_EQ(text.substr(index_field::kUnitsOffset, 13), " " + std::string(12, '\0'));

  const std::string empty =
      AsString(EncodeIndexRecord(BuildIndexRecord("A", HeaderInfo{}, {2000, 1, 2})));
  EXPECT_EQ(empty.substr(index_field::kDescriptionOffset, 25), std::string(25, ' '));
  // The year 2000 leaves a remainder of 0 and must still fill two digits.
  EXPECT_EQ(empty.substr(index_field::kDateOffset, 8), "01/02/00");
}

// The rows below fill these members by position, so reordering them would silently change what
// each row tests.
struct CodeCase {
  bool g81, g88, g85g86, pflag;
  std::uint8_t code;
};

TEST(IndexRecordTest, EntryCodeTakesTheLastRuleThatHolds) {
  // The rows with several flags pin the precedence: G81 with G85/G86 gives 's', and a P flag
  // beside them turns it into 'N'.
  const CodeCase cases[] = {
      {false, false, false, false, 0x00}, {true, false, false, false, 'S'},
      {false, true, false, false, 'S'},   {false, false, true, false, 's'},
      {true, false, true, false, 's'},    {false, true, true, false, 's'},
      {false, false, false, true, 'N'},   {true, false, false, true, 'N'},
      {true, true, true, true, 'N'},
  };
  for (const CodeCase& c : cases) {
    HeaderInfo info;
    info.HasG81 = c.g81;
    info.HasG88 = c.g88;
    info.HasG85G86 = c.g85g86;
    info.HasPFlag = c.pflag;
    const IndexRecordBytes bytes = EncodeIndexRecord(BuildIndexRecord("A", info, {}));
    // On a failure the four flags are printed as digits, such as 1010 for G81 with G85/G86.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[index_field::kCodeOffset]), c.code)
        << c.g81 << c.g88 << c.g85g86 << c.pflag;
  }
}

TEST(IndexRecordTest, EntryMarkersAddThePFlagsToA0) {
  // The low five bits of 0xA0 are clear, so the OR acts as an addition: 16 gives 0xB0, and 31,
  // with all five bits set, gives 0xBF.
  const std::pair<std::int16_t, std::uint8_t> cases[] = {
      {0, 0xA0}, {1, 0xA1}, {5, 0xA5}, {16, 0xB0}, {31, 0xBF}};
  for (const auto& [flags, markers] : cases) {
    HeaderInfo info;
    info.PFlags = flags;
    const IndexRecordBytes bytes = EncodeIndexRecord(BuildIndexRecord("A", info, {}));
    // Without the cast, a signed char holding 0xA0 would compare as a negative number.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[index_field::kMarkersOffset]), markers) << flags;
  }
}

TEST(IndexRecordTest, DecodeReadsBackWhatEncodeWrote) {
  const IndexRecordBytes bytes =
      EncodeIndexRecord(BuildIndexRecord("3BRACKET", BracketHeader(), {2002, 8, 7}));
  const IndexRecord record = DecodeIndexRecord(bytes);
  // The padding comes back too, so a decoded name differs from the "3BRACKET" that went in; names
  // are to be compared by IndexKey.
  EXPECT_EQ(record.EntryName, "3BRACKET    ");
  EXPECT_EQ(record.EntryDescription, "BRACKET FOR PUMP         ");
  EXPECT_EQ(record.EntryDate, "08/07/02");
  EXPECT_EQ(record.EntryUnits, 'M');
  EXPECT_EQ(record.EntrySizeX, 100.5F);
  // Exact equality holds even for 0.1F, because the bit pattern is stored and no decimal text
  // comes between.
  EXPECT_EQ(record.EntrySizeY, 0.1F);
  EXPECT_EQ(record.EntrySizeZ, -2.5F);
  EXPECT_EQ(record.EntryMarkers, 0xA5);
  EXPECT_EQ(record.EntryCode, 'N');
}

TEST(IndexRecordTest, SizesAreStoredAsFiniteFloats) {
  constexpr float kInf = std::numeric_limits<float>::infinity();
  constexpr float kMax = std::numeric_limits<float>::max();
  const std::pair<float, float> cases[] = {
      {kInf, kMax}, {-kInf, -kMax}, {std::numeric_limits<float>::quiet_NaN(), 0.0F},
      {kMax, kMax}, {-1.5F, -1.5F},
  };
  for (const auto& [size, stored] : cases) {
    HeaderInfo info;
    info.SizeX = size;
    // The negated size runs each case through the other sign as well: for +infinity, Y must become
    // the lowest finite float.
    info.SizeY = -size;
    info.SizeZ = size;
    const IndexRecord record =
        DecodeIndexRecord(EncodeIndexRecord(BuildIndexRecord("A", info, {})));
    // Compared as bits, so that a NaN has to become +0.0 and not -0.0, which an ordinary
    // comparison cannot tell apart.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(record.EntrySizeX), std::bit_cast<std::uint32_t>(stored))
        << size;
    // Compared by value, because in the NaN row the field holds +0.0 while -stored is -0.0: equal
    // numbers with different bits.
    EXPECT_EQ(record.EntrySizeY, -stored) << size;
    EXPECT_EQ(record.EntrySizeZ, stored) << size;
  }
}

TEST(IndexKeyTest, UpperCasesCutsToTwelveAndTrimsBlanks) {
  // Twelve blanks are how an empty name is stored, so they must give the same key as "".
  const std::pair<std::string, std::string> cases[] = {
      {"a100", "A100"},
      {"  A100  ", "A100"},
      {"", ""},
      {"            ", ""},
      {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKL"},
      {"ABCDEFGHIJK  Z", "ABCDEFGHIJK"},  // cut first: the blank at 12 then goes
      {" \xE9t\xE9", "\xC9T\xC9"},        // accented letters of the ANSI code page
      {"A\tB ", "A\tB"},                  // only blanks are trimmed
  };
  for (const auto& [name, key] : cases) EXPECT_EQ(IndexKey(name), key) << name;
}

TEST(IndexKeyTest, OrdersByUnsignedBytesWithPrefixesFirst) {
  // The order is by bytes, not by number: "A10" precedes "A2" because '1' is below '2'. "Z" before
  // 0xC9 holds only if bytes compare as unsigned.
  const std::pair<std::string, std::string> ascending[] = {
      {"", "A"}, {"A1", "A10"}, {"A10", "A2"}, {"A100", "B"}, {"Z", "\xC9"}, {"9", "A"},
  };
  for (const auto& [low, high] : ascending) {
    EXPECT_TRUE(IndexKeyLess(low, high)) << low << " < " << high;
    EXPECT_FALSE(IndexKeyLess(high, low)) << high << " < " << low;
  }
  // A key must not be less than itself: std::sort, which the merge test runs with this comparison,
  // requires a strict order.
  EXPECT_FALSE(IndexKeyLess("A1", "A1"));
}

}  // namespace
}  // namespace vexa

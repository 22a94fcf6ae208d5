/*
 * Small hand-written images pin the decoder's results and refusals, then the program's own
 * pictures go through it. All calls use the array overload, which takes the line count from the
 * array itself.
 */
#include "ui/xpm_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/pictures/program_to_machine_72x61.xpm"
#include "ui/pictures/vexa_icon_16.xpm"

namespace vexa {
namespace {

TEST(XpmImageTest, ReadsColoursAndTransparencyByTwoCharacterCodes) {
  // The code for None is two spaces, so "ab  cd" must split by position into red, transparent and
  // green, not at blanks. The third colour is in lower-case hex.
  const char* const xpm[] = {"3 2 3 2",      "   c None", "ab c #FF0000",
                             "cd c #00ff80", "ab  cd",    "cdabab"};
  Result<PixelImage> image = DecodeXpm(xpm);
  ASSERT_TRUE(image.ok()) << image.error().reason;
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->argb, (std::vector<std::uint32_t>{0xFFFF0000u, 0u, 0xFF00FF80u, 0xFF00FF80u,
                                                     0xFFFF0000u, 0xFFFF0000u}));
}

TEST(XpmImageTest, RefusesMalformedImages) {
  const char* const no_values[] = {"x y"};
  // Two rows are promised, so 1 + 1 + 2 = 4 lines are needed and 3 are given.
  const char* const too_few_rows[] = {"2 2 1 1", ". c #000000", ".."};
  // Here the line count is right, and only the row's length, 1 instead of 2, is wrong.
  const char* const short_row[] = {"2 1 1 1", ". c #000000", "."};
  const char* const unknown_pixel[] = {"2 1 1 1", ". c #000000", ".x"};
  const char* const bad_colour[] = {"1 1 1 1", ". c #00000G", "."};
  // The width is refused before the row is compared with it.
  const char* const huge[] = {"100000 1 1 1", ". c #000000", "."};
  EXPECT_FALSE(DecodeXpm(no_values).ok());
  EXPECT_FALSE(DecodeXpm(too_few_rows).ok());
  EXPECT_FALSE(DecodeXpm(short_row).ok());
  EXPECT_FALSE(DecodeXpm(unknown_pixel).ok());
  EXPECT_FALSE(DecodeXpm(bad_colour).ok());
  EXPECT_FALSE(DecodeXpm(huge).ok());
}

TEST(XpmImageTest, ReadsTheProgramsOwnPictures) {
  Result<PixelImage> picture = DecodeXpm(kProgramToMachine);
  ASSERT_TRUE(picture.ok()) << picture.error().reason;
  EXPECT_EQ(picture->width, 72);
  EXPECT_EQ(picture->height, 61);
  EXPECT_EQ(picture->argb.front(), 0xFFC0C0C0u);  // the light grey of the standard 16 colours
  Result<PixelImage> icon = DecodeXpm(kVexaIcon16);
  ASSERT_TRUE(icon.ok()) << icon.error().reason;
  EXPECT_EQ(icon->argb.size(), 16u * 16u);
}

}  // namespace
}  // namespace vexa

// The windows' contract (window_contract.h) as one suite, run against every toolkit: what the
// operator sees and does is the same whichever toolkit draws the windows. The places are
// literal pixels at 96 dots per inch (a twip is 1/15 of a pixel there), so that a wrong layout
// table or a wrong conversion from twips shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/window_contract.h"

namespace vexa::test {
namespace {

// The window has exactly these controls, each at its place.
void ExpectControls(WindowUnderTest& window, const std::vector<ControlOnScreen>& expected) {
  const std::vector<ControlOnScreen> controls = window.Controls();
  EXPECT_EQ(controls.size(), expected.size());
  for (const ControlOnScreen& want : expected) {
    auto found = std::find_if(controls.begin(), controls.end(),
                              [&](const ControlOnScreen& c) { return c.text == want.text; });
    if (found == controls.end()) {
      ADD_FAILURE() << "no control shows \"" << want.text << '"';
      continue;
    }
    EXPECT_EQ(found->place, want.place) << '"' << want.text << '"';
  }
}

TEST_P(WindowContractTest, TheScreenHas96DotsPerInch) {
  // The places below are for this resolution; each toolkit's driver fixes it.
  EXPECT_EQ(toolkit_->DotsPerInch(), std::make_pair(96.0, 96.0));
}

TEST_P(WindowContractTest, TheAboutBoxShowsItsTextsWhereTheLayoutPlacesThem) {
  ASSERT_EQ(toolkit_->DotsPerInch(), std::make_pair(96.0, 96.0));
  std::unique_ptr<AboutBoxUnderTest> about = toolkit_->MakeAboutBox(services_);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->Caption(), "About Vexa");
  EXPECT_EQ(about->InsideSize(), std::make_pair(382, 244));
  ExpectControls(*about, {
                             {"", {16, 16, 20, 20}},  // the icon
                             {"Vexa", {64, 16, 299, 24}},
                             {"Version 1.2.0", {64, 48, 261, 13}},
                             {"G-code import for Winner90", {24, 104, 331, 30}},
                             {"Warning: this program is protected by copyright law. Unauthorised "
                              "reproduction or distribution of this program, or of any part of "
                              "it, may bring civil and criminal penalties.",
                              {17, 151, 258, 79}},
                             {"OK", {288, 152, 84, 23}},
                             {"&System Info...", {288, 184, 83, 23}},
                         });
}

TEST_P(WindowContractTest, TheMainWindowShowsItsTextsWhereTheLayoutPlacesThem) {
  ASSERT_EQ(toolkit_->DotsPerInch(), std::make_pair(96.0, 96.0));
  std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(options_);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Caption(), "Vexa");
  EXPECT_EQ(main->InsideSize(), std::make_pair(329, 157));
  // On screen the options stand in the order hide, show, show and pause; 1540 twips round to
  // 103 pixels.
  ExpectControls(*main, {
                            {"Hide Winner90 Editor", {128, 80, 153, 17}},
                            {"Show Winner90 Editor", {128, 103, 153, 17}},
                            {"Show Winner90 Editor and pause", {128, 120, 185, 25}},
                            {"Version 1.2", {8, 48, 289, 25}},
                            {"", {16, 80, 76, 65}},  // the picture
                        });
}

TEST_P(WindowContractTest, EachModeHasItsOwnOptionWithItsCaptionAndPlace) {
  ASSERT_EQ(toolkit_->DotsPerInch(), std::make_pair(96.0, 96.0));
  std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(options_);
  ASSERT_NE(main, nullptr);
  struct Case {
    EditorMode mode;
    std::string text;
    PixelBox place;
  };
  for (const Case& c :
       {Case{EditorMode::kHide, "Hide Winner90 Editor", {128, 80, 153, 17}},
        Case{EditorMode::kShow, "Show Winner90 Editor", {128, 103, 153, 17}},
        Case{EditorMode::kShowAndPause, "Show Winner90 Editor and pause", {128, 120, 185, 25}}}) {
    const ControlOnScreen option = main->Option(c.mode);
    EXPECT_EQ(option.text, c.text) << c.text;
    EXPECT_EQ(option.place, c.place) << c.text;
  }
}

TEST_P(WindowContractTest, ChoosingAnOptionSelectsAndStoresItAtOnce) {
  for (std::size_t index = 0; index < kEditorModeOptions.size(); ++index) {
    const EditorMode mode = kEditorModeOptions[index];
    options_.Select(kEditorModeOptions[(index + 1) % kEditorModeOptions.size()]);
    std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(options_);
    ASSERT_NE(main, nullptr);
    stored_.clear();

    main->ClickOption(mode);

    EXPECT_EQ(stored_, std::vector<EditorMode>{mode}) << index;
    EXPECT_EQ(options_.Selected(), mode) << index;
    EXPECT_EQ(CheckedOption(*main), mode) << index;
  }
}

TEST_P(WindowContractTest, ChoosingTheSelectedOptionAgainStoresNothing) {
  options_.Select(EditorMode::kHide);
  std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(options_);
  ASSERT_NE(main, nullptr);
  stored_.clear();
  main->ClickOption(EditorMode::kHide);
  EXPECT_TRUE(stored_.empty());
  EXPECT_EQ(options_.Selected(), EditorMode::kHide);
  EXPECT_EQ(CheckedOption(*main), EditorMode::kHide);
}

TEST_P(WindowContractTest, TheMainWindowShowsTheSelectionMadeBeforeAndAfterItWasMade) {
  {
    options_.Select(EditorMode::kShow);
    std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(options_);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(CheckedOption(*main), EditorMode::kShow);
  }
  EditorModeOptions fresh;  // no selection yet, as before start-up restores one
  fresh.SetChangeHandler([this](EditorMode mode) { stored_.push_back(mode); });
  std::unique_ptr<MainWindowUnderTest> main = toolkit_->MakeMainWindow(fresh);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CheckedOption(*main), std::nullopt);
  stored_.clear();
  fresh.Select(EditorMode::kShowAndPause);  // as start-up's restore does
  EXPECT_EQ(CheckedOption(*main), EditorMode::kShowAndPause);
  // Stored once: showing the selection is no second choice.
  EXPECT_EQ(stored_, std::vector<EditorMode>{EditorMode::kShowAndPause});
  fresh.Select(EditorMode::kShow);
  EXPECT_EQ(CheckedOption(*main), EditorMode::kShow);
  main.reset();
  fresh.Select(EditorMode::kHide);  // no window shows it now
  EXPECT_EQ(fresh.Selected(), EditorMode::kHide);
}

TEST_P(WindowContractTest, EnterAndEscapeCloseTheAboutBoxOtherKeysDoNot) {
  struct Case {
    WindowKey key;
    bool closes;
  };
  for (const Case& c : {Case{WindowKey::kReturn, true}, Case{WindowKey::kKeypadEnter, true},
                        Case{WindowKey::kEscape, true}, Case{WindowKey::kLetterA, false}}) {
    std::unique_ptr<AboutBoxUnderTest> about = toolkit_->MakeAboutBox(services_);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->StaysOpenAfter(c.key), !c.closes) << c.key;
    EXPECT_TRUE(platform::fake::EventsOf<platform::fake::MessageShown>(fake_.log).empty())
        << c.key;  // Enter pressed OK, not System Info
  }
}

}  // namespace
}  // namespace vexa::test

/*
 * Checks message boxes by running them for real: the icon, buttons, default button, caption, text
 * and answer for a given style. A shown box blocks its caller in an event loop of its own, so the
 * shared helper queues a callback beforehand. That callback runs inside the loop, copies what the
 * box looks like and then closes it by a click or a key. Each test makes its offscreen application
 * first and compares the copy and the returned answer afterwards.
 */
#include "platform/qt/qt_message_box.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/fake/fake_platform.h"
#include "testing/offscreen_app.h"

namespace vexa::platform::qt {
namespace {

// What the box looked like while it was up.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  std::vector<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton default_button = QMessageBox::NoButton;
};

// Shows a box; once it is up, records it and lets answer close it.
std::pair<int, SeenBox> ShowAndAnswer(std::string_view text, std::string_view caption, int style,
                                      std::function<void(QMessageBox&)> answer) {
  fake::EventLog log;
  // Stands behind the real boxes and logs to the event log, so a box that took the fallback route
  // would leave a trace there.
  fake::FakeMessageBoxes fallback(log);
  fake::FakeDisplay display;
  display.present = true;
  QtMessageBoxes boxes(fallback, display);
  SeenBox seen;
  // Queued before Show, because Show does not return while the box is up; the zero delay makes it
  // run once the box's event loop turns.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    // Copied before answer runs: the box is a local of Show and is gone when Show returns.
    seen = {box->windowTitle(),
            box->text(),
            box->icon(),
            {},
            box->standardButton(box->defaultButton())};
    for (QAbstractButton* button : box->buttons()) {
      seen.buttons.push_back(box->standardButton(button));
    }
    answer(*box);
  });
  int chosen = boxes.Show(text, caption, style);
  // An empty log proves that the answer came from a real box and not from the fallback.
  EXPECT_TRUE(fake::EventsOf<fake::MessageShown>(log).empty());
  return {chosen, seen};
}

// The box must have the button which: button() gives null for one that was not added.
void Click(QMessageBox& box, QMessageBox::StandardButton which) { box.button(which)->click(); }

// One style with what it must produce; the front of buttons also serves as the expected default
// button.
struct StyleCase {
  int style;
  QMessageBox::Icon icon;
  std::vector<QMessageBox::StandardButton> buttons;
  QMessageBox::StandardButton click;
  int answer;
};

// Icon and buttons are separate parts of the style: kYesNo alone gives both buttons with no icon,
// and adding kQuestion changes just the icon.
TEST(QtMessageBoxes, IconButtonsAndAnswerFollowTheStyle) {
  test::OffscreenApp app;
  const StyleCase cases[] = {
      {box::kOkOnly, QMessageBox::NoIcon, {QMessageBox::Ok}, QMessageBox::Ok, box::kAnswerOk},
      {box::kCritical, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, box::kAnswerOk},
      {box::kExclamation, QMessageBox::Warning, {QMessageBox::Ok}, QMessageBox::Ok, box::kAnswerOk},
      {box::kInformation,
       QMessageBox::Information,
       {QMessageBox::Ok},
       QMessageBox::Ok,
       box::kAnswerOk},
      {box::kYesNo | box::kQuestion,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::Yes,
       box::kAnswerYes},
      {box::kYesNo | box::kQuestion,
       QMessageBox::Question,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::No,
       box::kAnswerNo},
      {box::kYesNo,
       QMessageBox::NoIcon,
       {QMessageBox::Yes, QMessageBox::No},
       QMessageBox::No,
       box::kAnswerNo},
  };
  for (const StyleCase& c : cases) {
    auto [answer, seen] =
        ShowAndAnswer("text", "Vexa", c.style, [&](QMessageBox& box) { Click(box, c.click); });
    EXPECT_EQ(answer, c.answer) << c.style;
    EXPECT_EQ(seen.icon, c.icon) << c.style;
    EXPECT_EQ(seen.buttons, c.buttons) << c.style;
    // The default stays the first button whichever one is clicked, so it is Yes even in the rows
    // that answer No.
    EXPECT_EQ(seen.default_button, c.buttons.front()) << c.style;
  }
}

// With two buttons the last is No; with a single OK the last is also the first, so Escape answers
// OK.
TEST(QtMessageBoxes, EscapeAnswersAsTheLastButton) {
  test::OffscreenApp app;
  for (int style : {box::kYesNo | box::kQuestion, box::kOkOnly}) {
    auto [answer, seen] = ShowAndAnswer(
        "text", "Vexa", style, [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(answer, style == box::kOkOnly ? box::kAnswerOk : box::kAnswerNo) << style;
  }
}

// In the caption, byte E9 becomes é and byte 80 becomes the euro sign. In the text, CR LF shrinks
// to one LF, the lone CR turns into LF, and the double blank stays.
TEST(QtMessageBoxes, CaptionAndTextInTheAnsiCodePageWithTheirLineBreaks) {
  test::OffscreenApp app;
  auto [answer, seen] =
      ShowAndAnswer("File Error  (53) 3BRACKET\r\nLine two\rthree", "Caf\xE9 \x80", box::kCritical,
                    [](QMessageBox& box) { Click(box, QMessageBox::Ok); });
  EXPECT_EQ(seen.title, QString::fromUtf8("Caf\u00e9 \u20ac"));
  EXPECT_EQ(seen.text, "File Error  (53) 3BRACKET\nLine two\nthree");
}

}  // namespace
}  // namespace vexa::platform::qt

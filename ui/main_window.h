#pragma once
// The main window Form1: the three editor-mode options HideW90, a picture and the version. It
// shows the options' model as it stands and stores every choice of the operator at once,
// through the model's change handler.

#include <QWidget>
#include <array>

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace vexa {

struct Context;

inline constexpr const char* kMainWindowCaption = "Vexa";

class MainWindow : public QWidget {
 public:
  explicit MainWindow(Context& ctx);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The option of EditorMode index (0 show, 1 hide, 2 show and pause).
  QRadioButton& HideW90(int index) const { return *options_.at(static_cast<std::size_t>(index)); }
  QLabel& Picture1() const { return *picture_; }
  QLabel& Label2() const { return *version_; }

 private:
  void PlaceControls();
  // Checks the option the model selected, without taking it for a choice of the operator.
  void ShowSelection(int index);
  void OnOptionToggled(int index, bool checked);

  Context& ctx_;
  QButtonGroup* group_;
  std::array<QRadioButton*, 3> options_{};
  QLabel* picture_;
  QLabel* version_;
};

}  // namespace vexa

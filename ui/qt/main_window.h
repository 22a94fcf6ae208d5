#pragma once
// The main window: the three editor-mode options, a picture and the version. It
// shows the options' model as it stands and stores every choice of the operator at once,
// through the model's change handler.

#include <QWidget>
#include <array>

#include "ui/editor_mode_options.h"

class QButtonGroup;
class QLabel;
class QRadioButton;

namespace vexa {

inline constexpr const char* kMainWindowCaption = "Vexa";

class MainWindow : public QWidget {
 public:
  explicit MainWindow(EditorModeOptions& options);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The option of a mode, or of an option index (0 show, 1 hide, 2 show and pause).
  QRadioButton& ModeOption(EditorMode mode) const { return ModeOption(OptionIndex(mode)); }
  QRadioButton& ModeOption(std::size_t index) const {
    return *buttons_.at(static_cast<std::size_t>(index));
  }
  QLabel& Picture() const { return *picture_; }
  QLabel& VersionLabel() const { return *version_; }

 private:
  void PlaceControls();
  // Checks the option the model selected, without taking it for a choice of the operator.
  void ShowSelection(EditorMode mode);
  void OnOptionToggled(int index, bool checked);

  EditorModeOptions& options_;
  QButtonGroup* group_;
  std::array<QRadioButton*, 3> buttons_{};
  QLabel* picture_;
  QLabel* version_;
};

}  // namespace vexa

// FormState: the main window's controls in memory. It starts in the window's design-time
// state (texts, items, checks, page 4 open) from the layout table, as the window is before
// FormCreate runs. Tests and kvorcfg drive the window's code through it; what a user would do
// is a setter followed by the handler that the window would call.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace kvor {

class FormState final : public Controls {
 public:
  // `decimalSeparator`: the locale's separator that the display writes and the validation reads.
  explicit FormState(std::string decimalSeparator = ",");

  std::string Caption() const override { return caption_; }
  void SetCaption(std::string_view text) override { caption_ = text; }
  std::string DecimalSeparator() const override { return decimalSeparator_; }
  void SetDecimalSeparator(std::string separator) { decimalSeparator_ = std::move(separator); }

  std::string Text(Control c) const override;
  void SetText(Control c, std::string_view text) override;
  int ItemIndex(Control c) const override;
  void SetItemIndex(Control c, int index) override;
  std::vector<std::string> Items(Control c) const override;
  void SetItems(Control c, std::span<const std::string> items) override;
  bool Checked(Control c) const override;
  void SetChecked(Control c, bool checked) override;
  bool Enabled(Control c) const override;
  void SetEnabled(Control c, bool enabled) override;
  std::string Hint(Control c) const override;
  void SetHint(Control c, std::string_view text) override;
  void SelectAll(Control c) override;
  std::string SelectedText(Control c) const override;
  Control Focused() const override { return focused_; }
  void SetFocus(Control c) override;
  int ActivePage() const override { return activePage_; }
  void SetActivePage(int page) override;
  Picture ShownPicture() const override { return picture_; }
  void ShowPicture(Picture picture) override { picture_ = picture; }
  bool Timer1Running() const override { return timerRunning_; }
  void StartTimer1() override { timerRunning_ = true; }
  void StopTimer1() override { timerRunning_ = false; }
  void ErrorSound() override { ++errorSounds_; }
  void ShowBalloon(Control at, BalloonKind kind, std::string_view title,
                   std::string_view text) override;
  void HideBalloon(Control at) override;
  bool Marked(Control c) const override { return At(c).marked; }
  void SetMarked(Control c, bool marked) override { At(c).marked = marked; }

  // How often the error sound has played.
  int ErrorSoundCount() const { return errorSounds_; }

  // The balloon on show, if any.
  struct Balloon {
    Control at;
    BalloonKind kind;
    std::string title;
    std::string text;
  };
  const std::optional<Balloon>& ShownBalloon() const { return balloon_; }

 private:
  struct State {
    std::string text;
    std::vector<std::string> items;
    int index = -1;
    bool checked = false;
    bool enabled = true;
    bool selected = false;  // the whole text
    std::string hint;
    bool marked = false;
  };
  State& At(Control c);
  const State& At(Control c) const;

  std::vector<State> states_;
  std::string caption_;
  std::string decimalSeparator_;
  Control focused_ = Control::None;
  int activePage_ = 0;
  Picture picture_ = Picture::None;
  bool timerRunning_ = false;
  int errorSounds_ = 0;
  std::optional<Balloon> balloon_;
};

}  // namespace kvor

// What the window's tests share: readable control names in failure messages, and dialogs that
// answer from a script instead of a human.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/Controls.h"

namespace kvor {

// GoogleTest prints a Control by its name.
inline void PrintTo(Control c, std::ostream* os) {
  *os << (c == Control::None ? "None" : ControlName(c));
}

// The modal parts of the window, answered from queues; a question with no answer queued is a
// test failure (and is answered "cancel" / "No").
class ScriptedDialogs final : public WindowDialogs {
 public:
  std::deque<std::optional<std::filesystem::path>> openAnswers;
  std::deque<std::optional<std::filesystem::path>> saveAnswers;
  std::deque<bool> yesNoAnswers;

  std::vector<std::string> questions;  // every Yes/No question asked
  std::vector<std::string> errors;     // every message box shown
  int beeps = 0;

  std::optional<std::filesystem::path> RunOpenDialog() override { return Next(openAnswers, "open dialog"); }
  std::optional<std::filesystem::path> RunSaveDialog() override { return Next(saveAnswers, "save dialog"); }
  bool AskYesNo(std::string_view question) override {
    questions.emplace_back(question);
    if (yesNoAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      return false;
    }
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
  }
  void Beep() override { ++beeps; }
  void ShowError(std::string_view message) override { errors.emplace_back(message); }

 private:
  static std::optional<std::filesystem::path> Next(std::deque<std::optional<std::filesystem::path>>& q,
                                                   const char* what) {
    if (q.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return std::nullopt;
    }
    auto answer = q.front();
    q.pop_front();
    return answer;
  }
};

}  // namespace kvor

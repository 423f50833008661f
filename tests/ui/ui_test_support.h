// What the window's tests share: readable control names in failure messages, and dialogs that
// answer from a script instead of a human.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <vector>

#include "record/SendRecord.h"
#include "ui/Controls.h"
#include "ui/ValueState.h"
#include "ui/SendWords.h"

namespace kvor {

// A valid sensor id from a family code and a 48-bit serial number, its check byte computed bit
// by bit (1-Wire CRC-8, reflected polynomial 0x8C), independent of the program's table.
inline std::uint64_t ValidSensorId(std::uint8_t family, std::uint64_t serial) {
  const std::uint64_t body = std::uint64_t{family} << 56 | (serial & 0xFFFFFFFFFFFFULL) << 8;
  std::uint8_t crc = 0;
  for (int i = 7; i >= 1; --i) {
    std::uint8_t byte = static_cast<std::uint8_t>(body >> (8 * i));
    for (int bit = 0; bit < 8; ++bit) {
      const bool mix = ((crc ^ byte) & 1) != 0;
      crc = static_cast<std::uint8_t>(crc >> 1);
      if (mix) crc ^= 0x8C;
      byte = static_cast<std::uint8_t>(byte >> 1);
    }
  }
  return body | crc;
}

// 16 upper-case hexadecimal digits.
inline std::string HexId(std::uint64_t id) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(id));
  return text;
}

// GoogleTest prints a Control by its name.
inline void PrintTo(Control c, std::ostream* os) {
  *os << (c == Control::None ? "None" : ControlName(c));
}

// While it lives, the record of the sends that the window reads and writes is a folder of its
// own, empty at first, and what the window knew of the sends before is forgotten.
class OwnRecordOfSends {
 public:
  OwnRecordOfSends() {
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100 && root_.empty(); ++i) {
      const std::filesystem::path candidate = base / ("kvor-sends-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) root_ = candidate;
    }
    EXPECT_FALSE(root_.empty());
    const std::u8string folder = (root_ / "kvor-configurator" / "sends").u8string();
    folder_.assign(folder.begin(), folder.end());
    UseRecordFolder(folder_);
    TakeSendRecord({});
  }
  ~OwnRecordOfSends() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    UseRecordFolder(RecordFolder());
    TakeSendRecord({});
  }
  OwnRecordOfSends(const OwnRecordOfSends&) = delete;
  OwnRecordOfSends& operator=(const OwnRecordOfSends&) = delete;
  const std::string& Folder() const { return folder_; }

 private:
  std::filesystem::path root_;
  std::string folder_;
};

// The modal parts of the window, answered from queues; a question with no answer queued is a
// test failure (and is answered "cancel" / "No").
class ScriptedDialogs final : public WindowDialogs {
 public:
  std::deque<std::optional<std::filesystem::path>> openAnswers;
  std::deque<std::optional<std::filesystem::path>> saveAnswers;
  std::deque<bool> yesNoAnswers;
  std::deque<SaveChoice> saveChangesAnswers;
  std::deque<std::optional<std::size_t>> chooseAnswers;  // the row of the question which controller

  std::vector<std::string> questions;  // every question asked (Yes/No, and whether to save)
  std::vector<std::string> errors;     // every error message box shown
  std::vector<std::string> notices;    // every message box that only tells
  std::vector<std::vector<std::string>> choices;  // the rows of every question which controller
  int beeps = 0;

  // Where each file dialog was asked to start.
  std::vector<std::filesystem::path> openStarts;
  std::vector<std::filesystem::path> saveStarts;

  std::optional<std::filesystem::path> RunOpenDialog(const std::filesystem::path& start) override {
    openStarts.push_back(start);
    return Next(openAnswers, "open dialog");
  }
  std::optional<std::filesystem::path> RunSaveDialog(const std::filesystem::path& start) override {
    saveStarts.push_back(start);
    return Next(saveAnswers, "save dialog");
  }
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
  SaveChoice AskSaveChanges(std::string_view question) override {
    questions.emplace_back(question);
    if (saveChangesAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      return SaveChoice::Cancel;
    }
    const SaveChoice choice = saveChangesAnswers.front();
    saveChangesAnswers.pop_front();
    return choice;
  }
  std::optional<std::size_t> ChooseController(std::string_view question,
                                              std::span<const std::string> rows) override {
    EXPECT_EQ(question, kChooseControllerQuestion);
    choices.emplace_back(rows.begin(), rows.end());
    if (chooseAnswers.empty()) {
      ADD_FAILURE() << "unexpected question which controller";
      return std::nullopt;
    }
    const std::optional<std::size_t> row = chooseAnswers.front();
    chooseAnswers.pop_front();
    return row;
  }
  void Beep() override { ++beeps; }
  void ShowError(std::string_view message) override { errors.emplace_back(message); }
  void ShowNotice(std::string_view message) override { notices.emplace_back(message); }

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

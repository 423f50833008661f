// libFuzzer target for the start-values file: any text as its content. Every value it gives
// is one that the window itself would take as it is, and every unusable line is reported
// without repeating what may be a password.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Codepage.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"

namespace {

using namespace kvor;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "start_values_fuzz: %s\n", what);
  std::abort();
}

template <std::size_t N>
void CheckTaken(const std::array<std::uint8_t, N>& field, const std::array<std::uint8_t, N>& builtIn, std::size_t n) {
  if (field == builtIn) return;
  // What the window makes of the same text, typed into its box.
  const std::string text = Cp1251ToUtf8UpToZero(field.data(), N);
  std::array<std::uint8_t, N> typed = builtIn;
  if (!StoreText(text, typed.data(), n)) Fail("a start value that the window refuses");
  std::array<std::uint8_t, N> expected{};
  std::memcpy(expected.data(), typed.data(), n);
  std::array<std::uint8_t, N> got{};
  std::memcpy(got.data(), field.data(), n);
  if (got != expected) Fail("a start value that the window would store otherwise");
  for (std::size_t i = n; i < N; ++i) {
    if (field[i] != 0) Fail("a start value with bytes behind its characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> warnings;
  const MqtGroup m = ParseMqtStartValues(text, &warnings);
  const MqtGroup b = BuiltInMqtStartValues();
  CheckTaken(m.mqlw, b.mqlw, kShortTextChars);
  CheckTaken(m.mqpw, b.mqpw, kShortTextChars);
  CheckTaken(m.mqlm, b.mqlm, kShortTextChars);
  CheckTaken(m.mqpm, b.mqpm, kShortTextChars);
  CheckTaken(m.mqsr, b.mqsr, kServerTextChars);
  // A value is never repeated in a warning (nor a line without a key, which may be a password
  // typed alone). Checked for the words of letters and digits long enough that no text of the
  // program's own could hold them.
  std::vector<std::string_view> secrets;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t eq = line.find('=');
    std::string_view key = eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
    std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
    while (!key.empty() && (key.front() == ' ' || key.front() == '\t')) key.remove_prefix(1);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    const auto word = [](std::string_view w) {
      bool ok = w.size() >= 6;
      for (const char c : w) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
      return ok;
    };
    if (word(value)) secrets.push_back(value);
    if (word(key)) secrets.push_back(key);
  }
  for (const std::string& w : warnings) {
    for (const std::string_view secret : secrets) {
      if (w.find(secret) != std::string::npos) Fail("a warning repeats a value of the file");
    }
  }
  return 0;
}

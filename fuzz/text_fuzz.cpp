// libFuzzer target for the text checks of the window: the Wi-Fi/MQTT texts and the location
// names, from any bytes (UTF-8 or not). What is stored must keep to the field's rules, and a
// stored value shown and taken again must give the same bytes.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Codepage.h"
#include "settings/Def_global.h"
#include "ui/Edit_to_data.h"

namespace {

using namespace kvor;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "text_fuzz: %s\n", what);
  std::abort();
}

void CheckText(std::string_view text, std::size_t n) {
  std::array<std::uint8_t, kServerTextBytes> field{};
  field.fill(0xA5);  // the bytes behind the n are left as they are
  const bool taken = StoreText(text, field.data(), n);
  for (std::size_t i = n; i < field.size(); ++i) {
    if (field[i] != 0xA5) Fail("a text wrote behind its characters");
  }
  if (!taken) return;
  std::size_t length = 0;
  while (length < n && field[length] != 0) ++length;
  for (std::size_t i = 0; i < length; ++i) {
    if (!IsMqtTextCharacter(field[i])) Fail("a taken text holds a refused byte");
  }
  for (std::size_t i = length; i < n; ++i) {
    if (field[i] != 0) Fail("a taken text is not followed by zeros");
  }
  // As the window shows it, and taken again.
  const std::string shown = Cp1251ToUtf8UpToZero(field.data(), n);
  std::array<std::uint8_t, kServerTextBytes> again{};
  again.fill(0xA5);
  if (!StoreText(shown, again.data(), n)) Fail("a shown text is refused");
  if (std::memcmp(again.data(), field.data(), n) != 0) Fail("a text shown and taken again differs");
}

void CheckName(std::string_view text) {
  LocationName name{};
  StoreLocationName(text, name);
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    if (name[i] < 32) Fail("a name holds a control byte");
  }
  const std::string shown = Cp1251ToUtf8(std::span(name.data(), kNameBytes));
  LocationName again{};
  StoreLocationName(shown, again);
  if (std::memcmp(again.data(), name.data(), kNameBytes) != 0) Fail("a name shown and taken again differs");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // What an edit box can hold: a text up to its first zero character.
  std::string_view text(reinterpret_cast<const char*>(data), size);
  text = text.substr(0, text.find('\0'));
  CheckText(text, kShortTextChars);
  CheckText(text, kServerTextChars);
  CheckName(text);
  // The code page conversion never grows a character into more than one byte.
  if (Utf8ToCp1251(text).size() > text.size()) Fail("the code page conversion grew");
  return 0;
}

// libFuzzer target for the typed-number and port parsers: any text, read with either decimal
// separator. A number that is read and stored must show and be read again as the same stored
// value, for every scale and range a field has, and the calculator's conversion must not fail.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/Limits.h"
#include "ui/From_data_to_edit.h"
#include "ui/NumberText.h"

namespace {

using namespace kvor;

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "number_fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

constexpr Range kRanges[] = {{0, 1500}, {-150, 150}, {-9, 9}, {1, 65000}, {0, 65000}, {300, 2500}, {1, 9999}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses the separator of the locale: a comma or a point.
  const std::string separator = (data[0] & 1) ? "," : ".";
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  if (const auto number = ReadNumber(text, separator)) {
    (void)ToFloat(*number);
    for (int digits = 0; digits <= 3; ++digits) {
      const ScaledNumber scaled = Scale(*number, digits);
      if (scaled.Compare(scaled.Truncated()) < 0 && !scaled.negative) Fail("truncation above the value", text);
      for (const Range& range : kRanges) {
        const std::int64_t stored = ClampTruncate(scaled, range);
        if (!range.Contains(stored)) Fail("stored value outside its range", text);
        // Shown as the display shows it and typed again: the same stored value.
        const std::string shown = FormatScaled(stored, digits, separator);
        const auto again = ReadNumber(shown, separator);
        if (!again) Fail("a shown value is no number", shown);
        if (ClampTruncate(Scale(*again, digits), range) != stored) Fail("show and take changed the value", shown);
      }
    }
  }
  if (const auto port = ReadPort(text)) {
    const auto again = ReadPort(std::to_string(*port));
    if (!again || *again != *port) Fail("a port shown and read again differs", text);
  }
  return 0;
}

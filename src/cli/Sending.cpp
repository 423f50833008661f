#include "cli/Sending.h"

#include "cli/Fields.h"
#include "ui/Layout.h"

namespace kvor::cli {

std::optional<int> TabOption(const ParsedArgs& a) {
  const std::optional<std::string> text = a.Value("--tab");
  if (!text) return std::nullopt;
  const std::optional<long long> k = ParseWhole(*text);
  if (!k) Usage("--tab: нужен номер вкладки от 0 до 8, а не " + Quote(*text));
  // A tab that doesn't exist sends nothing, whatever its number.
  return *k >= 0 && *k < kPageCount ? static_cast<int>(*k) : -1;
}

}  // namespace kvor::cli

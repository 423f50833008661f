#include "configfile/Savetofile.h"

#include <array>

#include "configfile/Sections.h"
#include "configfile/Tegi.h"

namespace kvor {

namespace {

constexpr std::uint8_t kCr = 0x0D;

void Append(std::vector<std::uint8_t>& out, const char* text, std::size_t n) {
  out.insert(out.end(), reinterpret_cast<const std::uint8_t*>(text), reinterpret_cast<const std::uint8_t*>(text) + n);
}

// One section from its table: the digit of `number` goes into the section's template, the
// digits of romx and heux into theirs.
void WriteSection(std::vector<std::uint8_t>& out, const ControllerSettings& s, Group group, int number) {
  const FileSection& section = SectionOf(group);
  const void* record = SectionRecord(s, {group, number});
  const Tegi::OpeningTag opening = Tegi::SectionOpening(section.tmpl, number);
  Append(out, opening.data(), opening.size());
  out.push_back(kCr);
  std::array<std::uint8_t, kServerTextBytes> value{};
  for (const FileField& f : section.fields) {
    GetBytes(record, f.field, value.data(), f.width);
    WriteField(out, Tegi::FieldOpening(f.tag, f.digit).data(), value.data(), f.width);
  }
  const Tegi::ClosingTag closing = Tegi::SectionClosing(section.tmpl, number);
  Append(out, closing.data(), closing.size());
  out.push_back(kCr);
  out.push_back(kCr);
}

}  // namespace

void WriteField(std::vector<std::uint8_t>& out, const char* tag, const std::uint8_t* value, std::size_t width) {
  Append(out, tag, Tegi::kOpeningBytes);
  out.insert(out.end(), value, value + width);
  Append(out, "[/", 2);
  Append(out, tag + 1, Tegi::kOpeningBytes - 1);
  out.push_back(kCr);
}

void WriteTch(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::TCH, 0); }
void WriteFst(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::FST, 0); }
void WriteHea(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::HEA, 0); }
void WriteDis(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::DIS, 0); }
void WriteOt(std::vector<std::uint8_t>& out, const ControllerSettings& s, int series) {
  WriteSection(out, s, Group::OT, series);
}
void WriteDo(std::vector<std::uint8_t>& out, const ControllerSettings& s, int output) {
  WriteSection(out, s, Group::DO, output);
}
void WriteDi(std::vector<std::uint8_t>& out, const ControllerSettings& s, int input) {
  WriteSection(out, s, Group::DI, input);
}
void WritePer(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::PER, 0); }
void WritePsk(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::PSK, 0); }
void WritePsa(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::PSA, 0); }
void WritePid(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::PID, 0); }
void WriteMqt(std::vector<std::uint8_t>& out, const ControllerSettings& s) { WriteSection(out, s, Group::MQT, 0); }

std::vector<std::uint8_t> WriteConfigImage(const ControllerSettings& s) {
  std::vector<std::uint8_t> out;
  out.reserve(FileBytes());
  WriteTch(out, s);
  WriteFst(out, s);
  WriteHea(out, s);
  WriteDis(out, s);
  for (int n = 1; n <= kSeriesCount; ++n) WriteOt(out, s, n);
  for (int n = 1; n <= kOutputCount; ++n) WriteDo(out, s, n);
  for (int n = 1; n <= kInputCount; ++n) WriteDi(out, s, n);
  WritePer(out, s);
  WritePsk(out, s);
  WritePsa(out, s);
  WritePid(out, s);
  WriteMqt(out, s);
  return out;
}

bool WriteConfig(std::FILE* file, const ControllerSettings& s) {
  if (!file) return false;
  const std::vector<std::uint8_t> image = WriteConfigImage(s);
  return std::fwrite(image.data(), 1, image.size(), file) == image.size();
}

bool WriteConfig(std::FILE* file) { return WriteConfig(file, Settings); }

}  // namespace kvor

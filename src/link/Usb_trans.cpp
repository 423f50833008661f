/*
 * Converts the text that passes between a device and the user: UTF-16 device strings into code
 * page 1251 or UTF-8, and link errors into Russian messages. HIDLibrary compares names in their
 * 8-bit form and converts them to UTF-8 only afterwards, for display. The functions keep no state.
 */
#include "link/Usb_trans.h"

#include <cstdint>
#include <span>
#include <string>

#include "platform/Codepage.h"

namespace kvor {

// Yields one byte per code unit, so the size of the result is the number of units read. U+0416,
// for example, becomes the byte 0xC6.
std::string DeviceStringTo8Bit(const char16_t* text, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units && text[i] != u'\0'; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';  // half of a pair: outside code page 1251 anyway
    } else {
      // The code page conversion takes UTF-8, so the character goes through it first.
      std::string utf8;
      AppendUtf8(utf8, c);
      for (std::uint8_t b : Utf8ToCp1251(utf8)) out += static_cast<char>(b);
    }
  }
  return out;
}

std::string DeviceStringToUtf8(const char16_t* text, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units && text[i] != u'\0'; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the increment also consumes the low
      // half.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // UTF-8 has no valid form for a lone surrogate.
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::string DeviceNameToUtf8(const std::string& name) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  return Cp1251ToUtf8(std::span(bytes, name.size()));
}

// The texts are literals, so callers may keep the pointer. Without a default label, compilers can
// warn when a new LinkError has no text.
const char* LinkErrorText(LinkError error) {
  switch (error) {
    case LinkError::None: return "";
    case LinkError::NoDevice: return "Контроллер не найден";
    case LinkError::AccessDenied: return "Нет доступа к устройству";
    case LinkError::DeviceBusy: return "Устройство занято другой программой";
    case LinkError::ReportRefused: return "Контроллер не принял данные";
    case LinkError::LibraryUnavailable: return "Библиотека HID недоступна";
    case LinkError::Unplugged: return "Контроллер отключён во время отправки";
    case LinkError::NoAnswer: return "Контроллер не отвечает";
    case LinkError::NotChosen: return "Контроллер не выбран";
  }
  return "";
}

// Same wording as LinkErrorText but for the lower-case first letter; change the two together.
const char* LinkErrorShortText(LinkError error) {
  switch (error) {
    case LinkError::None: return "";
    case LinkError::NoDevice: return "контроллер не найден";
    case LinkError::AccessDenied: return "нет доступа к устройству";
    case LinkError::DeviceBusy: return "устройство занято другой программой";
    case LinkError::ReportRefused: return "контроллер не принял данные";
    case LinkError::LibraryUnavailable: return "библиотека HID недоступна";
    case LinkError::Unplugged: return "контроллер отключён во время отправки";
    case LinkError::NoAnswer: return "контроллер не отвечает";
    case LinkError::NotChosen: return "контроллер не выбран";
  }
  return "";
}

}  // namespace kvor

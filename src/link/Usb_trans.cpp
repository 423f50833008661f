#include "link/Usb_trans.h"

#include <string>

#include "platform/Codepage.h"

namespace kvor {

std::string DeviceStringTo8Bit(const char16_t* text, std::size_t units) {
  std::string out;
  for (std::size_t i = 0; i < units && text[i] != u'\0'; ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out += '?';  // half of a pair: outside code page 1251 anyway
    } else {
      std::string utf8;
      AppendUtf8(utf8, c);
      for (std::uint8_t b : Utf8ToCp1251(utf8)) out += static_cast<char>(b);
    }
  }
  return out;
}

const char* LinkErrorText(LinkError error) {
  switch (error) {
    case LinkError::None: return "";
    case LinkError::NoDevice: return "Контроллер не найден";
    case LinkError::AccessDenied: return "Нет доступа к устройству";
    case LinkError::DeviceBusy: return "Устройство занято другой программой";
    case LinkError::ReportRefused: return "Контроллер не принял данные";
    case LinkError::LibraryUnavailable: return "Библиотека HID недоступна";
  }
  return "";
}

const char* LinkErrorShortText(LinkError error) {
  switch (error) {
    case LinkError::None: return "";
    case LinkError::NoDevice: return "контроллер не найден";
    case LinkError::AccessDenied: return "нет доступа к устройству";
    case LinkError::DeviceBusy: return "устройство занято другой программой";
    case LinkError::ReportRefused: return "контроллер не принял данные";
    case LinkError::LibraryUnavailable: return "библиотека HID недоступна";
  }
  return "";
}

}  // namespace kvor

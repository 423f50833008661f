// The configurator's window program.
#include <QIcon>

#include "settings/Def_global.h"
#include "ui/qt/Application.h"
#include "ui/qt/Kvor_config.h"

#if __has_include("link/Usb_trans.h")
#include "link/Sender_to_kvor.h"
#define KVOR_HID_ACCESS 1
#endif

int main(int argc, char** argv) {
#if defined(KVOR_HID_ACCESS)
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
#endif
  kvor::KvorApplication app(argc, argv);
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kvor-configurator")));
  QGuiApplication::setDesktopFileName(QStringLiteral("kvor-configurator"));

  try {
    kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.show();
    QApplication::exec();
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}

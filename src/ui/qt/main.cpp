// The configurator's window program.
#include "link/Sender_to_kvor.h"
#include "settings/Def_global.h"
#include "ui/qt/Application.h"
#include "ui/qt/Kvor_config.h"

int main(int argc, char** argv) {
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
  kvor::KvorApplication app(argc, argv);
  kvor::InstallQtTranslations(app);
  QApplication::setWindowIcon(kvor::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("kvor-configurator"));

  try {
    kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.show();
    // "kvor-configurator FILE", as a file manager starts it: FILE opens as "Открыть" opens it.
    kvor::OpenFileFromArguments(form, QCoreApplication::arguments());
    QApplication::exec();
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}

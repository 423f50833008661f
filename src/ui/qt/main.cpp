// The configurator's window program.
#include <QMessageBox>

#include <string>
#include <vector>

#include "link/Sender_to_kvor.h"
#include "platform/CoreDumps.h"
#include "settings/Def_global.h"
#include "ui/qt/Application.h"
#include "ui/qt/Kvor_config.h"

int main(int argc, char** argv) {
  // The settings hold passwords: no core dump may keep a copy of them.
  kvor::SwitchCoreDumpsOff();
  // The HID access object comes first: it loads the system's HID library once, before any
  // window exists.
  kvor::HidAccess();
  kvor::KvorApplication app(argc, argv);
  kvor::InstallQtTranslations(app);
  QApplication::setWindowIcon(kvor::ProgramIcon());
  QGuiApplication::setDesktopFileName(QStringLiteral("kvor-configurator"));

  try {
    const std::vector<std::string> warnings = kvor::InitMqtStartValues();
    kvor::TForm1 form;
    form.show();
    if (!warnings.empty()) {
      // What was wrong with the start-values file: the window starts all the same.
      QString text;
      for (const std::string& w : warnings) text += QString::fromStdString(w) + QLatin1Char('\n');
      QMessageBox::warning(&form, form.windowTitle(), text.trimmed());
    }
    // "kvor-configurator FILE", as a file manager starts it: FILE opens as "Открыть" opens it.
    kvor::OpenFileFromArguments(form, QCoreApplication::arguments());
    QApplication::exec();
  } catch (...) {
    kvor::ShowErrorDialog(nullptr, kvor::CurrentErrorMessage());
  }
  return 0;
}

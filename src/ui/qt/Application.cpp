#include "ui/qt/Application.h"

#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

#include <exception>

#include "ui/Layout.h"

namespace kvor {

KvorApplication::KvorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KvorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorDialog(activeWindow(), CurrentErrorMessage());
  }
  return false;
}

QTranslator* InstallQtTranslations(QApplication& app, const QLocale& locale) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

void ShowErrorDialog(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, QString::fromUtf8(WindowFrame().runCaption), message);
}

QString CurrentErrorMessage() {
  try {
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

}  // namespace kvor

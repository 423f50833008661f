#include "ui/qt/Application.h"

#include <QMessageBox>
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

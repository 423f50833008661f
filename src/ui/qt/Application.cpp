/*
 * Gives the Qt program its error safety net, Russian Qt texts and icon. An exception that escapes
 * an event handler ends up in notify(), which has CurrentErrorMessage() rethrow it to read its
 * text and passes that to ShowErrorDialog().
 */
#include "ui/qt/Application.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>

#include <exception>

#include "ProgramIconPixels.h"
#include "ui/Layout.h"

namespace kvor {

KvorApplication::KvorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KvorApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowErrorDialog(activeWindow(), CurrentErrorMessage());
  }
  // Reached after an error only: the event counts as not handled.
  return false;
}

QTranslator* InstallQtTranslations(QApplication& app) {
  auto* translator = new QTranslator(&app);
  if (!translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                        QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    // The application is its parent, so without the delete a translator that failed would live
    // until exit.
    delete translator;
    return nullptr;
  }
  return translator;
}

QIcon ProgramIcon() {
  QIcon icon;
  for (const icon::Picture& p : icon::kPictures) {
    // The pixels stay where they are: the image only points at them.
    const QImage image(reinterpret_cast<const uchar*>(p.pixels), p.size, p.size,
                       QImage::Format_ARGB32);
    // fromImage() makes the pixmap its own pixels, so the image can go at the end of each turn.
    icon.addPixmap(QPixmap::fromImage(image));
  }
  return icon;
}

void ShowErrorDialog(QWidget* parent, const QString& message) {
  QMessageBox::critical(parent, QString::fromUtf8(WindowFrame().runCaption), message);
}

QString CurrentErrorMessage() {
  try {
    // Rethrows the exception being handled to find its type; with none being handled this would
    // end the program through std::terminate.
    throw;
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QString();
  }
}

}  // namespace kvor

// Application: the program's QApplication and its error dialog.
#pragma once

#include <QApplication>
#include <QString>

class QIcon;
class QTranslator;
class QWidget;

namespace kvor {

// An error that escapes the handling of an event is shown in the error dialog, and the program
// goes on with the state as it was when the error occurred.
class KvorApplication final : public QApplication {
 public:
  KvorApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Qt's own texts (the buttons of the message boxes, the file dialogs) in Russian, the language
// of all the program's texts, whatever the user's locale (which still chooses the decimal
// separator), from Qt's translations where they are installed. The translator installed (the
// application owns it; deleting it takes the texts back), nullptr when they are not installed.
QTranslator* InstallQtTranslations(QApplication& app);

// The program's icon, carried inside the program at the sizes window managers ask for.
QIcon ProgramIcon();

// The error dialog: the error's message, empty for an error that carries none.
void ShowErrorDialog(QWidget* parent, const QString& message);

// Inside a catch block: the message of the error being handled (what() of a std::exception,
// empty for anything else).
QString CurrentErrorMessage();

}  // namespace kvor

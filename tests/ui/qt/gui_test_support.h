// What the window's tests on the offscreen platform share: answering modal dialogs while they
// run, typing any text, dropping files, and what a widget shows.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "settings/Def_global.h"
#include "ui/qt/Kvor_config.h"

namespace kvor {

// The window as the program starts it: the settings at their start values, then the window
// (FormCreate runs in its constructor) with the decimal separator of the Russian settings,
// shown, and active when asked.
inline std::unique_ptr<TForm1> StartedWindow(bool active) {
  Settings = ControllerSettings{};
  Settings.MQT = BuiltInMqtStartValues();
  auto window = std::make_unique<TForm1>(QStringLiteral(","));
  window->show();
  if (active) {
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
  } else {
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  return window;
}

// Offers every modal dialog that is open within the next `waitMs` to `answer`, until it takes
// one (returns true).
inline void WhenModal(std::function<bool(QWidget*)> answer, int waitMs = 5000) {
  auto* poll = new QTimer;
  poll->setInterval(5);
  auto* clock = new QElapsedTimer;
  clock->start();
  QObject::connect(poll, &QTimer::timeout, [poll, clock, answer, waitMs] {
    QWidget* dialog = QApplication::activeModalWidget();
    const bool taken = dialog != nullptr && answer(dialog);
    if (!taken && clock->elapsed() < waitMs) return;
    poll->stop();
    poll->deleteLater();
    delete clock;
  });
  poll->start();
}

// Keys with any text, Cyrillic included (QTest::keyClicks takes Latin-1 only).
inline void Type(QWidget* w, const QString& text) {
  for (const QChar ch : text) QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), {});
}

// A drag of these files onto `target`: whether it takes them, and then lets them drop; what
// the drop leaves to the event loop is done.
inline bool DragAndDrop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at(400, 200);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
  QApplication::processEvents();  // the file opens once the drop is answered
  return true;
}

// What a control shows, read from its widget: the text of an edit, a list or a label, a
// button's caption with the '&' before its letter.
inline std::string ShownText(const TForm1& window, Control c) {
  QWidget* w = window.Widget(c);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text().toStdString();
  if (auto* box = qobject_cast<QComboBox*>(w)) return box->currentText().toStdString();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text().toStdString();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text().toStdString();
  ADD_FAILURE() << ControlName(c) << " shows no text";
  return {};
}

}  // namespace kvor

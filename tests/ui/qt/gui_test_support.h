// What the window's tests on the offscreen platform share: answering modal dialogs while they
// run, and typing any text.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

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

}  // namespace kvor

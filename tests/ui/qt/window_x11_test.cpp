// The window on a real X server (with-xvfb gives each run one of its own), driven by real key
// presses: XTest makes the server send them, so that they reach the program as a user's keys
// do, through the keyboard grab of an open completion list.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "configfile/Loadfromfile.h"
#include "configfile/Savetofile.h"
#include "gui_test_support.h"
#include "server_keys.h"
#include "settings/Def_global.h"
#include "ui/qt/BalloonTip.h"
#include "ui/qt/FlatTabControl.h"
#include "ui/qt/Kvor_config.h"

namespace kvor {
namespace {

using C = Control;

void WriteSettings(const QString& path, const ControllerSettings& s) {
  const std::vector<std::uint8_t> image = WriteConfigImage(s);
  std::ofstream out(path.toStdString(), std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
}

class XWindow : public ::testing::Test {
 protected:
  XWindow() : window(StartedWindow(true)) {}
  ~XWindow() override {
    window.reset();
    ResetToDefaults();
  }

  std::unique_ptr<TForm1> window;
};

// A text that wraps to several lines makes the balloon as tall as the lines: none is cut off,
// neither by the labels' heights nor by the balloon's shape, which only a real window system
// takes.
TEST_F(XWindow, ABalloonIsAsTallAsItsText) {
  window->SetActivePage(0);
  // The tool tips' font of a desktop set to larger letters.
  const QFont usual = QApplication::font("QTipLabel");
  QFont large = usual;
  large.setPixelSize(17);
  QApplication::setFont(large, "QTipLabel");
  const std::string longText =
      "16 знаков 0..9, A..F; последние два — контрольный байт. Первые два знака — код семейства, "
      "у DS18B20 это 28; номер датчика напечатан на его упаковке или читается контроллером";
  for (const std::string& text : {std::string("коротко"), longText, longText + "\n" + longText}) {
    SCOPED_TRACE(text.size());
    window->ShowBalloon(C::Edit2, BalloonKind::Refusal, "Неверный номер датчика: контрольный байт", text);
    BalloonTip* tip = window->Balloon();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->isVisible());
    for (const char* name : {"BalloonTitle", "BalloonText"}) {
      auto* label = tip->findChild<QLabel*>(QString::fromLatin1(name));
      ASSERT_NE(label, nullptr) << name;
      EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
      EXPECT_TRUE(tip->rect().contains(label->geometry())) << name;
      EXPECT_EQ(tip->mask().intersected(label->geometry()), QRegion(label->geometry())) << name;
    }
    auto* words = tip->findChild<QLabel*>(QStringLiteral("BalloonText"));
    if (text.size() > 100) {
      EXPECT_GE(words->height(), 3 * words->fontMetrics().lineSpacing());
    }
  }
  QApplication::setFont(usual, "QTipLabel");
}

// Open: a path typed into the name box, its completion list on show, Enter. The file loads,
// nothing of the dialog stays on screen, and Tab and Ctrl+Tab work in the window at once.
TEST_F(XWindow, AfterEnterInTheCompletionListOfOpenTheKeysReachTheWindow) {
  ServerKeys keys;
  ASSERT_TRUE(keys.Ready()) << "no XTest on this X server";
  // A folder of its own with names that the completion list can offer.
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kvorx-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  ControllerSettings stored = Settings;
  stored.FST.fstk = 444;
  WriteSettings(dir.filePath(QStringLiteral("b.kcfg")), stored);
  WriteSettings(dir.filePath(QStringLiteral("bb.kcfg")), Settings);
  WriteSettings(dir.filePath(QStringLiteral("a.kcfg")), Settings);
  const std::string path = dir.filePath(QStringLiteral("b.kcfg")).toStdString();

  // While the dialog runs: once its name box has the focus the path is typed; once the box
  // holds it and the completion list shows, Enter.
  enum class Step { Waiting, Typed, Entered } step = Step::Waiting;
  bool listShown = false;
  QElapsedTimer clock;
  clock.start();
  QTimer user;
  user.setInterval(20);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || step == Step::Entered) return;
    if (clock.elapsed() > 10000) {  // never hang the run: give up, the checks below fail
      static_cast<QDialog*>(dialog)->reject();
      step = Step::Entered;
      return;
    }
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr || !nameBox->hasFocus()) return;
    if (step == Step::Waiting) {
      EXPECT_TRUE(keys.Type(path));
      step = Step::Typed;
      return;
    }
    const QWidget* list = QApplication::activePopupWidget();
    if (nameBox->text().toStdString() == path && list != nullptr && list->isVisible()) {
      listShown = true;
      EXPECT_TRUE(keys.Tap("Return"));
      step = Step::Entered;
    }
  });
  user.start();
  QTest::mouseClick(window->Widget(C::Button3), Qt::LeftButton);  // returns when Open is done
  user.stop();

  EXPECT_TRUE(listShown);
  EXPECT_EQ(Settings.FST.fstk, 444);
  QTest::qWait(300);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->isVisible() && w != window.get() && qobject_cast<BalloonTip*>(w) == nullptr) {
      ADD_FAILURE() << "still on screen: " << w->metaObject()->className();
    }
  }

  // Ctrl+Tab opens the next tab, Tab moves the focus. (With no window manager on this X server
  // the window is made active again as a window manager makes it when the dialog closes.)
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_EQ(window->ActivePage(), 0);
  ASSERT_TRUE(keys.Tap("Tab", true));
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->ActivePage() == 1; }, 3000));
  window->SetActivePage(0);
  window->SetFocus(C::Edit2);
  ASSERT_TRUE(QTest::qWaitFor([this] { return window->Focused() == C::Edit2; }, 3000));
  ASSERT_TRUE(keys.Tap("Tab"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return window->Focused() != C::Edit2; }, 3000));
}

// A refusal's balloon floats above every window: it goes when the user goes to another program.
TEST_F(XWindow, ABalloonGoesWhenTheUserGoesToAnotherProgram) {
  ServerKeys x;
  ASSERT_TRUE(x.Ready());
  window->SetActivePage(1);
  window->ShowBalloon(C::Edit14, BalloonKind::Refusal, "Не число", "Допустимо от 0,0 до 150,0");
  BalloonTip* tip = window->Balloon();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(tip->isVisible());
  ASSERT_TRUE(x.FocusAnotherProgram());
  EXPECT_TRUE(QTest::qWaitFor([tip] { return !tip->isVisible(); }, 3000));
}

}  // namespace
}  // namespace kvor

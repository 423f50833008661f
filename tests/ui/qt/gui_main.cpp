// GoogleTest runner with the program's QApplication on the offscreen platform.
#include <gtest/gtest.h>

#include <QByteArray>

#include "ui/qt/Application.h"

int main(int argc, char** argv) {
  // No display is needed, also when the tests are only listed.
  qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
  ::testing::InitGoogleTest(&argc, argv);
  kvor::KvorApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

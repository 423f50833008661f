// GoogleTest runner with the program's QApplication, on the offscreen platform or, for the
// tests that need a real window system, on the X server that with-xvfb gives them
// (KVOR_GUI_TEST_PLATFORM). Listing the tests needs no display.
#include <gtest/gtest.h>

#include <QByteArray>

#include <cstring>

#include "ui/qt/Application.h"

#ifndef KVOR_GUI_TEST_PLATFORM
#define KVOR_GUI_TEST_PLATFORM "offscreen"
#endif

int main(int argc, char** argv) {
  bool listing = false;
  for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
  qputenv("QT_QPA_PLATFORM", QByteArray(listing ? "offscreen" : KVOR_GUI_TEST_PLATFORM));
  ::testing::InitGoogleTest(&argc, argv);
  kvor::KvorApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

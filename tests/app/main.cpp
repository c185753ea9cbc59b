// The application tests' main: a widget application on the offscreen
// platform, then every test.
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/graphics/kwPaintThreads.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  kw::platform::EnsurePaintRuntime();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

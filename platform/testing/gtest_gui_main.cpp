// The main of GoogleTest programs that draw with Qt (fonts, painters, images):
// a QGuiApplication on the platform the test environment names (offscreen).
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

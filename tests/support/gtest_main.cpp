#include <QApplication>
#include <gtest/gtest.h>

// The entry point of tests that show windows: a QApplication, offscreen
// unless told otherwise. Core and platform tests use gtest_coremain.cpp.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include <QCoreApplication>
#include <gtest/gtest.h>

// The entry point of core and platform tests: an event loop and nothing of
// the windows, which these tests cannot reach (they link no widget library).
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// main() of the SDK bridge's tests: the services need an event loop for their
// hidden windows, but no widgets, so a QCoreApplication does.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

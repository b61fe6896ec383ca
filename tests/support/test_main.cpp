#include <QCoreApplication>
#include <gtest/gtest.h>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Folders the tests make are writable by their owner only, whatever the
    // caller's umask: the tool refuses a working folder others may write in.
    ::umask(022);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

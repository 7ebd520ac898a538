/*
 * Runs the linked tests with a QCoreApplication alive, without widgets.
 */
#include <gmock/gmock.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

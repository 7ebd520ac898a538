/*
 * Runs the linked tests under a QApplication, offscreen by default and with the bundled fonts
 * registered first.
 */
#include <gmock/gmock.h>

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>

#include "dazz_build_paths.h"

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin. A platform
    // the caller has set stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // the bundled fonts make text metrics the same on every machine
    QDirIterator fonts((QString::fromUtf8(DAZZ_ASSETS_DIR) + QStringLiteral("/fonts")),
                       {QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                       QDir::Files,
                       QDirIterator::Subdirectories);
    while (fonts.hasNext())
        QFontDatabase::addApplicationFont(fonts.next());
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}

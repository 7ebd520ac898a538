#include "utils/logger.h"

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

// What `write` prints on the process's stderr.
std::string stderrOf(const std::function<void()> &write)
{
    QTemporaryFile file;
    if (!file.open())
        return "cannot capture stderr";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file.handle(), STDERR_FILENO);
    write();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    file.seek(0);
    return file.readAll().toStdString();
}

// The builds users run, the optimised tree (RelWithDebInfo, which the update package ships) and
// Release, are built with NDEBUG and print nothing at any level; a developer's Debug build
// prints warnings and errors.
TEST(LoggerTest, PrintsToTheConsoleOnlyInADebugBuild)
{
    const std::string printed = stderrOf([] {
        logger().error(u"upload batch failed: kits=12 http=503"_s);
        logger().warning(u"retrying"_s);
        logger().info(u"synced"_s);
    });
#ifdef NDEBUG
    EXPECT_EQ(printed, "");
#else
    EXPECT_NE(printed.find("[E] upload batch failed: kits=12 http=503\n"), std::string::npos);
    EXPECT_NE(printed.find("[W] retrying\n"), std::string::npos);
#endif
}

} // namespace
} // namespace dazz

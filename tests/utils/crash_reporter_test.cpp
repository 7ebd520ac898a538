/*
 * Checks where recorded errors go: into the log by default, or to the reporter last installed
 * through setCrashReporter(). The installed reporter is shared by the whole process, so the second
 * test puts the earlier one back before it ends.
 */
#include "utils/crash_reporter.h"

#include <gtest/gtest.h>

#include "log_capture.h"

using namespace Qt::StringLiterals;

namespace dazz {
namespace {

class CountingReporter final : public CrashReporter
{
public:
    void recordError(QString, QString, QString reason) override { reasons.append(reason); }

    QStringList reasons;
};

TEST(CrashReporterTest, DefaultLogsTheReasonAndTheError)
{
    test::LogCapture log;
    crashReporter()->recordError(u"JsonReadError: colorId missing"_s, QString(), u"flag skipped"_s);
    ASSERT_EQ(log.errors().size(), 1);
    EXPECT_TRUE(log.errors()[0].contains(u"flag skipped"_s));
    EXPECT_TRUE(log.errors()[0].contains(u"JsonReadError: colorId missing"_s));
}

TEST(CrashReporterTest, InstalledReporterReceivesUntilRestored)
{
    auto counting = std::make_shared<CountingReporter>();
    const auto previous = setCrashReporter(counting);
    crashReporter()->recordError(u"e"_s, u"trace"_s, u"why"_s);
    // Installing null returns the reporter that was active and sends later errors to the log
    // again, which the capture below confirms.
    EXPECT_EQ(setCrashReporter(nullptr), counting);
    EXPECT_EQ(counting->reasons, QStringList{u"why"_s});

    test::LogCapture log;
    crashReporter()->recordError(u"e"_s, QString(), u"after"_s);
    EXPECT_EQ(counting->reasons.size(), 1);
    EXPECT_EQ(log.errors().size(), 1); // back to the logging one
    setCrashReporter(previous);
}

} // namespace
} // namespace dazz

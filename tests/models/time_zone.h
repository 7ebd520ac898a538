#pragma once

#include <cstdlib>
#include <ctime>

#include <QByteArray>
#include <QOperatingSystemVersion>

// Windows takes the local zone from its own settings and reads TZ only in the short "XXX-1YYY"
// form with the US daylight-saving rules: a test that needs a named zone, or the rules of one,
// cannot run there.
#define DAZZ_SKIP_WITHOUT_NAMED_ZONES()                                                            \
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::Windows)                \
    GTEST_SKIP() << "Windows does not take a named time zone from TZ"

namespace dazz::test {

// Runs a test in a fixed local time zone and restores the previous one afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : m_previous(qgetenv("TZ"))
        , m_hadPrevious(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }

    ~ScopedTimeZone()
    {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};

} // namespace dazz::test

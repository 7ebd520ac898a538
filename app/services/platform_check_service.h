#pragma once

#include <QCoroTask>

namespace dazz {

// Which platform the app runs on.
struct PlatformAnswers
{
    bool isWeb = false;
    bool isAndroid = false;
    bool isIos = false;
    bool isDesktop = true;
    bool operator==(const PlatformAnswers &) const = default;
};

// The platform answers, fixed at construction: a Windows desktop application on this build, so
// every platform-dependent decision takes the desktop branch. Process-wide, in the registry.
class PlatformCheckService final
{
public:
    PlatformCheckService() = default;

    explicit PlatformCheckService(PlatformAnswers answers)
        : m_answers(answers)
    {}

    bool isWeb() const { return m_answers.isWeb; }

    bool isAndroid() const { return m_answers.isAndroid; }

    bool isIos() const { return m_answers.isIos; }

    bool isDesktop() const { return m_answers.isDesktop; }

private:
    PlatformAnswers m_answers;
};

// Whether the app runs on an iPad, for layouts that differ there; never on this build.
inline QCoro::Task<bool> isIpad()
{
    co_return false;
}

} // namespace dazz

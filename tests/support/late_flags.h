#pragma once

#include <memory>

#include <QByteArray>

#include "scripted_http_client.h"
#include "services/feature_flags.h"

namespace dazz::test {

// The signed-in user's feature flags with an answer the test gives when it likes: screens
// built just after a sign-in exist before the flag service has answered. Disposes of the
// flags when it goes.
class LateFlags
{
public:
    LateFlags()
    {
        FeatureFlagsEnvironment environment;
        environment.http = &m_http;
        environment.apiHost = QStringLiteral("http://127.0.0.1:1");
        m_flags = FeatureFlags::start(false, QStringLiteral("alice"), environment);
    }

    ~LateFlags() { m_flags->dispose(); }

    LateFlags(const LateFlags &) = delete;
    LateFlags &operator=(const LateFlags &) = delete;

    FeatureFlags &flags() const { return *m_flags; }

    // Answers the waiting request with the features payload `features`.
    void answer(const QByteArray &features) { m_http.release(jsonResponse(features)); }

    ScriptedHttpClient &http() { return m_http; }

private:
    ScriptedHttpClient m_http;
    std::unique_ptr<FeatureFlags> m_flags;
};

} // namespace dazz::test

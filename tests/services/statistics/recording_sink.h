/*
 * Records analytics in memory for tests: track() appends at once and in call order, so events can
 * be read straight after a call, and flush() has nothing to wait for.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include "services/analytics_sink.h"

namespace dazz::test {

// Keeps each tracked event as "<name> <parameters as JSON>".
class RecordingSink final : public AnalyticsSink
{
public:
    void start() override {}

    void track(QString name, AnalyticsParameters parameters) override
    {
        events.append(name + QStringLiteral(" ")
                      + QString::fromStdString(analyticsParametersToJson(parameters).dump()));
    }

    QCoro::Task<> flush() override { co_return; }

    QStringList events;
};

} // namespace dazz::test

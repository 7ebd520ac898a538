#pragma once

#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <QCoroTask>
#include <QString>

namespace dazz {

// One parameter value of an analytics event: int, real, bool or text.
using AnalyticsValue = std::variant<qint64, double, bool, QString>;

// The parameters of an event in upload order.
using AnalyticsParameters = std::vector<std::pair<QString, AnalyticsValue>>;

// The parameters as a JSON object with the keys in their order.
nlohmann::ordered_json analyticsParametersToJson(const AnalyticsParameters &parameters);

// Receives the events of AnalyticsManager (the event collector). track returns at once and
// never throws; the upload happens later. UI thread.
class AnalyticsSink
{
public:
    virtual ~AnalyticsSink() = default;
    virtual void start() = 0;
    virtual void track(QString name, AnalyticsParameters parameters) = 0;
    // Uploads what is queued; never throws.
    virtual QCoro::Task<> flush() = 0;
};

} // namespace dazz

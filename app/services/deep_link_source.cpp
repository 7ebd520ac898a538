/*
 * Finds the start-up link in the argument list given at construction, through
 * runner::linkArgument, and ignores both listeners, since listenLinks returns an empty
 * Subscription.
 */
#include "services/deep_link_source.h"

#include "runner/link_argument.h"

namespace dazz {

ArgumentDeepLinks::ArgumentDeepLinks(QStringList arguments)
    : m_arguments(std::move(arguments))
{}

QCoro::Task<std::optional<QString>> ArgumentDeepLinks::initialLink()
{
    co_return runner::linkArgument(m_arguments);
}

Subscription ArgumentDeepLinks::listenLinks(std::function<void(const QString &)>,
                                            std::function<void(const QString &)>)
{
    return {};
}

} // namespace dazz

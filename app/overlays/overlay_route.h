#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace dazz {

class OverlayLayer;

// What a click outside an overlay's content (and Esc) does.
enum class BarrierRule
{
    Dismiss, // closes it without a result
    Block,   // nothing: the content must close it
};

// The end of one route, shared with the tasks that wait for it. Finishing resumes them at
// once, in the order they started waiting.
class RouteOutcome
{
public:
    bool isDone() const { return m_done; }

    const QVariant &value() const { return m_value; }

    void finish(QVariant value);

    struct Awaiter
    {
        std::shared_ptr<RouteOutcome> outcome;

        bool await_ready() const { return outcome->m_done; }

        void await_suspend(std::coroutine_handle<> waiter) { outcome->m_waiters.push_back(waiter); }

        QVariant await_resume() const { return outcome->m_value; }
    };

private:
    bool m_done = false;
    QVariant m_value;
    std::vector<std::coroutine_handle<>> m_waiters;
};

// Places a route's content within the route's rectangle, given the content.
using RouteLayout = std::function<QRect(const QSize &area, QWidget &content)>;

// One overlay on a layer: a barrier over the whole layer and the content placed by its
// layout. It closes by pop() (with the content's result), by its barrier rule, or with its
// layer; every way ends its outcome exactly once. Owned by its layer; UI thread.
class OverlayRoute final : public QWidget
{
    Q_OBJECT
public:
    OverlayRoute(QString name, BarrierRule barrier, QWidget *content, RouteLayout layout);
    ~OverlayRoute() override;

    const QString &name() const { return m_name; }

    BarrierRule barrierRule() const { return m_barrier; }

    QWidget *content() const { return m_content; }

    // The route whose content holds `widget`, or null.
    static OverlayRoute *of(const QWidget *widget);

    // Closes this route with `result` (an invalid value: no result).
    void pop(QVariant result = {});

    // Clicks outside the content, and Esc: closes the route unless its rule blocks, or runs
    // the dismiss handler when the content set one (it then decides whether to close).
    void barrierTapped();

    void setDismissHandler(std::function<void()> handler) { m_dismiss = std::move(handler); }

    // Closes this route and those above it, after the frame, whenever the window size it saw
    // changes; until the top route is `pageUnder` (null: until none is left).
    void setClosedByResize(QPointer<OverlayRoute> pageUnder);

    bool closesOnResize() const { return m_closedByResize; }

    QPointer<OverlayRoute> pageUnder() const { return m_pageUnder; }

    void setBarrierColor(const QColor &color);

    // Fades in when pushed and out when it closes, over `duration` (0: neither).
    void setFade(std::chrono::milliseconds duration) { m_fade = duration; }

    std::chrono::milliseconds fade() const { return m_fade; }

    // Lays the content out again, e.g. after it changed its size.
    void relayout();

    std::shared_ptr<RouteOutcome> outcome() const { return m_outcome; }

    OverlayLayer *layer() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab wrap among the route's own controls while it shows.
    bool focusNextPrevChild(bool next) override;

private:
    friend class OverlayLayer;
    void noteSize(const QSize &size);

    QString m_name;
    BarrierRule m_barrier;
    QPointer<QWidget> m_content;
    RouteLayout m_layout;
    QColor m_barrierColor{Qt::transparent};
    std::shared_ptr<RouteOutcome> m_outcome = std::make_shared<RouteOutcome>();
    bool m_closedByResize = false;
    QPointer<OverlayRoute> m_pageUnder;
    std::optional<QSize> m_seenSize;
    QPointer<QWidget> m_focusBefore;
    std::function<void()> m_dismiss;
    std::chrono::milliseconds m_fade{0};
};

// The value `route` closes with, as T; none when it closed without one (or of another type).
template <typename T>
QCoro::Task<std::optional<T>> routeResult(std::shared_ptr<RouteOutcome> outcome)
{
    // named: g++ 12 destroys a temporary awaiter in a co_await expression twice
    RouteOutcome::Awaiter awaiter{std::move(outcome)};
    const QVariant value = co_await awaiter;
    if (!value.isValid() || !value.canConvert<T>())
        co_return std::nullopt;
    co_return value.value<T>();
}

// Closes the route that holds `from` with `result`; false when `from` is on no route.
bool popRoute(const QWidget *from, QVariant result = {});

} // namespace dazz

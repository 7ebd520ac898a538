/*
 * Shows a message with up to two buttons in a bar over its host widget. showSnackBar() finds or
 * creates the bar, and showMessage() fills it, keeps the callbacks, starts the timer and places
 * it. A timeout goes straight to hideMessage(), while a button goes through runAction(), which
 * hides the bar before running the callback.
 */
#include "overlays/snack_bar.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "styles/style_properties.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {
constexpr int kBottomMargin = 24;
constexpr int kSideMargin = 24;
constexpr int kMinWidth = 344;
constexpr int kMaxWidth = 560;
} // namespace

// A clock passed in is held by reference, so it must outlive the bar; with none given,
// systemClock() is used.
SnackBarHost::SnackBarHost(QWidget *host, Clock *clock)
    : QWidget(host)
    , m_clock(clock ? *clock : systemClock())
    , m_label(new QLabel(this))
    , m_second(new QPushButton(this))
    , m_action(new QPushButton(this))
{
    setObjectName(u"snackBarHost"_s);
    setSurface(this, u"snackBar"_s);
    m_label->setObjectName(u"snackBar"_s);
    m_label->setWordWrap(true);
    setTextRole(m_label, TextRole::BodyMedium);
    m_action->setObjectName(u"snackBarAction"_s);
    m_action->setCursor(Qt::PointingHandCursor);
    m_second->setObjectName(u"snackBarSecondAction"_s);
    m_second->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    layout->setSpacing(12);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_second);
    layout->addWidget(m_action);
    connect(m_action, &QPushButton::clicked, this, [this] { runAction(false); });
    connect(m_second, &QPushButton::clicked, this, [this] { runAction(true); });
    host->installEventFilter(this);
    hide();
}

// Defined here because the header only forward-declares TimerHandle, and unique_ptr needs the
// complete type to delete it.
SnackBarHost::~SnackBarHost() = default;

SnackBarHost *SnackBarHost::nearest(const QWidget *from)
{
    for (const QWidget *w = from; w; w = w->parentWidget()) {
        if (auto *host = qobject_cast<SnackBarHost *>(const_cast<QWidget *>(w)))
            return host;
        // Direct children only: a deeper search could return a bar that belongs to some other
        // widget nested below this ancestor.
        if (auto *held = w->findChild<SnackBarHost *>(QString(), Qt::FindDirectChildrenOnly))
            return held;
    }
    return nullptr;
}

void SnackBarHost::showMessage(const QString &text,
                               std::optional<SnackBarAction> action,
                               std::chrono::milliseconds duration,
                               std::optional<SnackBarAction> second)
{
    m_label->setText(text);
    // Without an action the stored callback is emptied, so one left from the previous message
    // can't run.
    m_run = action ? std::move(action->run) : std::function<void()>();
    m_action->setVisible(action.has_value());
    if (action)
        m_action->setText(action->label);
    m_runSecond = second ? std::move(second->run) : std::function<void()>();
    m_second->setVisible(second.has_value());
    if (second)
        m_second->setText(second->label);
    m_timer = m_clock.startTimer(duration, [this] { hideMessage(); });
    show();
    // Comes after the text and button visibility are set, as the size hint depends on both.
    place();
    raise();
}

void SnackBarHost::hideMessage()
{
    m_timer.reset();
    m_run = {};
    m_runSecond = {};
    hide();
}

void SnackBarHost::runAction(bool second)
{
    // taken first: the action may show the next message
    std::function<void()> run = second ? std::move(m_runSecond) : std::move(m_run);
    // Also drops the callback of the button that wasn't pressed, so one message runs at most one
    // of its two.
    hideMessage();
    if (run)
        run();
}

void SnackBarHost::place()
{
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int room = std::max(0, host->width() - 2 * kSideMargin);
    // Both limits are capped by the room, which keeps them in order for clamp: a host 300 wide
    // leaves 252, and the bar gets exactly that. In a host 1000 wide, a hint of 400 is kept and
    // the bar starts at x 300.
    const int width =
        std::clamp(sizeHint().width(), std::min(kMinWidth, room), std::min(kMaxWidth, room));
    // The label wraps, so the height can only be worked out once the width is fixed.
    const int height =
        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
    setGeometry(
        (host->width() - width) / 2, host->height() - height - kBottomMargin, width, height);
}

bool SnackBarHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden())
        place();
    return QWidget::eventFilter(watched, event);
}

SnackBarHost *showSnackBar(const QWidget *from,
                           const QString &text,
                           std::optional<SnackBarAction> action,
                           std::chrono::milliseconds duration,
                           std::optional<SnackBarAction> second)
{
    SnackBarHost *host = SnackBarHost::nearest(from);
    // The new bar becomes a direct child of the window, where nearest() finds it next time. `from`
    // must not be null here.
    if (!host)
        host = new SnackBarHost(from->window());
    host->showMessage(text, std::move(action), duration, std::move(second));
    return host;
}

} // namespace dazz

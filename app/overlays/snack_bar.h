#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

namespace dazz {

class Clock;
class TimerHandle;

// The button a message may carry ("Undo"); its action runs at most once.
struct SnackBarAction
{
    QString label;
    std::function<void()> run;
};

inline constexpr std::chrono::milliseconds kSnackBarDuration{4000};

// Shows short messages at the bottom centre of its host, one at a time: a new message
// replaces the one shown. One per window and per page dialog; UI thread.
class SnackBarHost final : public QWidget
{
    Q_OBJECT
public:
    explicit SnackBarHost(QWidget *host, Clock *clock = nullptr);
    ~SnackBarHost() override;

    // The host nearest above `from`: one standing beside an ancestor of `from`. Null if none.
    static SnackBarHost *nearest(const QWidget *from);

    // Replaces the message shown; it goes by itself after `duration` or when an action runs.
    // `second` ("View") stands before `action`.
    void showMessage(const QString &text,
                     std::optional<SnackBarAction> action,
                     std::chrono::milliseconds duration,
                     std::optional<SnackBarAction> second = std::nullopt);
    void hideMessage();

    bool isShowingMessage() const { return !isHidden(); }

    QLabel *label() const { return m_label; }

    QPushButton *actionButton() const { return m_action; }

    QPushButton *secondActionButton() const { return m_second; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    void runAction(bool second);

    Clock &m_clock;
    QLabel *m_label;
    QPushButton *m_second;
    QPushButton *m_action;
    std::function<void()> m_run;
    std::function<void()> m_runSecond;
    std::unique_ptr<TimerHandle> m_timer;
};

// Shows `text` (with `action`) in the snack-bar host nearest to `from`: inside a page dialog
// that dialog's, else the window's (made on first use). Returns the host.
SnackBarHost *showSnackBar(const QWidget *from,
                           const QString &text,
                           std::optional<SnackBarAction> action = std::nullopt,
                           std::chrono::milliseconds duration = kSnackBarDuration,
                           std::optional<SnackBarAction> second = std::nullopt);

} // namespace dazz

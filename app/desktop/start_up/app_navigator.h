#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace dazz {

class Clock;
class LocaleService;
class TimerHandle;

// The signed-in tree's navigator: a stack of pages over the desktop shell. A back request that
// no page took pops the top page; on the first page it shows a hint, and a second request
// within 2 s closes the application. Lives with its tree; UI thread.
class AppNavigator final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kExitWindow{2};

    // Makes the first page in place: `makeFirstPage` gets the page stack as the page's parent,
    // since a large tree moved in under the style sheet is styled again, widget by widget.
    using FirstPage = std::function<QWidget *(QWidget *pages)>;

    AppNavigator(const FirstPage &makeFirstPage,
                 Clock &clock,
                 LocaleService &locale,
                 std::function<void()> closeApplication,
                 QWidget *parent = nullptr);
    AppNavigator(QWidget *firstPage,
                 Clock &clock,
                 LocaleService &locale,
                 std::function<void()> closeApplication,
                 QWidget *parent = nullptr);
    ~AppNavigator() override;

    // Takes ownership of `page` and shows it above the others.
    void push(QWidget *page);
    bool canPop() const;
    void pop();
    void handleBack();

    bool isExitHintShown() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showExitHint();

    Clock &m_clock;
    LocaleService &m_locale;
    std::function<void()> m_closeApplication;
    QStackedWidget *m_pages;
    QLabel *m_hint;
    std::optional<std::chrono::nanoseconds> m_lastBack;
    std::unique_ptr<TimerHandle> m_hintTimer;
};

} // namespace dazz

/*
 * Keeps a stack of pages above one hint line and decides what a back request does. The Back key
 * and the mouse's back button both end in handleBack, which pops while more than one page is left
 * and otherwise measures the time between two requests. m_lastBack holds the time of the last
 * request that showed the hint, and the hint's timer runs for the same window.
 */
#include "desktop/start_up/app_navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "l10n/app_localizations.h"
#include "l10n/locale_service.h"
#include "overlays/overlay_layer.h"
#include "utils/clock.h"

using namespace Qt::StringLiterals;

namespace dazz {

AppNavigator::AppNavigator(QWidget *firstPage,
                           Clock &clock,
                           LocaleService &locale,
                           std::function<void()> closeApplication,
                           QWidget *parent)
    : AppNavigator([firstPage](QWidget *) { return firstPage; },
                   clock,
                   locale,
                   std::move(closeApplication),
                   parent)
{}

AppNavigator::AppNavigator(const FirstPage &makeFirstPage,
                           Clock &clock,
                           LocaleService &locale,
                           std::function<void()> closeApplication,
                           QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_locale(locale)
    , m_closeApplication(std::move(closeApplication))
    , m_pages(new QStackedWidget(this))
    , m_hint(new QLabel(this))
{
    setObjectName(u"appNavigator"_s);
    m_hint->setObjectName(u"exitHint"_s);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->hide();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_hint);
    QWidget *firstPage = makeFirstPage(m_pages);
    // A ready page handed to the other constructor comes with its own parent or none, so it is
    // moved under the stack here.
    if (firstPage->parentWidget() != m_pages)
        firstPage->setParent(m_pages);
    m_pages->addWidget(firstPage);
    // sheets, page dialogs and the kit editor: gone with the signed-in tree
    new OverlayLayer(this);
}

// Defined here because the header only declares TimerHandle, and unique_ptr needs the complete
// type to delete it.
AppNavigator::~AppNavigator() = default;

void AppNavigator::push(QWidget *page)
{
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
}

bool AppNavigator::canPop() const
{
    return m_pages->count() > 1;
}

void AppNavigator::pop()
{
    if (!canPop())
        return;
    QWidget *top = m_pages->widget(m_pages->count() - 1);
    // Taking out the current page makes the stack show the one below. The page itself is deleted
    // later, from the event loop, since the back event may still be passing through its widgets.
    m_pages->removeWidget(top);
    top->deleteLater();
}

void AppNavigator::handleBack()
{
    if (canPop()) {
        pop();
        return;
    }
    const auto now = m_clock.elapsed();
    // After a first request at 10.0 s, one at 11.5 s closes (1.5 < 2); one at 12.0 s is outside
    // the window, so it counts as a new first request.
    if (m_lastBack && now - *m_lastBack < kExitWindow) {
        if (m_closeApplication)
            m_closeApplication();
        return;
    }
    m_lastBack = now;
    showExitHint();
}

bool AppNavigator::isExitHintShown() const
{
    // Asks for the label's own hidden flag, so the answer does not depend on whether the window is
    // on screen.
    return !m_hint->isHidden();
}

void AppNavigator::showExitHint()
{
    m_hint->setText(m_locale.localizations().pressBackAgainToExit());
    m_hint->show();
    m_hintTimer = m_clock.startTimer(kExitWindow, [this] { m_hint->hide(); });
}

void AppNavigator::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Back) {
        handleBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AppNavigator::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        handleBack();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace dazz

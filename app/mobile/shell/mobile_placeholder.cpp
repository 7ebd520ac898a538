/*
 * Makes a simple page with a back bar and its title repeated in the middle, and pushes it on the
 * navigator found above the caller's widget.
 */
#include "mobile/shell/mobile_placeholder.h"

#include <QLabel>
#include <QVBoxLayout>

#include "mobile/shell/mobile_bars.h"
#include "mobile/shell/mobile_navigator.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

QWidget *mobilePlaceholderPage(const QString &title)
{
    // Made without a parent: the caller owns the page until push() takes it over.
    auto *page = new QWidget;
    page->setObjectName(u"placeholderPage"_s);
    auto *bar = new MobileAppBar(false, page);
    bar->addBackButton();
    bar->setTitle(title);
    auto *label = new QLabel(title, page);
    label->setObjectName(u"placeholderTitle"_s);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    setTextRole(label, TextRole::HeadlineSmall);
    setTone(label, Tone::Muted);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(label, 1);
    return page;
}

void showMobilePlaceholder(QWidget *from, const QString &title, const QString &routeName)
{
    // The page is built only once a navigator is found; otherwise the call does nothing and leaves
    // no page behind.
    if (MobileNavigator *navigator = MobileNavigator::of(from))
        navigator->push(mobilePlaceholderPage(title), routeName);
}

} // namespace dazz

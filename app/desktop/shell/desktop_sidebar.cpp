/*
 * Lays out the shell's left column and reports clicks by signal, holding no tab state of its own
 * beyond the names it last drew. The shell pushes the tabs, title, account label and panel index
 * in; tabClicked and accountClicked go back out, and the highlight moves only when the shell calls
 * setTabs() again. Panels are added once and then shown by the index they were given.
 */
#include "desktop/shell/desktop_sidebar.h"

#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "desktop/shell/sidebar_item.h"
#include "l10n/app_localizations.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

DesktopSidebar::DesktopSidebar(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_filters(new QStackedWidget(this))
    , m_spacer(new QWidget(this))
    , m_account(new SidebarItem(u"person"_s, this))
{
    setObjectName(u"desktopSidebar"_s);
    setSurface(this, u"sidebar"_s);
    setFixedWidth(kWidth);
    m_title->setObjectName(u"sidebarTitle"_s);
    setTextRole(m_title, TextRole::TitleLarge);
    setFontWeight(m_title, 700);
    m_filters->setObjectName(u"sidebarFilters"_s);
    m_account->setObjectName(u"accountFooter"_s);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(0);
    auto *titleBox = new QVBoxLayout;
    titleBox->setContentsMargins(20, 24, 20, 16);
    titleBox->addWidget(m_title);
    layout->addLayout(titleBox);
    m_itemsLayout = new QVBoxLayout;
    m_itemsLayout->setSpacing(0);
    layout->addLayout(m_itemsLayout);
    // The filters and the spacer have the same stretch and showFiltersPanel() shows one of them at
    // a time, so the lower entries stay at the bottom either way.
    layout->addWidget(m_filters, 1);
    layout->addWidget(m_spacer, 1);
    m_timerSlot = new QVBoxLayout;
    m_updateSlot = new QVBoxLayout;
    layout->addLayout(m_timerSlot);
    layout->addLayout(m_updateSlot);
    layout->addWidget(m_account);
    m_filters->hide();
    connect(m_account, &SidebarItem::clicked, this, &DesktopSidebar::accountClicked);
}

void DesktopSidebar::setTabs(const QList<AppTab> &tabs, int selected, const AppLocalizations &l10n)
{
    QStringList names;
    for (const AppTab &tab : tabs)
        names.append(tab.name);
    // Entries are rebuilt only when the names or their order change. A new language or selection
    // reuses them, which keeps their focus and lets the selection fade run.
    if (names != m_names) {
        qDeleteAll(m_items);
        m_items.clear();
        for (int i = 0; i < tabs.size(); ++i) {
            auto *item = new SidebarItem(tabs.at(i).icon, this);
            item->setObjectName(u"sidebarItem:"_s + tabs.at(i).name);
            // The captured position stays right because any change of order rebuilds the entries.
            connect(item, &SidebarItem::clicked, this, [this, i] { Q_EMIT tabClicked(i); });
            m_itemsLayout->addWidget(item);
            m_items.append(item);
        }
        m_names = names;
    }
    for (int i = 0; i < tabs.size(); ++i) {
        m_items.at(i)->setLabel(tabs.at(i).label(l10n));
        m_items.at(i)->setSelected(i == selected);
    }
}

void DesktopSidebar::setTitle(const QString &title)
{
    m_title->setText(title);
}

void DesktopSidebar::setAccountLabel(const QString &label)
{
    m_account->setLabel(label);
}

int DesktopSidebar::addFiltersPanel(QWidget *panel)
{
    auto *scroll = new QScrollArea(m_filters);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(panel);
    // the sidebar's own colour shows through
    scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget(), which turns the panel's background filling on.
    panel->setAutoFillBackground(false);
    // Panels are the stack's only widgets and are not removed, so the returned index stays valid:
    // the first is 0, the next 1.
    return m_filters->addWidget(scroll);
}

void DesktopSidebar::showFiltersPanel(int index)
{
    // Any index out of range, not just -1, hides the filters and lets the spacer take the room.
    const bool shown = index >= 0 && index < m_filters->count();
    if (shown)
        m_filters->setCurrentIndex(index);
    m_filters->setVisible(shown);
    m_spacer->setVisible(!shown);
}

} // namespace dazz

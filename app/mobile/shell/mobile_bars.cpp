/*
 * Provides the flat icon button and the two bars that frame a phone page. The top bar is one row
 * of leading button or gap, stretching title and an inner row of actions. The bottom bar keeps a
 * list of buttons that setTabs() grows, shrinks and relabels in place. Both bars only report
 * clicks or hand out buttons; the back button is the exception and drives the navigator itself.
 */
#include "mobile/shell/mobile_bars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include "l10n/app_localizations.h"
#include "mobile/shell/mobile_navigator.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

constexpr int kAppBarHeight = 56;
constexpr int kBottomBarHeight = 64;
constexpr int kIconSize = 24;

} // namespace

QToolButton *mobileIconButton(const QString &objectName, const QString &iconName, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    setThemedIcon(button, iconName, Tone::Default, kIconSize);
    button->setFixedSize(40, 40);
    return button;
}

MobileAppBar::MobileAppBar(bool withMenu, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_actions(new QHBoxLayout)
{
    setObjectName(u"mobileAppBar"_s);
    setSurface(this, u"toolbar"_s);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kAppBarHeight);
    m_title->setObjectName(u"appBarTitle"_s);
    setTextRole(m_title, TextRole::TitleLarge);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 0);
    layout->setSpacing(4);
    if (withMenu) {
        m_menu = mobileIconButton(u"drawerButton"_s, u"menu"_s, this);
        connect(m_menu, &QToolButton::clicked, this, &MobileAppBar::menuClicked);
        layout->addWidget(m_menu);
    } else {
        // Holds the place of the menu button. addLeadingAction() recognises this gap by its being
        // a spacer at index 0.
        layout->addSpacing(12);
    }
    // The title takes all spare width, which pushes the action row to the far end.
    layout->addWidget(m_title, 1);
    m_actions->setSpacing(0);
    layout->addLayout(m_actions);
}

void MobileAppBar::setTitle(const QString &title)
{
    m_title->setText(title);
}

QToolButton *MobileAppBar::addAction(const QString &objectName, const QString &iconName)
{
    QToolButton *button = mobileIconButton(objectName, iconName, this);
    m_actions->addWidget(button);
    return button;
}

// The gap is there only on a bar without the menu button and only until the first call. takeAt()
// hands the item over, so it is deleted here. A second call inserts its button in front of the
// first one.
QToolButton *MobileAppBar::addLeadingAction(const QString &objectName, const QString &iconName)
{
    auto *row = static_cast<QHBoxLayout *>(layout());
    // the button takes the place of the title's leading gap
    if (QLayoutItem *first = row->itemAt(0); first && first->spacerItem())
        delete row->takeAt(0);
    QToolButton *button = mobileIconButton(objectName, iconName, this);
    row->insertWidget(0, button);
    return button;
}

QToolButton *MobileAppBar::addBackButton()
{
    QToolButton *back = addLeadingAction(u"backButton"_s, u"arrow_back"_s);
    // The navigator is looked up at click time, because a page may build its bar before it is
    // pushed and has no navigator above it yet.
    connect(back, &QToolButton::clicked, this, [this] {
        if (MobileNavigator *navigator = MobileNavigator::of(this))
            navigator->pop();
    });
    return back;
}

MobileBottomBar::MobileBottomBar(QWidget *parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout(this))
{
    setObjectName(u"mobileBottomBar"_s);
    setSurface(this, u"toolbar"_s);
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kBottomBarHeight);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
}

// Buttons are added and removed only at the end, so the index each one captured stays equal to its
// position. Going from 5 tabs to 3 deletes the buttons with index 4 and 3; going back to 4 makes a
// new one with index 3.
void MobileBottomBar::setTabs(const QList<AppTab> &tabs, int selected, const AppLocalizations &l10n)
{
    while (m_buttons.size() > tabs.size())
        delete m_buttons.takeLast();
    while (m_buttons.size() < tabs.size()) {
        auto *button = new QToolButton(this);
        const auto index = static_cast<int>(m_buttons.size());
        button->setAutoRaise(true);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIconSize(QSize(kIconSize, kIconSize));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        setSurface(button, u"bottomTab"_s);
        connect(button, &QToolButton::clicked, this, [this, index] { Q_EMIT tabClicked(index); });
        m_row->addWidget(button);
        m_buttons.append(button);
    }
    // Every button is rewritten on each call, since a reused one may now stand for another tab,
    // language or selection.
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        QToolButton *button = m_buttons.at(i);
        const bool current = i == selected;
        button->setObjectName(u"bottomTab:"_s + tabs.at(i).name);
        button->setText(tabs.at(i).label(l10n));
        button->setAccessibleName(button->text());
        setThemedIcon(button, tabs.at(i).icon, current ? Tone::Primary : Tone::Muted, kIconSize);
        // setChecked() does not emit clicked, so updating the bar cannot send tabClicked back to
        // its owner.
        button->setChecked(current);
        setTone(button, current ? Tone::Primary : Tone::Muted);
    }
}

QToolButton *MobileBottomBar::button(int index) const
{
    // An index out of range gives null.
    return m_buttons.value(index);
}

} // namespace dazz

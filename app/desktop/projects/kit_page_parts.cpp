#include "desktop/projects/kit_page_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "blocs/kit_list_source.h"
#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/theme_applier.h"

using namespace Qt::StringLiterals;

namespace dazz {

namespace {

// Linear search that returns a copy of the first kit with this id, so the result stays valid when
// the list changes later.
std::optional<Project> findIn(const QList<Project> &kits, const QString &documentId)
{
    for (const auto &kit : kits) {
        if (kit.documentID() == documentId)
            return kit;
    }
    return std::nullopt;
}

} // namespace

QIcon addIconOnPrimary(qreal ratio)
{
    return QIcon(iconPixmap(u"add"_s, appliedTheme().colors.onPrimary, 18, ratio));
}

// The close callback is left unnamed because a plain label offers nothing to close with. A kit
// without a name gives an empty label.
QWidget *placeholderInspector(const Project &kit, std::function<void()>, QWidget *parent)
{
    auto *label = new QLabel(kit.projectName().value_or(QString()), parent);
    label->setObjectName(u"inspectorPlaceholder"_s);
    label->setAlignment(Qt::AlignCenter);
    setTextRole(label, TextRole::TitleMedium);
    return label;
}

std::optional<Project> findKit(const KitListSource &kits, const QString &documentId)
{
    // An empty id stands for no kit; without this check it could match a kit whose stored id is
    // empty.
    if (documentId.isEmpty())
        return std::nullopt;
    if (auto kit = findIn(kits.projectItems(), documentId))
        return kit;
    return findIn(kits.wishlistItems(), documentId);
}

ViewModeSwitch::ViewModeSwitch(QWidget *parent)
    : QWidget(parent)
    , m_grid(new QToolButton(this))
    , m_list(new QToolButton(this))
{
    auto *group = new QButtonGroup(this);
    // Exclusive: checking one button unchecks the other, which is why setGrid checks a single
    // button and leaves the rest to the group.
    group->setExclusive(true);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (auto *button : {m_grid, m_list}) {
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize({16, 16});
        button->setProperty("segment", true);
        group->addButton(button);
        layout->addWidget(button);
    }
    m_grid->setObjectName(u"viewGrid"_s);
    m_list->setObjectName(u"viewList"_s);
    m_grid->setProperty("segmentEdge", u"first"_s);
    m_list->setProperty("segmentEdge", u"last"_s);
    m_grid->setChecked(true);
    // clicked comes from user action and not from setChecked, so a page that answers gridChosen by
    // calling setGrid starts no signal loop.
    connect(m_grid, &QToolButton::clicked, this, [this] { Q_EMIT gridChosen(true); });
    connect(m_list, &QToolButton::clicked, this, [this] { Q_EMIT gridChosen(false); });
    refreshIcons();
}

void ViewModeSwitch::setGrid(bool grid)
{
    (grid ? m_grid : m_list)->setChecked(true);
}

void ViewModeSwitch::setTexts(const QString &grid, const QString &list)
{
    m_grid->setText(grid);
    m_list->setText(list);
    m_grid->setAccessibleName(grid);
    m_list->setAccessibleName(list);
}

void ViewModeSwitch::refreshIcons()
{
    m_grid->setIcon(icon(u"grid_view"_s, Tone::Default, 16));
    m_list->setIcon(icon(u"view_list"_s, Tone::Default, 16));
}

CentredMessage::CentredMessage(const QString &iconName, bool filledButton, QWidget *parent)
    : QWidget(parent)
    , m_iconName(iconName)
    , m_icon(new QLabel(this))
    , m_message(new QLabel(this))
    , m_button(new QPushButton(this))
{
    m_icon->setAlignment(Qt::AlignCenter);
    // A hidden label takes no room in the layout, so without an icon the text moves up into its
    // place.
    m_icon->setVisible(!iconName.isEmpty());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    setTone(m_message, Tone::Muted);
    m_message->setObjectName(u"message"_s);
    m_button->setObjectName(u"messageButton"_s);
    setButtonVariant(m_button, filledButton ? ButtonVariant::Primary : ButtonVariant::Text);
    connect(m_button, &QPushButton::clicked, this, &CentredMessage::buttonClicked);
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    layout->addSpacing(filledButton ? 16 : 0);
    // the full width: a wrapping label aligned by the layout gets too little height
    layout->addWidget(m_message);
    layout->addSpacing(filledButton ? 16 : 8);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    layout->addStretch();
    // Must be set before refreshIcons, which reads it to decide whether the button gets its plus.
    m_filled = filledButton;
    refreshIcons();
}

void CentredMessage::setTexts(const QString &message, const QString &button)
{
    m_message->setText(message);
    m_button->setText(button);
}

void CentredMessage::refreshIcons()
{
    if (m_filled)
        m_button->setIcon(addIconOnPrimary(devicePixelRatioF()));
    // Without an icon name the label stays hidden and needs no pixmap.
    if (!m_iconName.isEmpty()) {
        m_icon->setPixmap(
            iconPixmap(m_iconName, toneColor(Tone::Outline), 64, devicePixelRatioF()));
    }
}

} // namespace dazz

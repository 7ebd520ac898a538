/*
 * Holds the building blocks of a filter page: a chip that shows a choice, a card with a titled
 * header and a count badge, a pair of boxes for a range, and two helpers for option groups and
 * layouts. The widgets keep no filter state beyond what they display; their setters can be called
 * again to redraw them with new texts or counts. The range boxes are watched through an event
 * filter, which announces focus changes and keeps the unit label in place when a box is resized.
 */
#include "mobile/filters/filter_page_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "styles/icons.h"
#include "styles/style_properties.h"
#include "styles/themed_icon.h"

using namespace Qt::StringLiterals;

namespace dazz {

FilterChip::FilterChip(QWidget *parent)
    : QToolButton(parent)
{
    // A checkable button flips its own check state when clicked, so present() has to set the state
    // again from the real choice.
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSurface(this, u"filterChip"_s);
    setCursor(Qt::PointingHandCursor);
}

void FilterChip::present(const QString &title, std::optional<int> count, bool chosen)
{
    m_chosen = chosen;
    setChecked(chosen);
    setThemedIcon(this, chosen ? u"check"_s : u""_s, Tone::Primary, 16);
    // The count shows only on a chip that isn't chosen: "Decals" with 12 reads "Decals (12)", and
    // just "Decals" once chosen. A count of 0 is still shown; only an absent one is left out.
    setText(chosen || !count ? title : u"%1 (%2)"_s.arg(title).arg(*count));
    setAccessibleName(text());
    setFontWeight(this, chosen ? 700 : 400);
}

FilterCard::FilterCard(const QString &objectName, const QString &iconName, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_badge(new QLabel(this))
    , m_body(new QVBoxLayout)
{
    setObjectName(objectName);
    setSurface(this, u"card"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto *glyph = new QLabel(this);
    setThemedIcon(glyph, iconName, Tone::Primary, 20);
    setTextRole(m_title, TextRole::TitleSmall);
    m_badge->setObjectName(u"cardBadge"_s);
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(20, 20);
    setSurface(m_badge, u"countBadge"_s);
    setTextRole(m_badge, TextRole::LabelSmall);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(glyph);
    header->addWidget(m_title, 1);
    header->addWidget(m_badge);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addLayout(header);
    m_body->setSpacing(8);
    // m_body was created without a parent; adding it here gives it to the card's layout, which
    // then owns it.
    layout->addLayout(m_body);
}

void FilterCard::setHeader(const QString &title, int count)
{
    m_title->setText(title);
    m_badge->setText(QString::number(count));
    // A count of zero or less hides the badge, so its text doesn't matter then.
    m_badge->setVisible(count > 0);
}

RangeFields::RangeFields(const QString &objectName, QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_min(new QLineEdit(this))
    , m_max(new QLineEdit(this))
{
    setObjectName(objectName);
    setSurface(this, u"searchBox"_s);
    setAttribute(Qt::WA_StyledBackground);
    m_min->setObjectName(u"rangeMin"_s);
    m_max->setObjectName(u"rangeMax"_s);
    setTextRole(m_title, TextRole::LabelLarge);
    auto *row = new QHBoxLayout;
    row->addWidget(m_min, 1);
    row->addWidget(new QLabel(u"\u2013"_s, this));
    row->addWidget(m_max, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 8, 10, 10);
    layout->addWidget(m_title);
    layout->addLayout(row);
    for (QLineEdit *field : {m_min, m_max}) {
        // unsigned decimal numbers; the page reads what is typed as it is
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        field->installEventFilter(this);
    }
}

void RangeFields::setTexts(const QString &title, const QString &minHint, const QString &maxHint)
{
    m_title->setText(title);
    m_min->setPlaceholderText(minHint);
    m_max->setPlaceholderText(maxHint);
    m_min->setAccessibleName(title + u' ' + minHint);
    m_max->setAccessibleName(title + u' ' + maxHint);
}

void RangeFields::setUnit(const QString &unit, bool prefix)
{
    for (QLineEdit *field : {m_min, m_max}) {
        // The label is looked up inside the box, so a second call changes the existing unit
        // instead of adding another.
        QLabel *label = field->findChild<QLabel *>(u"rangeUnit"_s);
        if (!label) {
            label = new QLabel(field);
            label->setObjectName(u"rangeUnit"_s);
            setTone(label, Tone::Muted);
        }
        label->setText(unit);
        label->adjustSize();
        // The text margin keeps typed digits clear of the unit. With a label 20 wide, room is 26:
        // a prefix sits at x 6 with a left margin of 26, while in a box 200 wide a suffix sits at
        // x 174 with a right margin of 26.
        const int room = label->width() + 6;
        field->setTextMargins(prefix ? room : 0, 0, prefix ? 0 : room, 0);
        label->move(prefix ? 6 : field->width() - room, (field->height() - label->height()) / 2);
    }
}

bool RangeFields::eventFilter(QObject *watched, QEvent *event)
{
    // Moving from one box to the other emits twice, once for the box left and once for the box
    // entered.
    if ((watched == m_min || watched == m_max)
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        Q_EMIT focusMoved();
    if ((watched == m_min || watched == m_max) && event->type() == QEvent::Resize) {
        // the unit label keeps its edge
        auto *field = static_cast<QLineEdit *>(watched);
        if (QLabel *label = field->findChild<QLabel *>(u"rangeUnit"_s)) {
            // The side is not stored but read back from the margins setUnit() set: only a prefix
            // has a left margin, and it is at least 6. A change to those margins must keep this
            // test true.
            const bool prefix = field->textMargins().left() > 0;
            label->move(prefix ? 6 : field->width() - label->width() - 6,
                        (field->height() - label->height()) / 2);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool groupHolds(const FilterOptionList &group, const FilterOptionPtr &option)
{
    // Options are matched by id, not by pointer, so separate objects for the same option count as
    // equal. An empty group gives false; neither the option nor an entry may be null.
    return std::any_of(group.cbegin(), group.cend(), [&](const FilterOptionPtr &entry) {
        return entry->optionId == option->optionId;
    });
}

void clearLayout(QLayout *layout)
{
    // Taking item 0 until none is left empties the layout but keeps the layout itself. Widgets are
    // deleted at once, not later, so this must not run from a signal of a widget inside the
    // layout.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // For a nested layout the item is the layout itself, so it is emptied first and deleted
        // here; for a widget this frees only the wrapper around it.
        delete item;
    }
}

} // namespace dazz

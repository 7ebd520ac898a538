/*
 * Lets the user tick names in a searchable list and passes the full set of ticked names to a
 * callback after each change. The list items' check states are the only record of the choice;
 * ticked() reads them afresh each time. Searching only hides lines, so it neither changes nor
 * reports a tick. A click passes through two steps, the event filter noting the line's state on
 * the press and the itemClicked handler comparing it afterwards, so that one click toggles a line
 * once.
 */
#include "mobile/filters/filter_name_sheets.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "mobile/shell/mobile_overlays.h"
#include "styles/icons.h"
#include "styles/style_properties.h"

using namespace Qt::StringLiterals;

namespace dazz {

NamesSheet::NamesSheet(const NamesSheetTexts &texts,
                       const QStringList &items,
                       const QStringList &chosen,
                       std::function<void(const QStringList &)> changed,
                       QWidget *parent)
    : QWidget(parent)
    , m_search(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_changed(std::move(changed))
{
    setObjectName(u"namesSheet"_s);
    auto *title = new QLabel(texts.title, this);
    setTextRole(title, TextRole::TitleLarge);
    m_search->setObjectName(u"namesSearch"_s);
    m_search->setPlaceholderText(texts.searchHint);
    m_search->setAccessibleName(texts.searchHint);
    m_search->addAction(icon(u"search"_s, Tone::Muted, 18), QLineEdit::LeadingPosition);
    m_list->setObjectName(u"namesList"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    for (const QString &name : items) {
        auto *item = new QListWidgetItem(name, m_list);
        // These replace the default flags: without ItemIsSelectable a click ticks the line but
        // doesn't select it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(chosen.contains(name) ? Qt::Checked : Qt::Unchecked);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addWidget(title);
    layout->addWidget(m_search);
    layout->addWidget(m_list, 1);
    // the typed text matches any part of a name, in any case
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        for (int i = 0; i < m_list->count(); ++i) {
            QListWidgetItem *item = m_list->item(i);
            // A blank search shows every line, as any text contains the empty string. Hidden lines
            // keep their ticks and are still counted by ticked().
            item->setHidden(!item->text().contains(text.trimmed(), Qt::CaseInsensitive));
        }
    });
    // Connected only after the list is filled, so setting the initial ticks reports nothing.
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        if (m_changed)
            m_changed(ticked());
    });
    // The whole line ticks, not only the box. A click on the box has already ticked it by the
    // time the view reports the click (the delegate toggles it on the release), so the line
    // toggles only when the click left the state it had on the press.
    m_list->viewport()->installEventFilter(this);
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Take an unticked line. A click on its box finds it Checked here against Unchecked at the
        // press, so it is left alone; a click on its text finds it still Unchecked, and the line
        // is ticked below. That change reaches the callback through itemChanged, like one made by
        // the box.
        const bool toggledByTheBox = item == m_pressedItem && item->checkState() != m_pressedState;
        m_pressedItem = nullptr;
        if (!toggledByTheBox)
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });
}

bool NamesSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport()
        && (event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick)) {
        // The second press of a double click arrives as MouseButtonDblClick and must be noted too,
        // because the first click has already cleared m_pressedItem. A press below the last line
        // gives null.
        m_pressedItem = m_list->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        m_pressedState = m_pressedItem ? m_pressedItem->checkState() : Qt::Unchecked;
    }
    return QWidget::eventFilter(watched, event);
}

QStringList NamesSheet::ticked() const
{
    QStringList out;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            out.append(m_list->item(i)->text());
    }
    return out;
}

QSize NamesSheet::sizeHint() const
{
    return {390, kMaxHeight};
}

void showNamesSheet(QWidget *from,
                    const NamesSheetTexts &texts,
                    const QStringList &items,
                    const QStringList &chosen,
                    std::function<void(const QStringList &)> changed)
{
    // The sheet has no confirming step: changed runs while the user is still ticking, so whatever
    // it captures must stay valid as long as the sheet can report.
    openMobileBottomSheet(
        from, new NamesSheet(texts, items, chosen, std::move(changed)), u"NamesSheet"_s);
}

} // namespace dazz

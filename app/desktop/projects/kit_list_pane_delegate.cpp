/*
 * Draws the narrow kit list and moves through it by keyboard. The model has two levels, groups at
 * the top and kits below them, and both classes tell a heading from a kit by that. The delegate's
 * paint() and sizeHint() have to agree, so that an untitled group takes no height and draws
 * nothing. The view flattens the kits into one list for moving the cursor and emits kitOpened()
 * for the current kit.
 */
#include "desktop/projects/kit_list_pane_delegate.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>

#include "desktop/projects/kit_painting.h"
#include "desktop/projects/kit_sections_model.h"
#include "widgets/image_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString KitListPaneDelegate::headingOf(const QString &title, int count)
{
    // paint() takes the empty text as the sign to draw no heading.
    if (title.isEmpty())
        return {};
    return title + u" · "_s + QString::number(count);
}

void KitListPaneDelegate::paint(QPainter *painter,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // The item data is read straight from a KitSectionsModel; under another model, a proxy
    // included, nothing is painted and the size is invalid.
    const auto *model = qobject_cast<const KitSectionsModel *>(index.model());
    if (!model)
        return;
    if (const auto *section = model->sectionAt(index)) {
        const QString heading = headingOf(section->name, int(section->rows.size()));
        if (!heading.isEmpty())
            KitPainting::paintListHeading(*painter, option.rect, heading);
        return;
    }
    if (const auto *kit = model->kitAt(index)) {
        KitPainting::Picture picture;
        // Without a source or an image address the row is still painted, with an empty picture.
        if (m_images && kit->imageUrl)
            picture =
                m_images->pixmap(*kit->imageUrl, {52, 40}, painter->device()->devicePixelRatioF());
        // The selected id is checked for being empty first, or a kit with an empty id would be
        // tinted while nothing is selected.
        KitPainting::paintListRow(*painter,
                                  option.rect,
                                  *kit,
                                  !m_selectedId.isEmpty() && kit->documentId == m_selectedId,
                                  picture,
                                  model->tagsOf(*kit));
        const auto *view = qobject_cast<const KitListPaneView *>(option.widget);
        if (option.state.testFlag(QStyle::State_HasFocus) && view && view->showsFocusMark())
            paintFocusMark(*painter, QRectF(option.rect).adjusted(8, 2, -8, -2), 8);
    }
}

QSize KitListPaneDelegate::sizeHint(const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const auto *model = qobject_cast<const KitSectionsModel *>(index.model());
    if (!model)
        return {};
    if (const auto *section = model->sectionAt(index))
        return {option.rect.width(), section->name.isEmpty() ? 0 : KitPainting::kListHeadingHeight};
    return {option.rect.width(), KitPainting::kListRowHeight};
}

KitListPaneView::KitListPaneView(QWidget *parent)
    : QTreeView(parent)
    , m_focusMark(new KeyboardFocusMark(this))
{}

QList<QModelIndex> KitListPaneView::kits() const
{
    QList<QModelIndex> found;
    const QAbstractItemModel *shown = model();
    if (!shown)
        return found;
    for (int section = 0; section < shown->rowCount(); ++section) {
        const QModelIndex parent = shown->index(section, 0);
        for (int row = 0; row < shown->rowCount(parent); ++row)
            found.append(shown->index(row, 0, parent));
    }
    return found;
}

QModelIndex KitListPaneView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const QList<QModelIndex> all = kits();
    if (all.isEmpty())
        return {};
    // With no current kit, or a heading as the current index, any cursor key goes to the first
    // kit.
    const qsizetype at = all.indexOf(currentIndex());
    if (at < 0)
        return all.first();
    // At least one row, or the page keys would stand still in a view lower than a row.
    const qsizetype page =
        std::max<qsizetype>(1, viewport()->height() / KitPainting::kListRowHeight);
    qsizetype next = at;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        next = at - 1;
        break;
    case MoveDown:
    case MoveNext:
        next = at + 1;
        break;
    case MovePageUp:
        next = at - page;
        break;
    case MovePageDown:
        next = at + page;
        break;
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = all.size() - 1;
        break;
    // Sideways keys stay on the current kit.
    case MoveLeft:
    case MoveRight:
        break;
    }
    // Steps past an end stop there: with 12 kits, a page of 5 from index 10 asks for 15 and gets
    // 11.
    return all[std::clamp<qsizetype>(next, 0, all.size() - 1)];
}

void KitListPaneView::keyPressEvent(QKeyEvent *event)
{
    const bool opens = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                       || event->key() == Qt::Key_Space;
    const QModelIndex current = currentIndex();
    // A valid parent means a kit and not a heading. The keypad's Enter carries KeypadModifier, so
    // that one is masked out; with any other modifier the key goes to the tree view.
    if (opens && current.isValid() && current.parent().isValid()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        Q_EMIT kitOpened(current);
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace dazz

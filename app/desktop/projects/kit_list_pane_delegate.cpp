#include "desktop/projects/kit_list_pane_delegate.h"

#include <QPainter>

#include "desktop/projects/kit_painting.h"
#include "desktop/projects/kit_sections_model.h"
#include "widgets/image_source.h"

using namespace Qt::StringLiterals;

namespace dazz {

QString KitListPaneDelegate::headingOf(const QString &title, int count)
{
    if (title.isEmpty())
        return {};
    return title + u" · "_s + QString::number(count);
}

void KitListPaneDelegate::paint(QPainter *painter,
                                const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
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
        if (m_images && kit->imageUrl)
            picture =
                m_images->pixmap(*kit->imageUrl, {52, 40}, painter->device()->devicePixelRatioF());
        KitPainting::paintListRow(*painter,
                                  option.rect,
                                  *kit,
                                  !m_selectedId.isEmpty() && kit->documentId == m_selectedId,
                                  picture,
                                  model->tagsOf(*kit));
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

} // namespace dazz

#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QStyledItemDelegate>

#include "models/filter_options.h"
#include "models/tag.h"
#include "widgets/image_source.h"

namespace dazz {

class Project;
struct KitRowValues;

// Paints the phone layout's kits of a KitSectionsModel: a row (picture 50 x 60, name,
// dimensions line, tag chips) or a square card (picture part, name, at most five tag marks).
// The view gives each kit's rect. UI thread.
class MobileKitDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kRowHeight = 76;
    static constexpr int kMaxMarks = 5;
    static constexpr int kMarkSize = 9;
    static constexpr int kMarkGap = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    void setGridMode(bool grid) { m_grid = grid; }

    // Whether rows have the card colour behind them (the projects tab) or none (the wishlist).
    void setRowBackground(bool background) { m_rowBackground = background; }

    // Not owned; null paints every picture as its loading box.
    void setImageSource(ImageSource *source) { m_images = source; }

    // The kit's tags that still exist, in the person's order, for its chips and marks.
    void setKitTags(std::function<QList<Tag>(const QStringList &ids)> tags)
    {
        m_kitTags = std::move(tags);
    }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // "40 x 50 cm", "15.7 x 19.7 inch"; none unless both width and height are set.
    static std::optional<QString> dimensionsLine(const Project &kit);
    // How many tag marks a card shows.
    static int markCount(const KitRowValues &kit);

private:
    void paintRow(QPainter &painter, const QRect &rect, const KitRowValues &kit) const;
    void paintCard(QPainter &painter, const QRect &rect, const KitRowValues &kit) const;
    // The thumbnail, its loading box, the error icon, or the grey picture icon.
    void paintPicture(QPainter &painter,
                      const QRect &box,
                      const KitRowValues &kit,
                      int placeholderIconSize) const;

    bool m_grid = false;
    bool m_rowBackground = true;
    QPointer<ImageSource> m_images;
    std::function<QList<Tag>(const QStringList &ids)> m_kitTags;
};

} // namespace dazz

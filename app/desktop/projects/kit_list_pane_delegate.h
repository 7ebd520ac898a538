#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

#include "widgets/image_source.h"

namespace dazz {

// Paints the narrow list of a KitSectionsModel: a heading "title · count" for each titled
// group (none for an untitled one) and a line per kit, the selected kit tinted.
class KitListPaneDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setSelectedId(const QString &documentId) { m_selectedId = documentId; }

    void setImageSource(ImageSource *source) { m_images = source; }

    void paint(QPainter *painter,
               const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // What a group's heading reads: "Started · 3"; empty for an untitled group.
    static QString headingOf(const QString &title, int count);

private:
    QString m_selectedId;
    QPointer<ImageSource> m_images;
};

} // namespace dazz

#pragma once

#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include "widgets/image_source.h"
#include "widgets/keyboard_focus_mark.h"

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

// The narrow list's view: the arrows step from kit to kit over the headings, the current kit
// is marked while the focus came by keys, and Enter or Space opens it.
class KitListPaneView final : public QTreeView
{
    Q_OBJECT
public:
    explicit KitListPaneView(QWidget *parent = nullptr);

    bool showsFocusMark() const { return m_focusMark->shown(); }

Q_SIGNALS:
    void kitOpened(const QModelIndex &index);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The kits in the order shown.
    QList<QModelIndex> kits() const;

    KeyboardFocusMark *m_focusMark;
};

} // namespace dazz
